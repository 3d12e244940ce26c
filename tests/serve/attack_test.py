"""Attacks on `tavir serve` from the loopback addresses 127.0.0.2 to 127.0.0.9 while a normal
signed-in client on 127.0.0.1 polls; then the limits one by one. Each attack runs for a bounded
time and count:

- slow headers: 100 connections from each address (the per-address cap; 800 in all, more than
  the 96 serving threads that used to be taken by them) sending a header byte every 2 s, and
  opening again at once when cut;
- 100 event streams of one signed-in session (and more sessions' beyond the server's cap);
- header floods: 40,000 header lines of 8 KB on connections from every address, without a key;
- a chunked body of 200 MB and a body announced as 200 MB, without a key;
- 500 requests of /api/catalogo at once by a signed-in client, with the spooler's lpstat counted.

Throughout each one the normal client's requests must all succeed, each within CLIENT_BOUND
seconds, and the server's resident memory must stay under MEMORY_BOUND_MB. The limits one by one:
the request deadline, the header count and size, the body size (announced, chunked, while
read), the stream caps per session and in all, the per-address connection cap, and the
connections in all.

    /usr/bin/python3 attack_test.py --tavir BUILD/tavir [--measure]

--measure prints the figures of each attack without judging them (for a server of another
version, which signs in with ?clave= and a cookie: --old-sign-in).
"""
import argparse
import concurrent.futures
import http.client
import json
import os
import re
import selectors
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

CLIENT_BOUND = 3.0     # seconds: each of the normal client's requests
MEMORY_BOUND_MB = 120  # the server's resident memory during every attack
sanitized = False  # a build with the sanitizers: memory is not judged
ATTACKERS = [f"127.0.0.{i}" for i in range(2, 10)]
REQUEST_DEADLINE = 10  # the server's deadline for a request's headers and body
PER_ADDRESS = 100
IN_ALL = 1000
STREAMS_PER_SESSION = 16
STREAMS_IN_ALL = 64

failures = []
measure_only = False


def expect(what, ok, detail=""):
    line = f"{what}{': ' + detail if detail else ''}"
    if ok or measure_only:
        print(("ok: " if ok else "figure: ") + line)
    else:
        failures.append(line)
        print("FAIL: " + line)


class OldClient(ss.Client):
    """A client of a server of the earlier version: the key in ?clave=, then a cookie."""

    def sign_in(self, key=None):
        conn = self.server.connection()
        conn.request("GET", "/?clave=" + (key or self.server.key),
                     headers={"Host": f"{self.server.host}:{self.server.port}"})
        r = conn.getresponse()
        r.read()
        self.cookies = "; ".join(v.split(";")[0] for k, v in r.getheaders() if k.lower() == "set-cookie")
        conn.close()
        self.session = "cookie"
        self.token = json.loads(self.request("GET", "/api/sesion")[2])["ficha"]

    def headers(self):
        sent = {"Host": f"{self.server.host}:{self.server.port}"}
        if getattr(self, "cookies", ""):
            sent["Cookie"] = self.cookies
            sent["X-Tavir-Token"] = getattr(self, "token", "")
        return sent


class OldServer(ss.Server):
    """The earlier version's server prints http://HOST:PORT/?clave=KEY and has one key."""

    def __init__(self, tavir, db):
        self.log = tempfile.TemporaryFile(mode="w+")
        self.cafile = None
        self.keys_lock = threading.Lock()
        import subprocess
        self.proc = subprocess.Popen([tavir, "serve", "--db", db], stdout=subprocess.PIPE,
                                     stderr=self.log, text=True, stdin=subprocess.DEVNULL)
        m = re.search(r"http://(127\.0\.0\.1):(\d+)/\?clave=([0-9a-f]+)", self.proc.stdout.readline())
        self.scheme, self.host, self.port, self.key = "http", m.group(1), int(m.group(2)), m.group(3)
        self.base = f"http://{self.host}:{self.port}"
        self.unspent = [self.key]

    def take_key(self):
        return self.key


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


