"""A bounded load on the loopback address: 50 clients poll a run's progress and the runs lists,
and 10 more watch its event stream as open tabs do (one tab closes early), while a 10,000-employee
run goes, until it ends (at most a few minutes); meanwhile a second start of the same period is
refused with its message, as on the command line. Every request must succeed, every stream of an
open tab must reach the run's end,
and the run must complete with the same novelties and lines as `tavir run` gives for the period
on a copy of the database. The run's time is printed beside the
command line's for the same period; the comparison itself is bench/serve_load.py's.

    /usr/bin/python3 load_test.py --tavir BUILD/tavir [--employees N] [--clients N]
"""
import argparse
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

LIMIT_SECONDS = 300


def watch(c, run, counts, lock, close_early=False):
    """Follows the run's event stream until its last event, as an open tab does; or, with
    `close_early`, goes away after the first event, as a closed tab."""
    try:
        conn = c.server.connection(timeout=LIMIT_SECONDS)
        conn.request("GET", f"/api/corridas/{run}/eventos", headers=c.headers())
        r = conn.getresponse()
        last = None
        if r.status == 200:
            for line in r:
                if line.startswith(b"data: "):
                    last = json.loads(line[6:])
                    with lock:
                        counts["events"] += 1
                    if last["fase"] == "terminada" or close_early:
                        break
        conn.close()
        bad = r.status != 200 or last is None or (last["fase"] != "terminada" and not close_early)
        reason = f"stream: {r.status}, last event {last and last['fase']}"
    except Exception as e:  # a refused or dropped stream is a failed request
        bad, reason = True, f"stream: {e!r}"
    with lock:
        counts["requests"] += 1
        if bad:
            counts["failures"].append(reason)


def second_start(c, first, counts, lock):
    """A second start of the period while the run goes is refused as on the command line, with
    its message; the server goes on."""
    # Once the first run holds the period: its employees are under way.
    c.wait_run(first, lambda v: v["hechos"] > 0 or v["fase"] == "terminada", limit=LIMIT_SECONDS)
    status, _, data = c.post("/api/corridas", ss.DEMO_PERIOD)
    reason = f"second start: {status}"
    if status == 201:
        run = json.loads(data)["id"]
        v = c.wait_run(run, lambda v: v["fase"] in ("mensaje", "terminada"), limit=LIMIT_SECONDS)
        if v.get("pendiente"):
            c.post(f"/api/corridas/{run}/aceptar", {"mensaje": str(v["pendiente"]["numero"])})
        v = c.wait_run(run, lambda v: v["fase"] == "terminada", limit=LIMIT_SECONDS)
        said = " ".join(m["texto"] for m in v["mensajes"])
        # Refused while the first run goes; once it has ended (a fast machine), refused as paying
        # its novelties again.
        if v["estado"] != 0 and ("en curso" in said or "Corrida anterior" in said):
            return
        reason = f"second start ended {v['estado']}: {said}"
    with lock:
        counts["failures"].append(reason)


