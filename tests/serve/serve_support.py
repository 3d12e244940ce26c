"""Helpers of the web page's tests: a demo database, a `tavir serve` on it, requests signed in
with a one-time key and carrying the session's secret, and the rows of NVN."""
import http.client
import json
import os
import re
import signal
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SKIP = 77  # ctest's skip status (SKIP_RETURN_CODE)


def skip_or_fail(reason):
    """A part that cannot run here: a said skip, except under CI, where it fails the test."""
    if os.environ.get("CI") == "true":
        print(f"FAIL (CI): {reason}")
        sys.exit(1)
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


class Checks:
    """A test script's expectations: each one said as it is checked, the failed ones said again at
    the end, where they decide the script's exit status."""

    def __init__(self):
        self.failures = []

    def expect(self, what, got, wanted):
        if got != wanted:
            self.fail(f"{what}: got {got!r}, wanted {wanted!r}")
        else:
            print(f"ok: {what} -> {got!r}")

    def fail(self, line):
        self.failures.append(line)
        print(f"FAIL: {line}")

    def exit(self):
        for f in self.failures:
            print("FAIL:", f)
        sys.exit(1 if self.failures else 0)


def tavir_env(extra=None):
    """The environment of a tavir the tests start: no configuration file (TAVIR_CONF set and
    empty), so that an installed /etc/tavir/tavir.conf never changes a test."""
    return dict(os.environ, TAVIR_CONF="", **(extra or {}))


def make_demo(tavir, folder, employees=60):
    """A demo payroll in folder/tavir-demo.db (the demo also runs its period once). The demo
    refuses a report path over 60 characters: keep `folder` short."""
    subprocess.run([tavir, "demo", "--dir", folder, "--employees", str(employees), "--quiet"],
                   check=True, stdout=subprocess.DEVNULL, env=tavir_env())
    return os.path.join(folder, "tavir-demo.db")


def nvn_rows(db):
    with sqlite3.connect(db) as c:
        return c.execute("SELECT * FROM NVN ORDER BY ID").fetchall()


def table_count(db):
    with sqlite3.connect(db) as c:
        return c.execute("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").fetchone()[0]


# The page's address, with its one-time sign-in key while the database has no account.
ADDRESS = re.compile(r"(https?)://(\[[0-9a-f:]+\]|[^/:\s]+)(?::(\d+))?/(?:#clave=([0-9a-f]+))?")
SESSION_HEADER = "X-Tavir-Sesion"