class Watch:
    """The normal client's polling and the server's memory while an attack runs."""

    def __init__(self, client, pid):
        self.client, self.pid = client, pid
        self.latencies, self.errors, self.peak = [], [], 0.0
        self.done = threading.Event()
        self.threads = [threading.Thread(target=self.poll), threading.Thread(target=self.memory)]

    def poll(self):
        paths = ["/api/corridas", "/api/catalogo", "/api/diario"]
        n = 0
        while not self.done.is_set():
            path = paths[n % len(paths)]
            n += 1
            start = time.monotonic()
            try:
                status = self.client.request("GET", path)[0]
            except Exception as e:  # a refused, dropped or timed-out request fails
                status = repr(e)
            took = time.monotonic() - start
            self.latencies.append(took)
            if status != 200:
                self.errors.append(f"{path}: {status} after {took:.1f} s")
            time.sleep(0.2)

    def memory(self):
        while not self.done.is_set():
            self.peak = max(self.peak, rss_mb(self.pid))
            time.sleep(0.1)

    def __enter__(self):
        for t in self.threads:
            t.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        for t in self.threads:
            t.join()

    def judge(self, attack):
        worst = max(self.latencies) if self.latencies else float("inf")
        expect(f"{attack}: the normal client's requests all succeed",
               not self.errors and self.latencies,
               f"{len(self.latencies)} requests, {len(self.errors)} failed"
               + (f" (first: {self.errors[0]})" if self.errors else ""))
        expect(f"{attack}: each within {CLIENT_BOUND} s", worst <= CLIENT_BOUND,
               f"slowest {worst:.2f} s, median {sorted(self.latencies)[len(self.latencies) // 2]:.3f} s"
               if self.latencies else "none")
        if sanitized:
            # The sanitizers' shadow memory and quarantine are what such a figure would measure;
            # the bound is checked on the ordinary build.
            print(f"note: {attack}: peak {self.peak:.0f} MB under the sanitizers, not judged")
            return
        expect(f"{attack}: the server's memory under {MEMORY_BOUND_MB} MB",
               self.peak < MEMORY_BOUND_MB, f"peak {self.peak:.0f} MB")


def connect(server, source, timeout=5):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((source, 0))
    s.settimeout(timeout)
    s.connect((server.host, server.port))
    return s


def slow_headers(server, seconds, per_address=PER_ADDRESS):
    """Connections from every attacker that send one header byte every 2 s, opened again at once
    when the server cuts them. (opened, cut by the server, the lifetimes of the cut ones)."""
    sel = selectors.DefaultSelector()
    request = f"GET /api/catalogo HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\nX-Slow: ".encode()
    opened, lifetimes, refused = 0, [], 0

    def open_one(source):
        nonlocal opened, refused
        try:
            s = connect(server, source)
        except OSError:
            refused += 1
            return
        s.setblocking(False)
        opened += 1
        sel.register(s, selectors.EVENT_READ, [source, time.monotonic(), 0])

    for source in ATTACKERS:
        for _ in range(per_address):
            open_one(source)
    end = time.monotonic() + seconds
    next_byte = time.monotonic()
    while time.monotonic() < end:
        for key, _ in sel.select(timeout=0.2):
            source, born, _ = key.data
            try:
                data = key.fileobj.recv(4096)
            except OSError:
                data = b""
            if not data:  # the server closed it
                sel.unregister(key.fileobj)
                key.fileobj.close()
                lifetimes.append(time.monotonic() - born)
                open_one(source)
        if time.monotonic() >= next_byte:
            next_byte += 2
            for key in list(sel.get_map().values()):
                source, born, sent = key.data
                try:
                    key.fileobj.send(request[sent:sent + 1] if sent < len(request) else b"a")
                    key.data[2] = sent + 1
                except OSError:
                    pass
    for key in list(sel.get_map().values()):
        key.fileobj.close()
    sel.close()
    return opened, len(lifetimes), lifetimes, refused


