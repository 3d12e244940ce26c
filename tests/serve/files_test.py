"""What TAVIR leaves on disk and how it shows among the processes: under a umask of 022 a new
database, the demo, a run's report, lines export and preview, and the server's folders and run
files are their owner's only (files 0600, folders 0700), and TAVIR_UMASK asks for other modes
(a bad one is refused with a message); a server removes the folders that killed servers of this
user left, and only those; the server's process is named tavir.

    /usr/bin/python3 files_test.py --tavir BUILD/tavir
"""
import argparse
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

checks = ss.Checks()
failures = checks.failures
expect = checks.expect


def mode(path):
    return oct(stat.S_IMODE(os.lstat(path).st_mode))


def tavir_run(tavir, db, work, name, env=None):
    """A run of the demo period writing a report, a lines export and a preview; its files."""
    pdf, csv, preview = (os.path.join(work, f"{name}.pdf"), os.path.join(work, f"{name}.csv"),
                         os.path.join(work, f"{name}-vista"))
    period = sum(([f"--{k}", v] for k, v in ss.DEMO_PERIOD.items()), [])
    r = subprocess.run([tavir, "run", "--db", db, *period, "--device", f"disk={pdf}", "--print",
                        "--quiet", "--again", "--lines-csv", csv, "--preview-dir", preview],
                       capture_output=True, text=True, stdin=subprocess.DEVNULL,
                       env=dict(os.environ, **(env or {})))
    if r.returncode != 0:
        failures.append(f"the run {name} ended {r.returncode}: {r.stderr}")
    return pdf, csv, preview, r.stderr


def modes(tavir, work):
    os.umask(0o022)
    fresh = os.path.join(work, "nueva.db")
    subprocess.run([tavir, "init-db", "--db", fresh], check=True, capture_output=True)
    expect("a new database", mode(fresh), "0o600")
    demo = os.path.join(work, "demo")
    db = ss.make_demo(tavir, demo, employees=30)
    expect("the demo's folder", mode(demo), "0o700")
    expect("the demo's database", mode(db), "0o600")
    expect("the demo's report", mode(os.path.join(demo, "novedades-retroactividad.pdf")), "0o600")
    pdf, csv, preview, _ = tavir_run(tavir, db, work, "privada")
    expect("a run's report", mode(pdf), "0o600")
    expect("a run's lines export", mode(csv), "0o600")
    expect("a run's preview folder", mode(preview), "0o700")
    pages = sorted(os.listdir(preview))
    expect("the preview's files", {mode(os.path.join(preview, p)) for p in pages}, {"0o600"})

    shared = os.path.join(work, "compartida.db")
    subprocess.run([tavir, "init-db", "--db", shared], check=True, capture_output=True,
                   env=dict(os.environ, TAVIR_UMASK="022"))
    expect("a new database with TAVIR_UMASK=022", mode(shared), "0o644")
    pdf, csv, preview, _ = tavir_run(tavir, db, work, "grupo", {"TAVIR_UMASK": "027"})
    expect("a run's report with TAVIR_UMASK=027", mode(pdf), "0o640")
    expect("a run's preview folder with TAVIR_UMASK=027", mode(preview), "0o750")
    pdf, _, _, said = tavir_run(tavir, db, work, "mala", {"TAVIR_UMASK": "rw-r--r--"})
    expect("a TAVIR_UMASK that is no mask is refused with a message", "TAVIR_UMASK" in said, True)
    expect("... and the files stay private", mode(pdf), "0o600")
    return db


def server_folder(tmp, pid):
    for name in os.listdir(tmp):
        mark = os.path.join(tmp, name, ".tavir-serve")
        if name.startswith("tavir-serve-") and os.path.exists(mark):
            with open(mark) as f:
                if f.read().split()[2] == str(pid):
                    return os.path.join(tmp, name)
    return None


def identity(pid):
    """The mark's identity of a running process, as the server writes it."""
    with open("/proc/sys/kernel/random/boot_id") as f:
        boot = f.read().strip()
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return f"{boot}/{fields[19]}"


def serve(tavir, db, work):
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp)
    env = {"TMPDIR": tmp}
    # Folders a killed server left (its process is gone), one without the mark, one of a process
    # that still runs (this test), and one whose mark names a process number now another's.
    left = os.path.join(tmp, "tavir-serve-AAAAAA")
    unmarked = os.path.join(tmp, "tavir-serve-BBBBBB")
    running = os.path.join(tmp, "tavir-serve-CCCCCC")
    reused = os.path.join(tmp, "tavir-serve-DDDDDD")
    other = os.path.join(tmp, "otra-cosa-EEEEEE")
    for folder, mark in ((left, "tavir serve 999999999 x/1\n"), (unmarked, None),
                         (running, f"tavir serve {os.getpid()} {identity(os.getpid())}\n"),
                         (reused, f"tavir serve {os.getpid()} {identity(os.getpid())}9\n"),
                         (other, "tavir serve 999999999 x/1\n")):
        os.makedirs(folder)
        if mark:
            with open(os.path.join(folder, ".tavir-serve"), "w") as f:
                f.write(mark)

    killed = ss.Server(tavir, db, env=env)
    killed_folder = server_folder(tmp, killed.proc.pid)
    expect("the server's folder", killed_folder and mode(killed_folder), "0o700")
    with open(f"/proc/{killed.proc.pid}/comm") as f:
        expect("the server's process name", f.read().strip(), "tavir")
    found = subprocess.run(["pgrep", "-x", "tavir"], capture_output=True, text=True).stdout.split()
    expect("pgrep -x tavir finds it", str(killed.proc.pid) in found, True)
    expect("the left folder of a killed server is removed at the start", os.path.exists(left), False)
    expect("a folder without the mark stays", os.path.exists(unmarked), True)
    expect("the folder of a server that runs stays", os.path.exists(running), True)
    expect("the folder whose process number is another's now is removed", os.path.exists(reused), False)
    expect("a folder of another name stays", os.path.exists(other), True)

    c = ss.Client(killed)
    status, _, data = c.post("/api/corridas", dict(ss.DEMO_AGAIN, prueba="si"))
    run = json.loads(data)["id"]
    c.wait_run(run, lambda v: v["fase"] == "vista_previa")
    expect("a page image", c.request("GET", f"/api/corridas/{run}/paginas/1.png")[0], 200)
    run_folder = os.path.join(killed_folder, f"run-{run}")
    expect("a run's folder", mode(run_folder), "0o700")
    files = []
    for top, dirs, names in os.walk(run_folder):
        files += [os.path.join(top, n) for n in names]
        for d in dirs:
            expect(f"the run's folder {d}", mode(os.path.join(top, d)), "0o700")
    expect("the run's files (report, page images, lines export)",
           ({mode(f) for f in files}, len(files) >= 3), ({"0o600"}, True))

    killed.proc.send_signal(signal.SIGKILL)
    killed.proc.wait(timeout=30)
    expect("a killed server leaves its folder", os.path.exists(killed_folder), True)
    with ss.Server(tavir, db, env=env) as again:
        expect("the next server removes it", os.path.exists(killed_folder), False)
        own = server_folder(tmp, again.proc.pid)
    expect("a server stopped by SIGTERM removes its own folder", own and os.path.exists(own), False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tf")
    try:
        db = modes(args.tavir, work)
        serve(args.tavir, db, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.exit()


if __name__ == "__main__":
    main()
