"""The Debian package as an office's IT person meets it, on this machine: scripts/package builds it
(lintian included), `apt-get install ./tavir_*.deb` installs it; then the program, its manual page,
its bash completion, the service's unit (systemd-analyze verify), the user tavir and its data
folder; `tavir serve` started as the service starts it, from the installed configuration, as the
user tavir, signed in and a dry run through HTTP; a second install and an upgrade keep a changed
configuration file; removing keeps the data, purging says what it leaves. At the end the machine
is as the test found it: the package purged, the user and its data folder removed.

    /usr/bin/python3 package_test.py --source SOURCE_DIR

Needs root (apt-get). No systemd runs here (the first process is not systemd), so the service's
start is done by hand as its unit says: its user and group, its environment, its working folder,
no new privileges and no capabilities, and, where a mount namespace can be had, a read-only
system with only /var/lib/tavir writable and a private /tmp (ProtectSystem=strict, ReadWritePaths,
PrivateTmp). The other tests of the suite run the build's own tavir with TAVIR_CONF= (no
configuration file), so the package installed for a while changes none of them; a lock keeps two
package tests from running at once on one machine.
"""
import argparse
import fcntl
import json
import os
import pwd
import re
import shlex
import shutil
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "serve"))
import serve_support as ss  # noqa: E402

DATA = "/var/lib/tavir"
CONF = "/etc/tavir/tavir.conf"
UNIT = "/lib/systemd/system/tavir.service"
COMPLETION = "/usr/share/bash-completion/completions/tavir"
LOCK = "/run/lock/tavir-package-test.lock"
# What the package's systemd helpers leave on the machine while it is installed.
SYSTEMD_LEFTOVERS = ["/etc/systemd/system/multi-user.target.wants/tavir.service",
                     "/var/lib/systemd/deb-systemd-helper-enabled/tavir.service.dsh-also",
                     "/var/lib/systemd/deb-systemd-helper-enabled/multi-user.target.wants/"
                     "tavir.service",
                     "/var/lib/systemd/deb-systemd-helper-masked/tavir.service"]

failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, wanted {wanted!r}")
        print(f"FAIL: {what}: got {got!r}, wanted {wanted!r}")
    else:
        print(f"ok: {what}")


def check(what, ok, detail=""):
    expect(what + (f" ({detail})" if detail and not ok else ""), bool(ok), True)


def run(args, **kw):
    kw.setdefault("capture_output", True)
    kw.setdefault("text", True)
    return subprocess.run(args, **kw)


def apt_get(*args, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    r = run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600", *args], env=env, cwd=cwd)
    if r.returncode != 0:
        raise RuntimeError(f"apt-get {' '.join(args)} failed:\n{r.stdout}\n{r.stderr}")
    return r.stdout + r.stderr


def package_state():
    r = run(["dpkg-query", "-W", "-f=${db:Status-Status}", "tavir"])
    return r.stdout.strip() if r.returncode == 0 else "not-installed"


def user_exists(name):
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def as_tavir(args, **kw):
    """A command as the user tavir with a clean environment (no TAVIR_CONF: the system's file)."""
    return run(["setpriv", "--reuid=tavir", "--regid=tavir", "--init-groups", "--reset-env",
                *args], cwd=DATA, **kw)


def unit_settings(path):
    """The [Service] settings of the unit: each key's values in order."""
    settings, section = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith(("#", ";")):
                continue
            if line.startswith("["):
                section = line.strip("[]")
                continue
            key, _, value = line.partition("=")
            if section == "Service":
                settings.setdefault(key, []).append(value)
    return settings


def service_starter(folder, unit):
    """A program that starts `tavir serve` as the unit says (ss.Server runs it as its `tavir`;
    the arguments it adds, `serve --db ...`, are left out: the service's command is the unit's).
    """
    s = unit_settings(unit)
    env = ["PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8"]
    for e in s.get("Environment", []):
        env += shlex.split(e)
    user, group = s["User"][0], s["Group"][0]
    workdir = s["WorkingDirectory"][0]
    start = (["setpriv", f"--reuid={user}", f"--regid={group}", "--init-groups",
              "--no-new-privs", "--inh-caps=-all", "--bounding-set=-all",
              "env", "-i", *env] + shlex.split(s["ExecStart"][0]))
    writable = " ".join(s.get("ReadWritePaths", []))
    # The unit's file system, as systemd would lay it: every path writable by the unit bound on
    # itself, then the root remounted read-only (this mount namespace's copy only), and a
    # private /tmp and /var/tmp.
    sandbox = (f"for d in {writable}; do mount --bind \"$d\" \"$d\"; done && "
               "mount -o remount,bind,ro / && "
               "mount -t tmpfs -o mode=1777 tmpfs /tmp && mount -t tmpfs -o mode=1777 tmpfs /var/tmp"
               f" && cd {shlex.quote(workdir)} && umask {s.get('UMask', ['0022'])[0]} && "
               f"exec {' '.join(shlex.quote(a) for a in start)}")
    probe = run(["unshare", "--mount", "--propagation", "private", "true"])
    if probe.returncode == 0:
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", sandbox]
        print("ok: the service's file system is laid as its unit says (a mount namespace)")
    else:
        command = ["sh", "-c", f"cd {shlex.quote(workdir)} && exec " +
                   " ".join(shlex.quote(a) for a in start)]
        print("note: no mount namespace here: the service starts without its read-only system")
    path = os.path.join(folder, "start-as-the-service")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n# The service's start; ss.Server's arguments are not the unit's.\n"
                '[ "$1" = serve ] || exit 64\n'
                f"exec {' '.join(shlex.quote(a) for a in command)}\n")
    os.chmod(path, 0o755)
    return path