def stream_flood(server, client_class, session_client, count=100, run=1):
    """`count` event streams of one session, held open a while. (statuses, how many)."""
    statuses = {}
    held = []
    for _ in range(count):
        try:
            conn = server.connection(timeout=10)
            conn.request("GET", f"/api/corridas/{run}/eventos", headers=session_client.headers())
            r = conn.getresponse()
            statuses[r.status] = statuses.get(r.status, 0) + 1
            if r.status == 200:
                held.append(conn)
            else:
                r.read()
                conn.close()
        except Exception as e:  # the server did not answer
            statuses[type(e).__name__] = statuses.get(type(e).__name__, 0) + 1
    return statuses, held


def header_flood(server, source, seconds, lines=40000, size=8192):
    """Connections from `source` that send up to `lines` header lines of `size` bytes, again and
    again until `seconds` pass. (attempts, most bytes one connection got in, statuses)."""
    line = b"X-Flood: " + b"a" * (size - 11) + b"\r\n"
    attempts, most, statuses = 0, 0, {}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        attempts += 1
        sent = 0
        try:
            s = connect(server, source, timeout=5)
            s.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n".encode())
            for _ in range(lines):
                s.sendall(line)
                sent += len(line)
                if time.monotonic() > end:
                    break
        except OSError:
            pass
        try:
            answer = s.recv(100)
            status = answer.split(b" ")[1].decode() if answer.startswith(b"HTTP/") else "closed"
        except (OSError, IndexError):
            status = "closed"
        statuses[status] = statuses.get(status, 0) + 1
        s.close()
        most = max(most, sent)
    return attempts, most, statuses


def big_body(server, source, chunked, total=200 * 1024 * 1024):
    """A POST of `total` bytes (chunked, or announced in Content-Length). (bytes the socket
    took before the server closed it, the status answered, seconds)."""
    start = time.monotonic()
    s = connect(server, source, timeout=15)
    head = f"POST /api/corridas HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n" \
           "Content-Type: application/x-www-form-urlencoded\r\n"
    head += "Transfer-Encoding: chunked\r\n\r\n" if chunked else f"Content-Length: {total}\r\n\r\n"
    s.sendall(head.encode())
    piece = b"a" * 65536
    sent = 0
    try:
        while sent < total and time.monotonic() - start < 30:
            s.sendall((b"10000\r\n" + piece + b"\r\n") if chunked else piece)
            sent += len(piece)
    except OSError:
        pass
    try:
        answer = s.recv(200)
        status = answer.split(b" ")[1].decode() if answer.startswith(b"HTTP/") else "closed"
    except (OSError, IndexError):
        status = "closed"
    s.close()
    return sent, status, time.monotonic() - start


def catalog_flood(server, session_client, count=500):
    """`count` requests of /api/catalogo at once from the attackers' addresses with one session.
    (statuses, seconds for all)."""
    def one(i):
        c = session_client.__class__(server, visit=False, source=ATTACKERS[i % len(ATTACKERS)])
        c.session, c.cookies = session_client.session, getattr(session_client, "cookies", "")
        c.token = getattr(session_client, "token", "")
        try:
            return c.request("GET", "/api/catalogo")[0]
        except Exception as e:  # a refused or timed-out request
            return type(e).__name__
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(count) as pool:
        statuses = list(pool.map(one, range(count)))
    counted = {}
    for s in statuses:
        counted[s] = counted.get(s, 0) + 1
    return counted, time.monotonic() - start


