"""How `tavir serve` listens: HTTPS with a certificate the test makes (TLS 1.2 and 1.3 served,
1.1 refused, every answer with Strict-Transport-Security, the sign-in and a run's list through
it); a listen off the loopback address refused without HTTPS or a proxy, refused on a wildcard
address without --host, and the names --host gives admitted as Host while others get 421; behind
a proxy only the proxy may connect and its X-Forwarded-For names the client in the log; bad TLS
files and option pairs refused with a message. The address printed carries a one-time sign-in
key while the database has no account; once it has one, at the start and on SIGUSR1, the plain
address and how to sign in.

    /usr/bin/python3 listen_test.py --tavir BUILD/tavir
"""
import argparse
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

checks = ss.Checks()
failures = checks.failures
expect = checks.expect


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and localhost, and its key (PEM files)."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:tavir.test"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def handshake(port, cafile, version):
    """The TLS version agreed when the client offers only `version`; None when refused."""
    ctx = ssl.create_default_context(cafile=cafile)
    ctx.minimum_version = ctx.maximum_version = version
    if version < ssl.TLSVersion.TLSv1_2:
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
            with ctx.wrap_socket(raw, server_hostname="127.0.0.1") as s:
                return s.version()
    except (ssl.SSLError, ConnectionError, OSError):
        return None


def refused(tavir, db, *extra):
    """(exit status, standard error) of a serve that must not start."""
    r = subprocess.run([tavir, "serve", "--db", db, *extra], capture_output=True, text=True,
                       timeout=30, stdin=subprocess.DEVNULL)
    return r.returncode, r.stderr


def https(tavir, db, cert, key):
    with ss.Server(tavir, db, ["--tls-cert", cert, "--tls-key", key], cafile=cert) as server:
        expect("the address printed is https", server.scheme, "https")
        c = ss.Client(server)
        status, headers, _ = c.request("GET", "/api/corridas")
        expect("a signed-in request over HTTPS", status, 200)
        hsts = dict((k.lower(), v) for k, v in headers).get("strict-transport-security", "")
        expect("Strict-Transport-Security on the answer", hsts.startswith("max-age="), True)
        expect("... on the page's files too", "strict-transport-security" in
               (k.lower() for k, _ in ss.Client(server, visit=False).request("GET", "/")[1]), True)
        expect("TLS 1.3 served", handshake(server.port, cert, ssl.TLSVersion.TLSv1_3), "TLSv1.3")
        expect("TLS 1.2 served", handshake(server.port, cert, ssl.TLSVersion.TLSv1_2), "TLSv1.2")
        expect("TLS 1.1 refused", handshake(server.port, cert, ssl.TLSVersion.TLSv1_1), None)
        expect("TLS 1.0 refused", handshake(server.port, cert, ssl.TLSVersion.TLSv1), None)
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            try:
                answer = s.recv(100)
            except ConnectionError:
                answer = b""
        expect("plain HTTP on the HTTPS port gets no page", answer.startswith(b"HTTP/1.1 200"), False)