def set_conf_value(text, key, value):
    """The configuration's text with the first active `key = ...` line set to `value`."""
    new, n = re.subn(rf"^{re.escape(key)} = .*$", f"{key} = {value}", text, count=1, flags=re.M)
    assert n == 1, f"no active {key} in the configuration file"
    return new


def check_installed(version):
    r = run(["/usr/bin/tavir", "--version"])
    expect("tavir --version", r.stdout.strip(), f"tavir {version}")
    r = run(["man", "-w", "tavir"])
    expect("man -w tavir", r.stdout.strip(), "/usr/share/man/man1/tavir.1.gz")
    page = run(["man", "-P", "cat", "tavir"], env=dict(os.environ, MANWIDTH="100")).stdout
    check("man tavir shows the subcommands and the service",
          "SUBCOMANDOS" in page and "EL SERVICIO" in page and "tavir.service" in page)
    script = (f"source {COMPLETION}; COMP_LINE='tavir ser'; COMP_POINT=9; "
              "COMP_WORDS=(tavir ser); COMP_CWORD=1; _tavir; echo \"${COMPREPLY[*]}\"; "
              "COMP_LINE='tavir runs --estilo co'; COMP_POINT=${#COMP_LINE}; "
              "COMP_WORDS=(tavir runs --estilo co); COMP_CWORD=3; _tavir; echo \"${COMPREPLY[*]}\"")
    r = run(["bash", "-c", script])
    expect("the bash completion of the installed file",
           r.stdout.split("\n")[:2], ["serve servir", "coma-decimal"])
    if shutil.which("systemd-analyze"):
        r = run(["systemd-analyze", "verify", UNIT])
        expect("systemd-analyze verify tavir.service", (r.returncode, r.stdout + r.stderr),
               (0, ""))
        r = run(["systemd-analyze", "security", "--offline=yes", UNIT])
        said = [line for line in r.stdout.splitlines() if "Overall exposure" in line]
        print(f"note: systemd-analyze security: {said[0].strip() if said else r.stderr.strip()}")
    else:
        print("note: no systemd-analyze here: the unit is not verified")
    u = pwd.getpwnam("tavir")
    expect("the user tavir: a system user, its home the data folder, no shell",
           (u.pw_uid < 1000, u.pw_dir, u.pw_shell), (True, DATA, "/usr/sbin/nologin"))
    st = os.stat(DATA)
    expect("/var/lib/tavir: tavir's, 0750",
           (st.st_uid, stat.S_IMODE(st.st_mode)), (u.pw_uid, 0o750))
    conffiles = run(["dpkg-query", "-W", "-f=${Conffiles}", "tavir"]).stdout
    check("/etc/tavir/tavir.conf is a conffile", CONF in conffiles, conffiles)
    return u


