"""`tavir serve` behind nginx on the loopback address, with the README's own server block (its
names, ports and certificate replaced by the test's): a client from 127.0.0.5 signs in through
the proxy over HTTPS, lists the runs, starts a dry run and follows its event stream to the end;
TAVIR's log names the client, not the proxy nor what the client wrote itself.

    /usr/bin/python3 proxy_test.py --tavir BUILD/tavir
"""
import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402
from listen_test import make_certificate  # noqa: E402

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
failures = []


def expect(what, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + what + (f": {detail}" if detail else ""))
    if not ok:
        failures.append(what)


def readme_block():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"```nginx\n(.*?)```", text, re.S)
    if not m:
        raise AssertionError("the README has no nginx block")
    return m.group(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(work, block, port, tavir_port, cert, key):
    site = (block.replace("listen 443 ssl;", f"listen 127.0.0.1:{port} ssl;")
            .replace("server_name tavir.example;", "server_name localhost;")
            .replace("/etc/tavir/tavir.example.pem", cert)
            .replace("/etc/tavir/tavir.example.key", key)
            .replace("http://127.0.0.1:8080", f"http://127.0.0.1:{tavir_port}"))
    temp = os.path.join(work, "nginx")
    os.makedirs(temp, exist_ok=True)
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""worker_processes 1;
pid {temp}/nginx.pid;
error_log {temp}/error.log;
events {{ worker_connections 256; }}
http {{
    access_log off;
    client_body_temp_path {temp}/body;
    proxy_temp_path {temp}/proxy;
    fastcgi_temp_path {temp}/fastcgi;
    uwsgi_temp_path {temp}/uwsgi;
    scgi_temp_path {temp}/scgi;
{site}
}}
""")
    # The test's folder is its owner's only: the workers run as this user too.
    user = ["-g", "daemon off; user root;"] if os.geteuid() == 0 else ["-g", "daemon off;"]
    proc = subprocess.Popen(["nginx", "-c", conf, "-p", temp, "-e", f"{temp}/error.log", *user],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc
        except OSError:
            if proc.poll() is not None:
                raise AssertionError(f"nginx did not start: {proc.stderr.read()}")
            time.sleep(0.1)
    raise AssertionError("nginx did not listen")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    args = ap.parse_args()
    for tool in ("nginx", "openssl"):
        if shutil.which(tool) is None and not os.path.exists(f"/usr/sbin/{tool}"):
            ss.skip_or_fail(f"{tool} is missing (scripts/setup installs it)")
    os.environ["PATH"] = os.environ.get("PATH", "") + os.pathsep + "/usr/sbin"
    work = tempfile.mkdtemp(prefix="tp")
    nginx = None
    try:
        db = ss.make_demo(args.tavir, os.path.join(work, "d"))
        cert, key = make_certificate(work)
        with ss.Server(args.tavir, db, ["--proxy", "127.0.0.1", "--host", "localhost"]) as server:
            expect("the address printed goes through the proxy",
                   server.url.startswith("https://localhost/#clave="), server.url)
            port = free_port()
            nginx = start_nginx(work, readme_block(), port, server.port, cert, key)
            # From here on the client speaks to the proxy only.
            server.scheme, server.host, server.port, server.cafile = "https", "127.0.0.1", port, cert
            c = ss.Client(server, visit=False, source="127.0.0.5", host="localhost")
            c.sign_in(server.key)
            expect("a sign-in through the proxy", bool(c.session))
            expect("the runs' list through the proxy", c.request("GET", "/api/corridas")[0] == 200)
            status, headers, data = c.post("/api/corridas", dict(ss.DEMO_AGAIN, prueba="si"))
            expect("a dry run started through the proxy", status == 201, f"{status} {data[:100]}")
            run = json.loads(data)["id"]
            conn = server.connection(timeout=120, source="127.0.0.5")
            conn.request("GET", f"/api/corridas/{run}/eventos", headers=c.headers())
            r = conn.getresponse()
            phases = []
            for line in r:
                if line.startswith(b"data: "):
                    view = json.loads(line[6:])
                    phases.append(view["fase"])
                    if view["fase"] == "vista_previa":
                        c.post(f"/api/corridas/{run}/imprimir", {"imprimir": "no"})
                    if view["fase"] == "terminada":
                        break
            conn.close()
            expect("the event stream comes through as it goes, to the run's end",
                   phases and phases[-1] == "terminada" and len(phases) >= 2, f"{phases}")
            status = c.request("GET", "/api/corridas", headers={"X-Forwarded-For": "203.0.113.9"})[0]
            expect("a client's own X-Forwarded-For", status == 200)
            log = server.server_log()
            expect("TAVIR's log names the client behind the proxy",
                   "127.0.0.5 GET /api/corridas 200" in log)
            expect("... not what the client wrote before the proxy's entry", "203.0.113.9" not in log)
            expect("... nor the proxy itself", "127.0.0.1 GET /api/corridas" not in log)
    finally:
        if nginx is not None:
            nginx.terminate()
            nginx.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