def remote(tavir, db, cert, key):
    status, err = refused(tavir, db, "--listen", "0.0.0.0:0")
    expect("a remote listen without --allow-remote", (status, "--allow-remote" in err), (1, True))
    status, err = refused(tavir, db, "--listen", "0.0.0.0:0", "--allow-remote")
    expect("a remote listen without HTTPS or a proxy", (status, "sin HTTPS" in err), (1, True))
    status, err = refused(tavir, db, "--listen", "0.0.0.0:0", "--allow-remote", "--tls-cert", cert,
                          "--tls-key", key)
    expect("a wildcard listen without --host", (status, "--host" in err), (1, True))
    status, err = refused(tavir, db, "--tls-cert", cert)
    expect("--tls-cert without --tls-key", (status, "--tls-key" in err), (1, True))
    status, err = refused(tavir, db, "--tls-cert", db, "--tls-key", key)
    expect("a certificate that is no PEM file", (status, "PEM" in err), (1, True))
    status, err = refused(tavir, db, "--tls-cert", key, "--tls-key", cert)
    expect("certificate and key swapped", (status, "HTTPS" in err), (1, True))
    status, err = refused(tavir, db, "--proxy", "proxy.example")
    expect("a proxy given by name", (status, "--proxy" in err), (1, True))
    status, err = refused(tavir, db, "--host", "evil.example/x")
    expect("a --host that is no name", (status, "--host" in err), (1, True))

    # A wildcard listen with HTTPS admits the names --host gives (with and without the port),
    # repeated or in a list as a configuration file's one key gives them.
    with ss.Server(tavir, db, ["--listen", "0.0.0.0:0", "--allow-remote", "--tls-cert", cert,
                               "--tls-key", key, "--host", "tavir.test",
                               "--host", "otro.test, localhost"],
                   cafile=cert) as server:
        expect("the address printed names the first --host", server.host, "tavir.test")
        server.host = "127.0.0.1"  # the connection's own address; the Host header says tavir.test
        c = ss.Client(server, host=f"tavir.test:{server.port}")
        for host in (f"tavir.test:{server.port}", "tavir.test", f"localhost:{server.port}",
                     "otro.test"):
            expect(f"Host {host} admitted", c.request("GET", "/api/corridas", host=host)[0], 200)
        for host in (f"0.0.0.0:{server.port}", f"127.0.0.1:{server.port}", "evil.example",
                     f"tavir.test:{server.port + 1}"):
            expect(f"Host {host} refused", c.request("GET", "/api/corridas", host=host)[0], 421)

    # Behind a proxy without HTTPS: a warning, only the proxy connects, its X-Forwarded-For
    # names the client.
    with ss.Server(tavir, db, ["--listen", "0.0.0.0:0", "--allow-remote", "--proxy", "127.0.0.1",
                               "--host", "tavir.test"]) as server:
        expect("the address printed goes through the proxy", server.url.startswith(
            "https://tavir.test/#clave="), True)
        server.scheme, server.host = "http", "127.0.0.1"
        c = ss.Client(server, visit=False, host="tavir.test")
        c.sign_in(server.key)
        status = c.request("GET", "/api/corridas", host="tavir.test",
                           headers={"X-Forwarded-For": "203.0.113.9, 198.51.100.7"})[0]
        expect("a request through the proxy", status, 200)
        other = ss.Client(server, visit=False, source="127.0.0.2", host="tavir.test")
        try:
            status = other.request("GET", "/", host="tavir.test")[0]
        except (ConnectionError, OSError) as e:
            status = type(e).__name__
        expect("a connection from another address than the proxy's is refused", status == 200, False)
        log = server.server_log()
        expect("the warning names the missing HTTPS", "sin HTTPS" in log, True)
        expect("the log names the client the proxy forwarded", "198.51.100.7 GET /api/corridas 200" in log, True)
        expect("... not what the client itself wrote before it", "203.0.113.9" in log, False)

    # Without --proxy, X-Forwarded-For is the client's own text: the log names the peer.
    with ss.Server(tavir, db) as server:
        c = ss.Client(server)
        c.request("GET", "/api/corridas", headers={"X-Forwarded-For": "198.51.100.7"})
        expect("X-Forwarded-For of an untrusted peer is ignored",
               "198.51.100.7" in server.server_log(), False)


def lines_until(server, text, limit=20):
    """The server's next lines of output up to the first that holds `text` (at most `limit`)."""
    got = []
    while len(got) < limit:
        line = server.proc.stdout.readline()
        if not line:
            break
        got.append(line)
        if text in line:
            break
    return got


def addresses_with_accounts(tavir, work):
    accounts = "La base de datos tiene cuentas: ingrese en esa dirección con su cuenta y su contraseña"
    db = ss.make_demo(tavir, os.path.join(work, "a"))
    with ss.Server(tavir, db) as server:
        expect("a sign-in key while the database has no account", bool(server.key), True)
        made = subprocess.run([tavir, "usuarios", "agregar", "jefa", "--rol", "administrador",
                               "--db", db, "--nombre-completo", "Jimena Fajardo"],
                              input="Clave-De-Jefa-2027\n", capture_output=True, text=True,
                              env=ss.tavir_env())
        expect("an account added while the server runs", made.returncode, 0)
        server.proc.send_signal(signal.SIGUSR1)
        said = lines_until(server, "tiene cuentas")
        expect("SIGUSR1 with accounts: the plain address, no key",
               [line for line in said if "#clave=" in line or line.startswith("Nueva")], [])
        expect("... and how to sign in", any(accounts in line for line in said), True)
        expect("... the address to open", f"TAVIR en el navegador: {server.base}/\n" in said, True)
    with ss.Server(tavir, db) as server:
        said = lines_until(server, "Detener")
        expect("a start with accounts prints no key", server.key, None)
        expect("... but the page's address", server.url, f"{server.base}/")
        expect("... and how to sign in", any(accounts in line for line in said), True)
        expect("... and no key's lifetime", any("sirve para un ingreso" in line for line in said),
               False)
        server.proc.send_signal(signal.SIGUSR1)
        said = lines_until(server, "tiene cuentas")
        expect("SIGUSR1 after a start with accounts: no key",
               [line for line in said if "#clave=" in line], [])
        expect("... and how to sign in", any(accounts in line for line in said), True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    args = ap.parse_args()
    if shutil.which("openssl") is None:
        ss.skip_or_fail("openssl is missing (package openssl)")
    work = tempfile.mkdtemp(prefix="tt")
    try:
        db = ss.make_demo(args.tavir, os.path.join(work, "d"))
        cert, key = make_certificate(work)
        https(args.tavir, db, cert, key)
        remote(args.tavir, db, cert, key)
        addresses_with_accounts(args.tavir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.exit()


if __name__ == "__main__":
    main()