def lpstat_counter(folder):
    """A folder to put first on PATH: its lpstat counts its runs in `folder`/lpstat.count and
    hands over to the real lpstat."""
    real = shutil.which("lpstat") or "/usr/bin/lpstat"
    tool = os.path.join(folder, "lpstat")
    with open(tool, "w") as f:
        f.write(f"#!/bin/sh\necho x >> '{folder}/lpstat.count'\nexec '{real}' \"$@\"\n")
    os.chmod(tool, stat.S_IRWXU)
    return folder


def lpstat_runs(folder):
    try:
        with open(os.path.join(folder, "lpstat.count")) as f:
            return len(f.read().split())
    except OSError:
        return 0


def attacks(tavir, db, work, old):
    tools = lpstat_counter(os.path.join(work, "bin"))
    env = {"PATH": tools + os.pathsep + os.environ.get("PATH", "")}
    server_class = OldServer if old else ss.Server
    if old:
        os.environ["PATH"] = env["PATH"]
        server = server_class(tavir, db)
    else:
        server = server_class(tavir, db, env=env)
    client_class = OldClient if old else ss.Client
    with server:
        normal = client_class(server)
        status, _, data = normal.post("/api/corridas", dict(ss.DEMO_AGAIN, prueba="si"))
        assert status == 201, (status, data)
        normal.wait_run(json.loads(data)["id"], lambda v: v["fase"] in ("vista_previa", "terminada"))
        pid = server.proc.pid
        print(f"the server at rest: {rss_mb(pid):.0f} MB")

        with Watch(normal, pid) as w:
            opened, cut, lifetimes, refused = slow_headers(server, REQUEST_DEADLINE + 6)
        w.judge("slow headers")
        # A connection opened again at once may meet its address's cap before the server has
        # let go of the one it cut: closed at once, not by the deadline.
        at_deadline = [t for t in lifetimes if t >= 1]
        expect("slow headers: the server cuts them at its deadline",
               at_deadline and min(at_deadline) >= REQUEST_DEADLINE - 1
               and max(at_deadline) <= REQUEST_DEADLINE + 3,
               f"{opened} opened, {len(at_deadline)} cut after {min(at_deadline or [0]):.1f} to "
               f"{max(at_deadline or [0]):.1f} s, {cut - len(at_deadline)} closed at once at the "
               f"address's cap, {refused} refused")

        with Watch(normal, pid) as w:
            attacker = client_class(server)
            statuses, held = stream_flood(server, client_class, attacker)
            time.sleep(3)
        w.judge("100 event streams of one session")
        expect("100 event streams of one session: the session holds only its share",
               statuses.get(200, 0) <= STREAMS_PER_SESSION, f"answers {statuses}")
        for conn in held:
            conn.close()

        with Watch(normal, pid) as w:
            threads, results = [], {}
            for source in ATTACKERS:
                t = threading.Thread(target=lambda s=source: results.__setitem__(s, header_flood(server, s, 10)))
                t.start()
                threads.append(t)
            for t in threads:
                t.join()
        w.judge("header floods")
        most = max(r[1] for r in results.values())
        answers = {}
        for r in results.values():
            for k, v in r[2].items():
                answers[k] = answers.get(k, 0) + v
        expect("header floods: each cut short of its 320 MB", most < 4 * 1024 * 1024,
               f"{sum(r[0] for r in results.values())} attempts, at most {most / 1024:.0f} KB sent on one, answers {answers}")

        with Watch(normal, pid) as w:
            chunked = big_body(server, ATTACKERS[0], True)
            announced = big_body(server, ATTACKERS[1], False)
        w.judge("200 MB bodies")
        expect("a chunked body of 200 MB: refused while read",
               chunked[0] < 16 * 1024 * 1024 and chunked[1] in ("413", "closed"),
               f"{chunked[0] / 1024:.0f} KB taken, answer {chunked[1]}, {chunked[2]:.1f} s")
        expect("a body announced as 200 MB: refused before it is read",
               announced[0] < 16 * 1024 * 1024 and announced[1] in ("413", "closed"),
               f"{announced[0] / 1024:.0f} KB taken, answer {announced[1]}, {announced[2]:.1f} s")

        before = lpstat_runs(tools)
        with Watch(normal, pid) as w:
            statuses, seconds = catalog_flood(server, normal)
        w.judge("500 catalogue requests at once")
        runs = lpstat_runs(tools) - before
        expect("500 catalogue requests at once: all answered",
               statuses.get(200, 0) == 500, f"answers {statuses} in {seconds:.1f} s")
        expect("... the spooler's lpstat started a few times only", runs <= 10,
               f"lpstat ran {runs} times for 500 requests")


