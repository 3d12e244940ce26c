"""The payroll file under a mix of programs, on one backend, bounded in time: `tavir serve` doing
runs from its HTTP interface, command-line runs of other periods and of an employee grouping (with
--again, --replace, plain and dry), reversals, `tavir runs` and plain database readers (sqlite3 or
psql), all in parallel processes, while a killer sends SIGKILL to a random one of them (the server
included, which is then started again) at random moments. At the end:

- SQLite's PRAGMA integrity_check is ok;
- journal numbers are unique, and no run is left "running" (a killed run leaves no row);
- every completed run has exactly its novelties in NVN, less those that a reversal or a replacing
  run took back (the journal's record of each run, JNR, says which), and NVN holds nothing else.

    /usr/bin/python3 stress_test.py --tavir BUILD/tavir --backend sqlite|postgresql [--seconds N]

The PostgreSQL backend uses the private server of scripts/test (TAVIR_TEST_PG_URI). Prints the
counts of runs, kills and checks at the end.
"""
import argparse
import base64
import collections
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

EMPLOYEES = 2000
PERIODS = ["08", "09", "10", "11", "12"]  # months of 2024, period 01
HELD_FROM = " FROM JRN j JOIN JNV v ON v.RUN = j.ID JOIN NVN n ON n.ID BETWEEN v.FIRST_ID AND " \
            "v.LAST_ID AND n.TIPO_NOM = j.TIPO_NOM AND n.CLASE_NOM = j.CLASE_NOM AND n.ANO = j.ANO " \
            "AND n.MES = j.MES AND n.PRD = j.PRD"


def add_grouping(db):
    """Payroll 01/02 by employee grouping: every other employee of 01/01, same concepts, calendar
    and window, so its runs meet the runs of 01/01 over the same employees."""
    with sqlite3.connect(db) as c:
        cols = [r[1] for r in c.execute("PRAGMA table_info(PRT)")]
        row = dict(zip(cols, c.execute("SELECT * FROM PRT WHERE TIPO_NOM = '01'").fetchone()))
        row.update({"CLASE_NOM": "02", "AGRUPACION": "SEDE", "DATO": "NORTE",
                    "DESCRIPCION": "Retroactivo Sede Norte"})
        c.execute(f"INSERT INTO PRT ({','.join(cols)}) VALUES ({','.join('?' * len(cols))})",
                  [row[k] for k in cols])
        c.execute("INSERT INTO NOM (TIPO_NOM, CLASE_NOM, DESCRIPCION) VALUES ('01', '02', 'Sede')")
        cpr = [r[1] for r in c.execute("PRAGMA table_info(CPR)")]
        for r in c.execute("SELECT * FROM CPR WHERE TIPO_NOM = '01' AND CLASE_NOM = '01'").fetchall():
            d = dict(zip(cpr, r))
            d["CLASE_NOM"] = "02"
            c.execute(f"INSERT INTO CPR ({','.join(cpr)}) VALUES ({','.join('?' * len(cpr))})",
                      [d[k] for k in cpr])
        c.execute("INSERT INTO OGR (AGRUPACION, DATO, EMPLEADO, OFICIO) SELECT 'SEDE', 'NORTE',"
                  " EMPLEADO, 'X' FROM EMP WHERE rowid % 2 = 0")


class Store:
    """SQL on the database under test, from the test itself: sqlite3's module or psql."""

    def __init__(self, backend, target):
        self.backend, self.target = backend, target

    def rows(self, sql):
        if self.backend == "sqlite":
            with sqlite3.connect(self.target, timeout=60) as c:
                return [tuple("" if v is None else str(v) for v in r) for r in c.execute(sql)]
        out = subprocess.run(["psql", "-X", "-A", "-t", "-F", "\t", "-d", self.target, "-c", sql],
                             capture_output=True, text=True, check=True).stdout
        return [tuple(line.split("\t")) for line in out.splitlines() if line]

    def reader(self):
        """The command line of a plain reader of NVN, as another program would read it."""
        sql = "SELECT COUNT(*) FROM NVN"
        if self.backend == "sqlite":
            return ["sqlite3", self.target, sql]
        return ["psql", "-X", "-A", "-t", "-d", self.target, "-c", sql]