def dry_run_through_http(folder, unit):
    starter = service_starter(folder, unit)
    with ss.Server(starter, "(the configuration's)") as server:
        status = {}
        with open(f"/proc/{server.proc.pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.split()
        with open(f"/proc/{server.proc.pid}/comm") as f:
            comm = f.read().strip()
        expect("the server runs as tavir, without new privileges, named tavir",
               (int(status["Uid"][0]), status["NoNewPrivs"][0], comm),
               (pwd.getpwnam("tavir").pw_uid, "1", "tavir"))
        client = ss.Client(server)
        # A second sign-in takes a new address, asked for with SIGUSR1 as `systemctl reload
        # tavir` asks for it (ExecReload).
        check("the unit's reload asks for a new sign-in address",
              any("-USR1" in e for e in unit_settings(unit).get("ExecReload", [])))
        ss.Client(server)
        fields = dict(ss.DEMO_PERIOD, destino="pantalla", prueba="si")
        code, _, data = client.post("/api/corridas", fields)
        expect("a dry run started through HTTP", code, 201)
        run_id = json.loads(data)["id"]
        view = client.wait_run(run_id, lambda v: v["fase"] in ("vista_previa", "terminada"))
        if view["fase"] == "vista_previa":
            code, _, png = client.request("GET", f"/api/corridas/{run_id}/paginas/1.png")
            expect("its first preview page, drawn by pdftoppm", (code, png[:4]), (200, b"\x89PNG"))
            client.post(f"/api/corridas/{run_id}/imprimir", {"imprimir": "no"})
        view = client.wait_run(run_id, lambda v: v["fase"] == "terminada")
        expect("the dry run ended well", view["estado"], 0)
        expect("the server stops on SIGTERM", server.stop(), 0)
        log = server.server_log()
        check("the server logged its requests, one line each",
              re.search(r"^tavir serve: .*POST /api/corridas 201$", log, re.M), log[-500:])


def repacked_upgrade(deb, folder):
    """The same package under a higher version: what an upgrade installs."""
    tree = os.path.join(folder, "upgrade")
    run(["dpkg-deb", "-R", deb, tree], check=True)
    control = os.path.join(tree, "DEBIAN", "control")
    with open(control) as f:
        text = f.read()
    version = re.search(r"^Version: (.*)$", text, re.M).group(1) + "+1"
    with open(control, "w") as f:
        f.write(re.sub(r"^Version: .*$", f"Version: {version}", text, flags=re.M))
    out = os.path.join(folder, f"tavir_{version}_amd64.deb")
    run(["dpkg-deb", "--root-owner-group", "-b", tree, out], check=True)
    return out


def scenario(source, folder):
    out = os.path.join(folder, "out")
    os.makedirs(out)
    # The package's build shares the machine with the rest of the suite: half its cores.
    jobs = os.environ.get("JOBS") or str(max(2, (os.cpu_count() or 2) // 2))
    r = run([os.path.join(source, "scripts", "package"), out], env=dict(os.environ, JOBS=jobs))
    print(r.stdout[-3000:])
    if r.returncode != 0:
        raise RuntimeError(f"scripts/package failed:\n{r.stderr[-4000:]}")
    debs = [f for f in os.listdir(out) if re.fullmatch(r"tavir_[0-9.]+_amd64\.deb", f)]
    expect("scripts/package made tavir_VERSION_amd64.deb", len(debs), 1)
    deb = os.path.join(out, debs[0])
    version = re.match(r"tavir_([0-9.]+)_", debs[0]).group(1)
    check("lintian ran on it", "lintian" in r.stdout)

    # The IT person's install.
    apt_get("install", f"./{debs[0]}", cwd=out)
    expect("apt-get install ./" + debs[0], package_state(), "installed")
    check_installed(version)
    check("the service is enabled (its link for multi-user.target)",
          os.path.lexists(SYSTEMD_LEFTOVERS[0]))
    with sqlite3.connect(f"file:{DATA}/nomina.db?mode=ro", uri=True) as c:
        tables = {r[0] for r in c.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
    check("the first install made an empty payroll database with the journal's tables",
          {"JRN", "NVN", "EMP"} <= tables, sorted(tables))
    expect("the database is tavir's", os.stat(f"{DATA}/nomina.db").st_uid,
           pwd.getpwnam("tavir").pw_uid)

    # A sample payroll made as the user tavir, and the configuration pointed at it and at a free
    # port, as the IT person would edit it.
    r = as_tavir(["/usr/bin/tavir", "demo", "--carpeta", f"{DATA}/muestra", "--empleados", "30",
                  "--silencio"])
    expect("tavir demo as the user tavir, reading the installed configuration",
           (r.returncode, r.stderr), (0, ""))
    demo_db = f"{DATA}/muestra/tavir-demo.db"
    with open(CONF) as f:
        text = f.read()
    port = free_port()
    text = set_conf_value(text, "db", demo_db)
    text = set_conf_value(text, "escuchar", f"127.0.0.1:{port}")
    with open(CONF, "w") as f:
        f.write(text)
    before = ss.nvn_rows(demo_db)
    dry_run_through_http(folder, UNIT)
    expect("the dry run wrote no novelty", ss.nvn_rows(demo_db), before)
    with sqlite3.connect(demo_db) as c:
        runs = c.execute("SELECT COUNT(*) FROM JRN").fetchone()[0]

    # A second install of the same package, then an upgrade: the changed configuration stays.
    apt_get("install", "--reinstall", deb)
    with open(CONF) as f:
        expect("a second install keeps the changed configuration file", f.read(), text)
    apt_get("install", repacked_upgrade(deb, folder))
    with open(CONF) as f:
        expect("an upgrade keeps the changed configuration file", f.read(), text)
    left = [p for p in os.listdir("/etc/tavir") if p != "tavir.conf"]
    expect("no .dpkg-new or .dpkg-dist beside it", left, [])
    with sqlite3.connect(demo_db) as c:
        expect("the upgrade kept the runs", c.execute("SELECT COUNT(*) FROM JRN").fetchone()[0],
               runs)

    # Removing keeps the data and the configuration; purging keeps the data and says so.
    apt_get("remove", "tavir")
    expect("removed: the program is gone", os.path.exists("/usr/bin/tavir"), False)
    expect("removed: the data and the configuration stay",
           [os.path.exists(p) for p in (demo_db, f"{DATA}/nomina.db", CONF)], [True] * 3)
    said = apt_get("purge", "tavir")
    check("purging names what it leaves", "/var/lib/tavir" in said, said[-800:])
    expect("purged: the configuration is gone, the data stay",
           [os.path.exists(p) for p in ("/etc/tavir", demo_db)], [False, True])
    expect("purged: no service links left", [p for p in SYSTEMD_LEFTOVERS if os.path.lexists(p)],
           [])


def leave_as_found(found):
    """Purges the package and removes the user and the data folder that the test brought."""
    if package_state() != "not-installed":
        apt_get("purge", "tavir")
    if not found["user"] and user_exists("tavir"):
        run(["deluser", "--system", "--quiet", "tavir"])
        run(["delgroup", "--system", "--quiet", "tavir"])
    if not found["data"]:
        shutil.rmtree(DATA, ignore_errors=True)
    if not found["etc"]:
        shutil.rmtree("/etc/tavir", ignore_errors=True)
    left = {"package": package_state(), "user": user_exists("tavir"),
            "data": os.path.exists(DATA), "etc": os.path.exists("/etc/tavir")}
    expect("the machine is left as the test found it", left,
           {"package": "not-installed", **{k: found[k] for k in ("user", "data", "etc")}})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    args = ap.parse_args()
    if os.geteuid() != 0:
        ss.skip_or_fail("installing a package needs root")
    for tool in ("apt-get", "dpkg-buildpackage", "lintian", "setpriv", "man"):
        if not shutil.which(tool):
            ss.skip_or_fail(f"{tool} is not installed (scripts/setup installs it)")
    os.makedirs(os.path.dirname(LOCK), exist_ok=True)
    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # one package test at a time on this machine
        found = {"user": user_exists("tavir"), "data": os.path.exists(DATA),
                 "etc": os.path.exists("/etc/tavir")}
        if package_state() != "not-installed" or any(found.values()):
            ss.skip_or_fail("this machine already has a tavir package, user or data folder: "
                            f"{package_state()}, {found}; the test leaves them alone")
        folder = tempfile.mkdtemp(prefix="tavir-package-test-")
        try:
            scenario(os.path.abspath(args.source), folder)
        except Exception as e:  # the cleanup below runs whatever failed
            failures.append(f"the scenario stopped: {e}")
            print(f"FAIL: the scenario stopped: {e}")
        finally:
            leave_as_found(found)
            shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failures:")
        for f in failures:
            print("  " + f)
        return 1
    print("ok: the package installs, serves, upgrades, is removed and purged")
    return 0


if __name__ == "__main__":
    sys.exit(main())