class Server:
    """`tavir serve --db DB` on a free loopback port, stopped with SIGTERM. Each sign-in spends a
    one-time key: the first is the one printed at the start, the next ones are asked for with
    SIGUSR1 (a database with accounts gets none: its people sign in with them). `cafile` is the
    certificate to trust for HTTPS."""

    def __init__(self, tavir, db, extra=(), env=None, cafile=None):
        self.log = tempfile.TemporaryFile(mode="w+")
        self.cafile = cafile
        self.keys_lock = threading.Lock()
        self.proc = subprocess.Popen([tavir, "serve", "--db", db, *extra], stdout=subprocess.PIPE,
                                     stderr=self.log, text=True, stdin=subprocess.DEVNULL,
                                     env=tavir_env(env))
        line = self.proc.stdout.readline()
        m = ADDRESS.search(line)
        if not m:
            self.stop()
            raise RuntimeError(f"tavir serve did not print its address: {line!r}; "
                               f"{self.server_log()!r}")
        self.scheme, self.host, self.key = m.group(1), m.group(2), m.group(4)
        if m.group(3):
            self.port = int(m.group(3))
        else:
            # An address through a proxy: the port listened on comes on a line of its own.
            for _ in range(8):
                more = self.proc.stdout.readline()
                found = re.search(r"^Escucha en .*:(\d+)", more)
                if found or not more:
                    break
            self.port = int(found.group(1)) if found else 0
        self.url = m.group(0)
        self.base = f"{self.scheme}://{self.host}:{self.port}"
        # None once the database has accounts: the server prints no key then.
        self.unspent = [self.key] if self.key else []

    def take_key(self):
        """A one-time key not yet spent: the printed one first, then a new one each time."""
        with self.keys_lock:
            if self.unspent:
                return self.unspent.pop()
            self.proc.send_signal(signal.SIGUSR1)
            while True:
                line = self.proc.stdout.readline()
                if not line:
                    raise ConnectionError("tavir serve ended before giving a new key")
                m = ADDRESS.search(line)
                if m and line.startswith("Nueva"):
                    return m.group(4)
                if "La base de datos tiene cuentas" in line:
                    raise ConnectionError("the database has accounts: tavir serve gives no key")

    def connection(self, timeout=60, source=None):
        """A connection to the server (HTTPS with the test's certificate when it serves it),
        from the loopback address `source` when given."""
        bind = (source, 0) if source else None
        if self.scheme == "https":
            ctx = ssl.create_default_context(cafile=self.cafile)
            return http.client.HTTPSConnection(self.host, self.port, timeout=timeout, context=ctx,
                                               source_address=bind)
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout, source_address=bind)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode

    def server_log(self):
        self.log.seek(0)
        return self.log.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Client:
    """Requests as the page makes them: signed in with a one-time key, the session's secret in
    its header on every request."""

    def __init__(self, server, visit=True, source=None, host=None):
        self.server = server
        self.session = ""
        self.source = source
        self.host = host  # the Host header to send (default: the server's address)
        if visit:
            self.sign_in()

    def sign_in(self, key=None):
        status, _, data = self.request("POST", "/api/ingreso", {"clave": key or self.server.take_key()})
        assert status == 200, (status, data)
        self.session = json.loads(data)["sesion"]
        return self.session

    def sign_in_account(self, name, password):
        """Signs in with an account's name and password; the status and the answer."""
        self.session = ""
        status, _, data = self.request("POST", "/api/ingreso", {"cuenta": name, "contrasena": password})
        answer = json.loads(data) if data else {}
        if status == 200:
            self.session = answer["sesion"]
        return status, answer

    def headers(self):
        sent = {"Host": self.host or f"{self.server.host}:{self.server.port}"}
        if self.session:
            sent[SESSION_HEADER] = self.session
        return sent

    def request(self, method, path, fields=None, headers=None, host=None, session=True):
        conn = self.server.connection(source=self.source)
        sent = self.headers()
        if not session:
            sent.pop(SESSION_HEADER, None)
        if host is not None:
            sent["Host"] = host
        body = None
        if fields is not None:
            body = fields if isinstance(fields, str) else urllib.parse.urlencode(fields)
            sent["Content-Type"] = "application/x-www-form-urlencoded"
        sent.update(headers or {})
        conn.request(method, path, body=body, headers=sent)
        r = conn.getresponse()
        data = r.read()
        got = r.getheaders()
        conn.close()
        return r.status, got, data

    def post(self, path, fields=None, session=True):
        return self.request("POST", path, fields or {}, session=session)

    def get_json(self, path):
        status, _, data = self.request("GET", path)
        assert status == 200, (path, status, data)
        return json.loads(data)

    def wait_run(self, run_id, until, limit=300):
        """Polls the run until `until(view)` holds; the view."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            v = self.get_json(f"/api/corridas/{run_id}")
            if until(v):
                return v
            time.sleep(0.1)
        raise AssertionError(f"run {run_id} did not get there: {v}")


class PrivatePrinter:
    """A printer of the test's own on the private print server that scripts/test starts
    (TAVIR_TEST_CUPS_SERVER, its folder in TAVIR_TEST_CUPS_DIR): the generic PDF driver writing
    each job to `output`, replacing the last. `available` is false without the server."""

    def __init__(self, folder):
        self.server = os.environ.get("TAVIR_TEST_CUPS_SERVER", "")
        cups_dir = os.environ.get("TAVIR_TEST_CUPS_DIR", "")
        self.available = bool(self.server and cups_dir)
        self.name = f"tavir-web-{os.getpid()}"
        # The spooler's filters run as another user: the folder must let them write the job.
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o777)
        self.output = os.path.join(folder, "trabajo.pdf")
        if self.available:
            subprocess.run(["lpadmin", "-p", self.name, "-E", "-v", "file://" + self.output,
                            "-P", os.path.join(cups_dir, "etc", "plainpdf.ppd"),
                            "-o", "PageSize=Letter"], check=True, env=self.env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def env(self):
        return dict(os.environ, CUPS_SERVER=self.server)

    def pages(self, limit=120):
        """The pages of the job's PDF once the spooler has written it whole (at most `limit`
        seconds); -1 when it never did."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            done = subprocess.run(["lpstat", "-W", "completed", "-o", self.name], env=self.env(),
                                  capture_output=True, text=True).stdout
            if done.strip() and os.path.exists(self.output):
                info = subprocess.run(["pdfinfo", self.output], capture_output=True, text=True)
                m = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
                if m:
                    return int(m.group(1))
            time.sleep(0.2)
        return -1

    def last_media(self):
        """The paper of this printer's last job as the print server's page log names it."""
        log = os.path.join(os.environ.get("TAVIR_TEST_CUPS_DIR", ""), "log", "page_log")
        media = ""
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                for line in f:
                    words = line.split()
                    # PRINTER USER JOB [TIME] total PAGES BILLING HOST NAME MEDIA SIDES
                    if words and words[0] == self.name and len(words) >= 2:
                        media = words[-2]
        return media

    def remove(self):
        if self.available:
            subprocess.run(["lpadmin", "-x", self.name], env=self.env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


DEMO_PERIOD = {"tipo": "01", "clase": "01", "ano": "2024", "mes": "07", "prd": "01"}
# The demo has run its period once already: a run of it again adds its novelties again.
DEMO_AGAIN = dict(DEMO_PERIOD, anteriores="agregar")


def add_payroll_without_concepts(db):
    """A payroll type 'XX' whose parameters name no grouping or concept: its run stops at the
    setup check with the message 'En Parametros: Debe Definir Agrupacion o Concepto'."""
    with sqlite3.connect(db) as c:
        cols = [r[1] for r in c.execute("PRAGMA table_info(PRT)")]
        row = dict(zip(cols, c.execute("SELECT * FROM PRT").fetchone()))
        row.update({"TIPO_NOM": "XX", "Agrup_CPT": "", "Cpt_Ret": "", "DESCRIPCION": "Sin conceptos"})
        c.execute(f"INSERT INTO PRT ({','.join(cols)}) VALUES ({','.join('?' * len(cols))})",
                  [row[k] for k in cols])
        cpr_cols = [r[1] for r in c.execute("PRAGMA table_info(CPR)")]
        for r in c.execute("SELECT * FROM CPR WHERE TIPO_NOM = '01'").fetchall():
            d = dict(zip(cpr_cols, r))
            d["TIPO_NOM"] = "XX"
            c.execute(f"INSERT INTO CPR ({','.join(cpr_cols)}) VALUES ({','.join('?' * len(cpr_cols))})",
                      [d[k] for k in cpr_cols])