def load(tavir, db, clients, watchers=10, probe=False):
    """Runs the demo period on `tavir serve` under `clients` pollers and `watchers` event
    streams (one of which closes early, as a closed tab), and with `probe` a second start of
    the period meanwhile; (the run's seconds to its report, requests, failures, final view, its
    lines export)."""
    with ss.Server(tavir, db) as server:
        main = ss.Client(server)
        sessions = [ss.Client(server) for _ in range(clients + watchers)]
        status, _, data = main.post("/api/corridas", ss.DEMO_AGAIN)
        assert status == 201, (status, data)
        run = json.loads(data)["id"]
        done = threading.Event()
        counts = {"requests": 0, "events": 0, "failures": []}
        lock = threading.Lock()

        def poll(c):
            n = 0
            while not done.is_set():
                # The run's progress, the journal's runs list and the server's own runs in turn.
                path = [f"/api/corridas/{run}", "/api/diario", "/api/corridas"][n % 3]
                n += 1
                try:
                    s = c.request("GET", path)[0]
                    bad = s != 200
                except Exception as e:  # a refused or dropped connection is a failed request
                    bad, s = True, repr(e)
                with lock:
                    counts["requests"] += 1
                    if bad:
                        counts["failures"].append(f"{path}: {s}")
                time.sleep(0.05)

        threads = [threading.Thread(target=poll, args=(c,)) for c in sessions[:clients]]
        threads += [threading.Thread(target=watch, args=(c, run, counts, lock, i == 0))
                    for i, c in enumerate(sessions[clients:])]
        if probe:
            threads.append(threading.Thread(target=second_start, args=(ss.Client(server), run, counts, lock)))
        for t in threads:
            t.start()
        end = time.monotonic() + LIMIT_SECONDS
        try:
            view = main.wait_run(run, lambda v: v["fase"] in ("vista_previa", "terminada"),
                                 limit=LIMIT_SECONDS)
            # The run's own time, as the server measured it: from its start to its report.
            seconds = view["duracion"]
            if view["fase"] == "vista_previa":
                main.post(f"/api/corridas/{run}/imprimir", {"imprimir": "no"})
            view = main.wait_run(run, lambda v: v["fase"] == "terminada",
                                 limit=max(1, end - time.monotonic()))
        finally:
            done.set()
            for t in threads:
                t.join()
        if watchers and counts["events"] < watchers:
            counts["failures"].append(f"only {counts['events']} events on {watchers} streams")
        status, _, lines = main.request("GET", f"/api/corridas/{run}/lineas.csv")
        return seconds, counts["requests"], counts["failures"], view, lines if status == 200 else b""


def command_line(tavir, db, work):
    """`tavir run` of the demo period on `db`; its lines export and what it said."""
    lines = os.path.join(work, "cli-lineas.csv")
    said = subprocess.run([tavir, "run", "--db", db, *sum(([f"--{k}", v] for k, v in ss.DEMO_PERIOD.items()), []),
                    "--device", "preview", "--no-print", "--quiet", "--again",
                    "--preview-dir", os.path.join(work, "cli-vista"), "--lines-csv", lines],
                   check=True, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True,
                   env=ss.tavir_env()).stdout
    with open(lines, "rb") as f:
        return f.read(), said


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("--employees", type=int, default=10000)
    ap.add_argument("--clients", type=int, default=50)
    ap.add_argument("--watchers", type=int, default=10)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tl")
    try:
        db = ss.make_demo(args.tavir, os.path.join(work, "d"), employees=args.employees)
        before = len(ss.nvn_rows(db))
        copy = os.path.join(work, "cli.db")
        shutil.copy(db, copy)
        cli_lines, cli_said = command_line(args.tavir, copy, work)
        seconds, requests, failures, view, lines = load(args.tavir, db, args.clients, args.watchers,
                                                        probe=True)
        print(f"run under load: {seconds:.2f} s, {requests} requests by {args.clients} clients "
              f"and {args.watchers} event streams")
        ok = True
        if failures:
            print(f"FAIL: {len(failures)} failed requests, first: {failures[:5]}")
            ok = False
        if view["estado"] != 0 or len(ss.nvn_rows(db)) <= before:
            print(f"FAIL: the run did not complete: {view}")
            ok = False
        if ss.nvn_rows(db) != ss.nvn_rows(copy) or lines != cli_lines:
            print("FAIL: the page's run and the command line's differ in their novelties or lines")
            ok = False
        if not view["cierre"] or view["cierre"] not in cli_said:
            print(f"FAIL: the page's summary {view['cierre']!r} is not the command line's {cli_said!r}")
            ok = False
        if requests < args.clients:
            print("FAIL: the clients made fewer requests than there are clients")
            ok = False
        if ok:
            print(f"ok: no failed request among {requests}; the run completed with the command "
                  f"line's novelties, lines and summary:\n{view['cierre']}")
        sys.exit(0 if ok else 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