def limits(tavir, db):
    with ss.Server(tavir, db) as server:
        c = ss.Client(server)

        # The request deadline: a request that trickles in is cut at it, a whole one is not.
        s = connect(server, "127.0.0.2", timeout=30)
        start = time.monotonic()
        request = f"GET /api/corridas HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n".encode()
        got = b""
        try:
            for i in range(60):
                s.send(request[i:i + 1] if i < len(request) else b"X")
                s.settimeout(1)
                try:
                    got = s.recv(100)
                    if not got:
                        break
                except socket.timeout:
                    continue
        except OSError:
            pass
        cut_after = time.monotonic() - start
        s.close()
        expect("the request deadline cuts a request that trickles in",
               REQUEST_DEADLINE - 1 <= cut_after <= REQUEST_DEADLINE + 3 and not got.startswith(b"HTTP/1.1 200"),
               f"cut after {cut_after:.1f} s")
        kept = server.connection(timeout=30, source="127.0.0.2")
        kept.request("GET", "/api/corridas", headers=c.headers())
        r = kept.getresponse()
        r.read()
        expect("a whole request is answered at once", r.status == 200)
        time.sleep(REQUEST_DEADLINE + 2)
        try:
            kept.request("GET", "/api/corridas", headers=c.headers())
            again = kept.getresponse().status
        except (OSError, http.client.HTTPException) as e:
            again = type(e).__name__
        expect("an idle kept-alive connection is closed at the deadline", again != 200, f"{again}")
        kept.close()

        # The header count and size.
        for count, wanted in ((90, 200), (101, 431)):
            extra = {f"X-Extra-{i}": "x" for i in range(count - 3)}
            status = c.request("GET", "/api/corridas", headers=extra)[0]
            expect(f"{count} header lines", status == wanted, f"status {status}")
        for size, wanted in ((8 * 1024, 200), (40 * 1024, 431)):
            status = raw_status(server, f"GET /api/corridas HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n"
                                f"{ss.SESSION_HEADER}: {c.session}\r\nX-Big: {'a' * size}\r\n\r\n")
            expect(f"a header of {size // 1024} KB", status == wanted, f"status {status}")

        # The body size: announced, chunked, and at the edge.
        for size, wanted in ((64 * 1024, 400), (64 * 1024 + 1, 413)):
            status = c.request("POST", "/api/corridas", "a=" + "b" * (size - 2))[0]
            expect(f"a body of {size} bytes", status == wanted, f"status {status}")
        for parts, wanted in ((1, 400), (3, "closed")):
            status = raw_status(server, f"POST /api/corridas HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n"
                                f"{ss.SESSION_HEADER}: {c.session}\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                f"Transfer-Encoding: chunked\r\n\r\n" + ("8000\r\n" + "a" * 0x8000 + "\r\n") * parts + "0\r\n\r\n")
            # Past the cap while it is read, the connection is closed at once: the rest is not read.
            expect(f"a chunked body of {parts * 32} KB", status == wanted, f"status {status}")

        # The stream caps: per session, then in all.
        run = json.loads(c.post("/api/corridas", dict(ss.DEMO_AGAIN, prueba="si"))[2])["id"]
        # A run that waits at its print question: its streams stay open.
        c.wait_run(run, lambda v: v["fase"] == "vista_previa")
        statuses, held = stream_flood(server, ss.Client, c, STREAMS_PER_SESSION + 2)
        expect("streams of one session", statuses == {200: STREAMS_PER_SESSION, 429: 2}, f"{statuses}")
        for conn in held:
            conn.close()
        time.sleep(1)  # the stream thread finds the closed streams and gives their places back
        statuses, held = stream_flood(server, ss.Client, c, 1)
        expect("a stream's place comes back when it closes", statuses == {200: 1}, f"{statuses}")
        for conn in held:
            conn.close()
        time.sleep(1)
        everyone = []
        for _ in range(STREAMS_IN_ALL // STREAMS_PER_SESSION + 1):
            other = ss.Client(server)
            everyone.append(stream_flood(server, ss.Client, other, STREAMS_PER_SESSION))
        total = {}
        for statuses, _ in everyone:
            for k, v in statuses.items():
                total[k] = total.get(k, 0) + v
        expect("streams in all", total.get(200, 0) == STREAMS_IN_ALL and total.get(503, 0) > 0, f"{total}")
        expect("... while they are held the server answers", c.request("GET", "/api/corridas")[0] == 200)
        for _, held in everyone:
            for conn in held:
                conn.close()

        # Connections per address and in all.
        held = []
        for _ in range(PER_ADDRESS):
            held.append(connect(server, "127.0.0.3"))
        extra = connect(server, "127.0.0.3")
        extra.settimeout(5)
        try:
            extra.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n".encode())
            answer = extra.recv(100)
        except OSError:
            answer = b""
        expect(f"connection {PER_ADDRESS + 1} from one address is refused", not answer.startswith(b"HTTP/1.1 200"),
               repr(answer[:20]))
        extra.close()
        expect("... another address is still served", c.request("GET", "/api/corridas")[0] == 200)
        for i in range(4, 4 + IN_ALL // PER_ADDRESS - 1):
            for _ in range(PER_ADDRESS):
                held.append(connect(server, f"127.0.0.{i}"))
        time.sleep(0.5)
        # Past the cap in all the server takes no more connections: the next one waits in the
        # system's queue until a place frees (an idle one is cut at the request deadline).
        waiting = connect(server, "127.0.0.99", timeout=3)
        waiting.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n".encode())
        try:
            answer = waiting.recv(100)
        except socket.timeout:
            answer = b"waiting"
        expect(f"connection {IN_ALL + 1} in all waits", answer == b"waiting", repr(answer[:20]))
        for s in held:
            s.close()
        waiting.settimeout(10)
        try:
            answer = waiting.recv(100)
        except OSError:
            answer = b""
        expect("... and is served once places free", answer.startswith(b"HTTP/1.1 200"), repr(answer[:20]))
        waiting.close()


def raw_status(server, text):
    with socket.create_connection((server.host, server.port), timeout=30) as s:
        try:
            s.sendall(text.encode())
            line = s.makefile("rb").readline().decode()
        except OSError:
            return "closed"
    return int(line.split()[1]) if line.startswith("HTTP/") else "closed"


def built_with_sanitizers(tavir):
    """Whether the program links AddressSanitizer's runtime."""
    libs = subprocess.run(["ldd", tavir], capture_output=True, text=True).stdout
    return "libasan" in libs


def main():
    global measure_only, sanitized
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("--measure", action="store_true")
    ap.add_argument("--old-sign-in", action="store_true")
    args = ap.parse_args()
    measure_only = args.measure
    sanitized = built_with_sanitizers(args.tavir)
    try:
        socket.create_connection(("127.0.0.1", 9), timeout=1).close()
    except OSError:
        pass
    work = tempfile.mkdtemp(prefix="ta")
    try:
        os.makedirs(os.path.join(work, "bin"))
        db = ss.make_demo(args.tavir, os.path.join(work, "d"))
        attacks(args.tavir, db, work, args.old_sign_in)
        if not args.old_sign_in:
            limits(args.tavir, db)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