def copy_to_postgres(sqlite_db, tavir, uri):
    """The demo's tables, rows and all, into a fresh PostgreSQL database created by init-db."""
    subprocess.run([tavir, "init-db", "--db", uri], check=True, stdout=subprocess.DEVNULL)
    with sqlite3.connect(sqlite_db) as c:
        tables = [r[0] for r in c.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
        for t in tables:
            cols = [r[1] for r in c.execute(f"PRAGMA table_info({t})")]
            data = subprocess.run(["sqlite3", "-csv", "-nullvalue", "\\N", sqlite_db,
                                   f"SELECT {','.join(cols)} FROM {t}"],
                                  capture_output=True, check=True).stdout
            if not data:
                continue
            subprocess.run(["psql", "-X", "-q", "-d", uri, "-c",
                            f"\\copy {t} ({','.join(cols)}) FROM STDIN WITH (FORMAT csv, NULL '\\N')"],
                           input=data, check=True)
            if "ID" in cols:
                subprocess.run(["psql", "-X", "-q", "-d", uri, "-c",
                                f"SELECT setval(pg_get_serial_sequence('{t.lower()}', 'id'),"
                                f" COALESCE((SELECT MAX(ID) FROM {t}), 0) + 1, false)"],
                               check=True, stdout=subprocess.DEVNULL)


def fresh_postgres_database(work):
    server = os.environ.get("TAVIR_TEST_PG_URI", "")
    if not server:
        ss.skip_or_fail("TAVIR_TEST_PG_URI is not set: run the tests through scripts/test")
    name = "tavir_stress_" + str(os.getpid())
    subprocess.run(["psql", "-X", "-q", "-d", server, "-c", f"DROP DATABASE IF EXISTS {name}"],
                   check=True)
    subprocess.run(["psql", "-X", "-q", "-d", server, "-c", f"CREATE DATABASE {name}"], check=True)
    m = re.match(r"(postgresql://[^/?]*)(/[^?]*)?(\?.*)?$", server)
    return m.group(1) + "/" + name + (m.group(3) or ""), server, name


class Mix:
    """The programs of the mix, the killer's registry and the counts."""

    def __init__(self, tavir, target, store, work, seconds):
        self.tavir, self.target, self.store, self.work = tavir, target, store, work
        self.deadline = time.monotonic() + seconds
        self.lock = threading.Lock()
        self.live = {}  # pid -> (kind, Popen)
        self.counts = collections.Counter()
        self.server = None
        self.server_serial = 0
        self.errors = []
        self.samples = collections.Counter()  # the first line of each refusal, counted

    def going(self):
        return time.monotonic() < self.deadline

    def count(self, what, n=1):
        with self.lock:
            self.counts[what] += n

    def spawn(self, kind, argv):
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        with self.lock:
            self.live[p.pid] = (kind, p)
        return p

    def finish(self, p):
        out, err = p.communicate()
        with self.lock:
            self.live.pop(p.pid, None)
        return p.returncode, out, err

    # The server, started again after a kill.
    def current_server(self):
        with self.lock:
            server = self.server
        if server is not None and server.proc.poll() is None:
            return server
        with self.lock:
            if self.server is server:
                if server is not None:
                    self.live.pop(server.proc.pid, None)
                self.server = ss.Server(self.tavir, self.target)
                self.server_serial += 1
                self.live[self.server.proc.pid] = ("servidor", self.server.proc)
                self.counts["server starts"] += 1
            return self.server

    def web_runs(self):
        while self.going():
            try:
                server = self.current_server()
                c = ss.Client(server)
                earlier = random.choice(["", "reemplazar", "agregar", "agregar"])
                status, _, data = c.post("/api/corridas", dict(ss.DEMO_PERIOD, anteriores=earlier))
                if status != 201:
                    self.count("web refusals")
                    continue
                run = int(re.search(rb'"id":\s*(\d+)', data).group(1))
                self.follow(c, run)
            except (OSError, AssertionError, ConnectionError, ValueError):
                self.count("web runs cut by a kill")
                time.sleep(0.2)

    def follow(self, c, run):
        answered = set()
        while True:
            v = c.get_json(f"/api/corridas/{run}")
            if v["fase"] == "terminada":
                self.count(f"web runs ended {v['estado']}")
                return
            if v["fase"] == "vista_previa" and "print" not in answered:
                c.post(f"/api/corridas/{run}/imprimir", {"imprimir": "no"})
                answered.add("print")
            for m in v.get("mensajes", []):
                if v["fase"] == "mensaje" and m["numero"] not in answered:
                    c.post(f"/api/corridas/{run}/aceptar", {"mensaje": str(m["numero"])})
                    answered.add(m["numero"])
            time.sleep(0.05)

    def cli_runs(self):
        preview = tempfile.mkdtemp(dir=self.work)
        while self.going():
            clase = random.choice(["01", "01", "02"])
            month = random.choice(PERIODS)
            extra = random.choice([["--again"], ["--again"], ["--replace"], [], ["--dry-run"]])
            p = self.spawn("corrida", [self.tavir, "run", "--db", self.target, "--tipo", "01",
                                       "--clase", clase, "--ano", "2024", "--mes", month, "--prd",
                                       "01", "--device", "preview", "--no-print", "--quiet",
                                       "--preview-dir", preview, "--lock-wait", "60", *extra])
            code, _, err = self.finish(p)
            self.count(f"command-line runs ended {code}")
            if code == 2:
                with self.lock:
                    self.samples[err.strip().splitlines()[0][:90] if err.strip() else ""] += 1

    def reverts(self):
        while self.going():
            ids = self.store.rows("SELECT ID FROM JRN WHERE ACTION = 'run' AND STATUS = 'completed'")
            if ids:
                p = self.spawn("reversión", [self.tavir, "revert", random.choice(ids)[0], "--db",
                                             self.target])
                code, _, _ = self.finish(p)
                self.count(f"reverts ended {code}")
            time.sleep(random.uniform(0.5, 2.0))

    def readers(self, argv, what):
        while self.going():
            p = self.spawn("lector", argv)
            code, _, err = self.finish(p)
            if code not in (0, -signal.SIGKILL) and "locked" not in err:
                self.errors.append(f"{what} ended {code}: {err.strip()}")
            self.count(f"{what} reads")
            time.sleep(random.uniform(0.05, 0.3))

    def killer(self):
        while self.going():
            time.sleep(random.uniform(0.3, 1.5))
            with self.lock:
                victims = [(pid, kind, p) for pid, (kind, p) in self.live.items()
                           if p.poll() is None and (kind != "servidor" or random.random() < 0.25)]
            if not victims:
                continue
            pid, kind, p = random.choice(victims)
            try:
                os.kill(pid, signal.SIGKILL)
                self.count(f"kills of a {kind}")
            except ProcessLookupError:
                pass

    def run(self):
        threads = [threading.Thread(target=f, daemon=True) for f in (
            self.web_runs, self.cli_runs, self.cli_runs, self.reverts, self.killer,
            lambda: self.readers([self.tavir, "runs", "--db", self.target], "tavir runs"),
            lambda: self.readers(self.store.reader(), "plain reader"))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=max(1, self.deadline - time.monotonic() + 600))
        with self.lock:
            server = self.server
            alive = list(self.live.values())
        if server is not None:
            server.stop()
        for _, p in alive:
            if p.poll() is None:
                p.wait(timeout=120)


def record(store, sql):
    """The (employee, concept) pairs of the JNR blocks a query selects (their ZROWS)."""
    pairs = collections.Counter()
    for (zrows,) in store.rows(sql):
        for line in zlib.decompress(base64.b64decode(zrows)).decode().splitlines():
            employee, concept = line.split("\t")
            pairs[(employee, concept)] += 1
    return pairs


def check_journal(store, backend):
    checks = 0
    if backend == "sqlite":
        assert store.rows("PRAGMA integrity_check") == [("ok",)], "integrity_check"
        checks += 1
    ids = store.rows("SELECT ID FROM JRN")
    assert len(ids) == len(set(ids)), "journal numbers are unique"
    assert not store.rows("SELECT ID FROM JRN WHERE STATUS = 'running'"), "a killed run left a row"
    checks += 2
    completed = [r[0] for r in store.rows(
        "SELECT ID FROM JRN WHERE ACTION = 'run' AND STATUS = 'completed' ORDER BY ID")]
    held_total = 0
    for run in completed:
        posted = record(store, f"SELECT ZROWS FROM JNR WHERE RUN = {run} AND SOURCE_RUN = 0 ORDER BY BLOCK")
        taken = record(store, f"SELECT ZROWS FROM JNR WHERE SOURCE_RUN = {run} ORDER BY RUN, BLOCK")
        held = collections.Counter()
        for e, c in store.rows(f"SELECT n.EMPLEADO, n.CONCEPTO{HELD_FROM} WHERE j.ID = {run}"):
            held[(e.rstrip(), c.rstrip())] += 1
        novelties = int(store.rows(f"SELECT NOVELTIES FROM JRN WHERE ID = {run}")[0][0])
        assert sum(posted.values()) == novelties, f"run {run}: its record holds its novelties"
        assert held + taken == posted, f"run {run}: in NVN and taken back are what it posted"
        held_total += sum(held.values())
        checks += 2
    nvn = int(store.rows("SELECT COUNT(*) FROM NVN")[0][0])
    assert nvn == held_total, f"NVN holds {nvn} rows, the completed runs {held_total}"
    checks += 1
    return len(completed), checks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("--backend", choices=["sqlite", "postgresql"], required=True)
    ap.add_argument("--seconds", type=float, default=75)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="tst")
    pg = None
    try:
        db = ss.make_demo(args.tavir, os.path.join(work, "d"), employees=EMPLOYEES)
        add_grouping(db)
        target = db
        if args.backend == "postgresql":
            target, server, name = fresh_postgres_database(work)
            pg = (server, name)
            copy_to_postgres(db, args.tavir, target)
        store = Store(args.backend, target)
        mix = Mix(args.tavir, target, store, work, args.seconds)
        mix.run()
        completed, checks = check_journal(store, args.backend)
        assert not mix.errors, mix.errors[:5]
        for what, n in sorted(mix.counts.items()):
            print(f"{what}: {n}")
        for what, n in mix.samples.most_common(5):
            print(f"  refused {n} times: {what}")
        print(f"completed runs checked: {completed}; checks passed: {checks}")
        assert mix.counts["kills of a corrida"] > 0, "no run was killed"
        print(f"stress test on {args.backend} passed")
    finally:
        if pg is not None:
            subprocess.run(["psql", "-X", "-q", "-d", pg[0], "-c",
                            f"DROP DATABASE IF EXISTS {pg[1]} WITH (FORCE)"])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
