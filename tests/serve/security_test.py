"""The web server refuses what it must and changes nothing: no session, a wrong or spent
sign-in key, a wrong Host header or two of them, a request without the session's secret or with
another, a path or SQL text in every parameter, a run or page that does not exist; a listen
address off the loopback without --allow-remote; and its log holds no payroll data.

    /usr/bin/python3 security_test.py --tavir BUILD/tavir
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
from urllib.parse import quote

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

HOSTILE = ["../../../../etc/passwd", "/etc/passwd", "01' OR '1'='1", "01'; DROP TABLE NVN; --",
           "x\" onmouseover=\"alert(1)", "01\x00", "%2e%2e%2f"]
START_FIELDS = ["tipo", "clase", "ano", "mes", "prd", "destino", "impresora", "copias",
                "horizontal", "letra", "tamano", "prueba"]

checks = ss.Checks()
failures = checks.failures
expect = checks.expect


def raw_status(server, text):
    """The status of a request sent as it is written."""
    with socket.create_connection((server.host, server.port), timeout=30) as s:
        s.sendall(text.encode())
        line = s.makefile("rb").readline().decode()
    return int(line.split()[1]) if line.startswith("HTTP/") else line


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="ts")
    try:
        db = ss.make_demo(args.tavir, os.path.join(work, "d"))
        before, tables = ss.nvn_rows(db), ss.table_count(db)
        with ss.Server(args.tavir, db) as server:
            anon = ss.Client(server, visit=False)
            for path in ["/api/catalogo", "/api/corridas", "/api/sesion", "/api/diario",
                         "/api/corridas/1/reporte.pdf", "/api/corridas/1/eventos"]:
                expect(f"GET {path} without a session", anon.request("GET", path)[0], 401)
            for path in ["/", "/app.js", "/app.css", "/diario.js"]:
                status, headers, body = anon.request("GET", path)
                expect(f"the page's own file {path} without a session", status, 200)
                expect(f"... sets no cookie", any(k.lower() == "set-cookie" for k, _ in headers), False)
            expect("a sign-in with a wrong key",
                   anon.post("/api/ingreso", {"clave": "0" * len(server.key)})[0], 403)
            expect("a sign-in without a key", anon.post("/api/ingreso", {})[0], 403)
            expect("a sign-in with the key twice in one request",
                   anon.request("POST", "/api/ingreso", f"clave={server.key}&clave={server.key}")[0], 403)
            expect("a start without a session", anon.post("/api/corridas", ss.DEMO_PERIOD, False)[0], 401)

            c = ss.Client(server)
            status, headers, _ = c.request("POST", "/api/ingreso", {"clave": server.key})
            expect("the printed key a second time", status, 403)
            expect("a sign-in sets no cookie", any(k.lower() == "set-cookie" for k, _ in headers), False)
            expect("the session's person", c.get_json("/api/sesion")["persona"], "clave")
            for host in ["evil.example", f"evil.example:{server.port}", f"127.0.0.1:{server.port + 1}", ""]:
                expect(f"Host {host!r}", c.request("GET", "/api/catalogo", host=host or " ")[0], 421)
            expect("a POST on another Host with the session",
                   c.request("POST", "/api/corridas", ss.DEMO_PERIOD, host="rebound.example")[0], 421)
            expect("two Host headers", raw_status(server, f"GET /api/catalogo HTTP/1.1\r\n"
                   f"Host: 127.0.0.1:{server.port}\r\nHost: evil.example\r\n"
                   f"{ss.SESSION_HEADER}: {c.session}\r\n\r\n"), 400)
            expect("two Host headers, the admitted one second", raw_status(server,
                   f"GET /api/catalogo HTTP/1.1\r\nHost: evil.example\r\n"
                   f"Host: 127.0.0.1:{server.port}\r\n{ss.SESSION_HEADER}: {c.session}\r\n\r\n"), 400)
            posts = [("/api/corridas", ss.DEMO_PERIOD), ("/api/corridas/1/cancelar", {}),
                     ("/api/diario/1/revertir", {"vigentes": "550"}),
                     ("/api/diario/1/reimprimir", {"destino": "pantalla"}),
                     ("/api/corridas/1/aceptar", {"mensaje": "1"}),
                     ("/api/corridas/1/imprimir", {"imprimir": "si"})]
            number = c.session.split(".")[0]
            for path, fields in posts:
                expect(f"POST {path} without the session", c.post(path, fields, session=False)[0], 401)
                expect(f"POST {path} with another secret",
                       c.request("POST", path, fields, {ss.SESSION_HEADER: number + "." + "0" * 64})[0], 401)
                expect(f"POST {path} with the key as a cookie",
                       c.request("POST", path, fields, {"Cookie": "tavir_clave=" + server.key},
                                 session=False)[0], 401)
            for method in ("PUT", "DELETE", "PATCH"):
                expect(f"{method} /api/corridas", c.request(method, "/api/corridas", {})[0], 405)
            for text in HOSTILE + [number, number + ".", "." + c.session.split(".")[1]]:
                expect(f"the session header {text!r}",
                       c.request("GET", "/api/catalogo", headers={ss.SESSION_HEADER: quote(text)})[0], 401)
            expect("a start as GET", c.request("GET", "/api/corridas?" + "tipo=01")[0], 200)  # the list
            for field in START_FIELDS:
                for text in HOSTILE:
                    fields = dict(ss.DEMO_PERIOD, destino="pantalla", prueba="si")
                    fields[field] = text
                    if field == "impresora":
                        fields["destino"] = "impresora"
                    status = c.post("/api/corridas", fields)[0]
                    if status != 400:
                        failures.append(f"{field}={text!r}: status {status}, wanted 400")
            print("ok: path and SQL texts in every start field refused")
            expect("an unknown field", c.post("/api/corridas", dict(ss.DEMO_PERIOD, otro="x"))[0], 400)
            expect("a field given twice",
                   c.request("POST", "/api/corridas",
                             "tipo=01&tipo=XX&clase=01&ano=2024&mes=07&prd=01&prueba=si")[0], 400)
            expect("no run was started", c.get_json("/api/corridas")["corridas"], [])
            # The journal's routes: hostile filters, orders, codes and confirmations refused; a
            # revert that does not name what goes back refused.
            for text in HOSTILE + ["x" * 21]:
                q = quote(text, safe="")
                for path in (f"/api/diario/1/lineas?empleado={q}", f"/api/diario/1/lineas?concepto={q}",
                             f"/api/diario/1/lineas?orden={q}", f"/api/diario/1/lineas?desde={q}",
                             f"/api/diario/1/explicacion?empleado={q}&concepto=R101",
                             f"/api/diario/1/explicacion?empleado=100001&concepto={q}"):
                    s = c.request("GET", path)[0]
                    if s not in (400, 404):
                        failures.append(f"GET {path}: {s}")
                for fields in ({"vigentes": text}, {"vigentes": "550", "otro": text},
                               {"destino": text}, {"copias": text}):
                    path = "/api/diario/1/" + ("revertir" if "vigentes" in fields else "reimprimir")
                    s = c.post(path, fields)[0]
                    if s != 400:
                        failures.append(f"POST {path} {fields}: {s}")
                for path in (f"/api/diario/1/lineas?vista={q}", f"/api/diario/1/diferencias/ahora?otra-vez={q}",
                             f"/api/diario/1/lineas?vista=concepto&orden={q}"):
                    s = c.request("GET", path)[0]
                    if s != 400:
                        failures.append(f"GET {path}: {s}")
                # A search is matched in memory against the run's own lines: any printable text
                # finds what holds it (here nothing), and the database stays as it was.
                s, _, body = c.request("GET", f"/api/diario/1/lineas?buscar={q}")
                if text.isprintable() and len(text.encode()) <= 60:
                    if s != 200 or json.loads(body)["filtradas"] != 0:
                        failures.append(f"a search for {text!r}: {s} {body[:80]!r}")
                elif s != 400:
                    failures.append(f"a search for {text!r}: {s}, wanted 400")
            print("ok: hostile values in every journal parameter refused")
            expect("an explanation of a line the run does not have",
                   c.request("GET", "/api/diario/1/explicacion?empleado=999999&concepto=R101")[0], 404)
            expect("a revert that names other novelties than those held",
                   c.post("/api/diario/1/revertir", {"vigentes": "1", "motivo": "prueba"})[0], 409)
            expect("a revert without a reason",
                   c.post("/api/diario/1/revertir", {"vigentes": "550"})[0], 400)
            for path in ["/api/diario/999", "/api/diario/1%20OR%201=1", "/api/diario/..%2F1",
                         "/api/diario/1/diferencias/999"]:
                expect(f"GET {path}", c.request("GET", path)[0], 404)
            for text in HOSTILE:
                for path in ("/api/corridas/{}/cancelar", "/api/corridas/{}/aceptar",
                             "/api/corridas/{}/imprimir"):
                    s = c.post(path.format(quote(text, safe="")), {"mensaje": "1", "imprimir": "no"})[0]
                    if s != 404:
                        failures.append(f"{path} with run {text!r}: {s}")
            print("ok: path and SQL texts as the run of every answer refused")
            for path in ["/api/corridas/1", "/api/corridas/1/eventos", "/api/corridas/1/reporte.pdf",
                         "/api/corridas/..%2F..%2Fetc%2Fpasswd", "/api/corridas/1/paginas/..%2F1.png",
                         "/api/corridas/1%20OR%201=1", "/etc/passwd", "/../../etc/passwd"]:
                expect(f"GET {path}", c.request("GET", path)[0], 404)

            # A real dry run, then hostile values where it takes numbers and answers.
            status, _, data = c.post("/api/corridas", dict(ss.DEMO_PERIOD, prueba="si"))
            expect("a sound dry run starts", status, 201)
            run = __import__("json").loads(data)["id"]
            c.wait_run(run, lambda v: v["fase"] == "vista_previa")
            for text in HOSTILE + ["0", "-1", "99999999999"]:
                s = c.request("GET", f"/api/corridas/{run}/paginas/1.png?escala={quote(text)}")[0]
                if s != 400:
                    failures.append(f"escala={text!r}: {s}")
                s = c.post(f"/api/corridas/{run}/imprimir", {"imprimir": text})[0]
                if s != 400:
                    failures.append(f"imprimir={text!r}: {s}")
                s = c.post(f"/api/corridas/{run}/aceptar", {"mensaje": text})[0]
                if s not in (400, 409):
                    failures.append(f"mensaje={text!r}: {s}")
            print("ok: hostile zoom, print answer and message numbers refused")
            expect("a page past the end", c.request("GET", f"/api/corridas/{run}/paginas/999.png")[0], 404)
            expect("page 1 drawn", c.request("GET", f"/api/corridas/{run}/paginas/1.png")[0], 200)
            expect("the print answer without the session",
                   c.post(f"/api/corridas/{run}/imprimir", {"imprimir": "si"}, session=False)[0], 401)
            expect("the print answer", c.post(f"/api/corridas/{run}/imprimir", {"imprimir": "no"})[0], 200)
            c.wait_run(run, lambda v: v["fase"] == "terminada")
            expect("sign-out", c.post("/api/salida")[0], 200)
            expect("the session ends with the sign-out", c.request("GET", "/api/catalogo")[0], 401)
            log = server.server_log()
        expect("nothing changed in NVN", ss.nvn_rows(db) == before, True)
        expect("no table went", ss.table_count(db), tables)
        import sqlite3
        names = [r[0].strip() for r in sqlite3.connect(db).execute("SELECT APELLIDO FROM EMP")]
        expect("no payroll data in the server's log", any(n and n in log for n in names), False)
        expect("the key is not in the log", server.key in log, False)
        expect("the session's secret is not in the log", c.session.split(".")[1] in log, False)

        r = subprocess.run([args.tavir, "serve", "--db", db, "--listen", "0.0.0.0:0"],
                           capture_output=True, text=True, timeout=30, env=ss.tavir_env())
        expect("--listen 0.0.0.0 without --allow-remote", r.returncode, 1)
        expect("... says why", "agregue --remoto (también --allow-remote)" in r.stderr, True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.exit()


if __name__ == "__main__":
    main()
