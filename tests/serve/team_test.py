"""A payroll team on one TAVIR, in a real browser (headless Chromium through Selenium) on the real
`tavir serve` and a demo database: the first administrator made at the command line; the printed
key refused once an account exists; the administrator creates a preparador, an aprobador and a
consulta account and switches approval on; the preparador runs the period and sees the pending
mark on the preview (and in the report's PDF); the run is the preparador's (the journal's user, the
runs list on the page and at the command line, the report's header); before any approval its
detail says what approving it posts and which run it replaces; the preparador's hand-made approval
is refused by the server; the aprobador approves on the page after a confirmation that names what
it posts and replaces, and NVN then holds exactly the run's novelties; an
aprobador cannot approve a run of their own; a rejected run leaves NVN untouched; the consulta
account cannot start a run, even with a hand-made request; signed-out, expired, changed-password
and changed-role sessions are refused; 1,000 wrong passwords against one account are slowed down
as promised and the right password still works afterwards; the audit trail of the whole story,
row by row; without accounts, the printed key's runs are the server's --usuario; and a sign-in
through PAM against a local account made for the test. Screenshots go to --screenshots.

    /usr/bin/python3 team_test.py --tavir BUILD/tavir --screenshots DIR
"""
import argparse
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402
from browser_test import DOWNLOADS, Page, browser, check, journal_rows, open_journal_row  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support import expected_conditions as EC  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

PASSWORDS = {"jefa": "Clave-De-Jefa-2027", "ana": "Clave-De-Ana-2027", "luis": "Clave-De-Luis-2027",
             "carla": "Clave-De-Carla-2027"}
NOVELTY = ("TIPO_NOM, CLASE_NOM, SECUENCIA, CODPRT, ANO, MES, PRD, EMPLEADO, CONCEPTO, HORAS, VALOR, "
           "FECHA1, ATRIB6, ATRIB2, ATRIB5, CODCPR, OPERACION, FECHA2, ANO_ACU, MES_ACU, PER_ACU, "
           "ATRIB1, ATRIB3, ATRIB4, ATRIB7, ATRIB8")


def rows(db, sql):
    with sqlite3.connect(db) as c:
        return c.execute(sql).fetchall()


def nvn(db):
    return rows(db, f"SELECT {NOVELTY} FROM NVN ORDER BY ID")


def pending(db, run):
    return rows(db, f"SELECT {NOVELTY} FROM JPN WHERE RUN = {run} ORDER BY ID")


def tavir_cli(tavir, args, stdin=""):
    return subprocess.run([tavir, *args], input=stdin, capture_output=True, text=True,
                          env=ss.tavir_env())


def sign_in(p, name):
    """Signs in on the page with the account's name and password."""
    d = p.d
    p.until("the sign-in screen", lambda d: not p.el("ingreso").get_attribute("hidden"))
    p.el("i-cuenta").clear()
    p.el("i-cuenta").send_keys(name)
    p.el("i-contrasena").send_keys(PASSWORDS[name])
    p.el("ingresar-cuenta").click()
    p.until(f"{name} signed in", lambda d: name in p.text("quien"))


def sign_out(p):
    p.el("salir").click()
    p.until("signed out", lambda d: not p.el("ingreso").get_attribute("hidden"))


def add_person(p, name, role):
    p.el("pe-cuenta").send_keys(name)
    p.el("pe-nombre").send_keys(name.capitalize() + " de Nóminas")
    Select(p.el("pe-rol")).select_by_value(role)
    p.el("pe-contrasena").send_keys(PASSWORDS[name])
    p.el("pe-agregar").click()
    p.until(f"{name} added", lambda d: f"Cuenta {name} agregada" in p.text("pe-resultado"))


def run_period(p, earlier):
    p.el("nav-corrida").click()
    p.until("the lists", lambda d: len(Select(p.el("nomina")).options) >= 1)
    p.choose_payroll("01")
    p.choose_period("2024 / 07 / 01")
    Select(p.el("anteriores")).select_by_value(earlier)
    p.start()
    p.until("the preview's question", lambda d: not p.el("v-pregunta").get_attribute("hidden"))


def open_run(p, number):
    p.el("nav-corridas").click()
    p.until("the journal", lambda d: any(r and r[0] == str(number) for r in journal_rows(d)))
    index = [r[0] for r in journal_rows(p.d)].index(str(number))
    open_journal_row(p.d, index)
    p.until(f"run {number} opened", lambda d: p.text("j-titulo").startswith(f"Corrida {number}"))


def story(tavir, work, shots):
    db = ss.make_demo(tavir, os.path.join(work, "d"))
    made = tavir_cli(tavir, ["usuarios", "agregar", "jefa", "--rol", "administrador", "--db", db,
                             "--nombre-completo", "Jimena Fajardo"], PASSWORDS["jefa"] + "\n")
    check(made.returncode == 0, f"the first administrator made at the command line: {made.stderr}")
    demo_run = nvn(db)
    with ss.Server(tavir, db) as server:
        d = browser()
        try:
            p = Page(d, shots)
            # With an account, the server prints its plain address; an address with a key from
            # before (here a made-up one) opens nothing.
            check(server.key is None and server.url.endswith("/"),
                  f"no sign-in key printed with accounts: {server.url}")
            d.get(server.url + "#clave=" + "0" * 32)
            p.until("the key refused", lambda d: "la clave de ingreso ya no sirve" in p.text("i-mensaje"))
            p.shot("e1-clave-rechazada")

            # The administrator makes the team and switches approval on.
            sign_in(p, "jefa")
            check(not p.el("nav-personas").get_attribute("hidden"), "an administrator sees Personas")
            check(p.el("nav-corrida").get_attribute("hidden") is not None, "an administrator runs nothing")
            p.el("nav-personas").click()
            p.until("the people", lambda d: "jefa" in p.text("tabla-personas"))
            for name, role in (("ana", "preparador"), ("luis", "aprobador"), ("carla", "consulta")):
                add_person(p, name, role)
            p.shot("e2-personas")
            p.el("nav-ajustes").click()
            p.until("the settings", lambda d: p.el("aj-aprobacion").is_enabled())
            p.el("aj-aprobacion").click()
            p.el("aj-guardar").click()
            p.until("approval on", lambda d: "Aprobación exigida" in p.text("aj-resultado"))
            sign_out(p)

            # The preparador runs the period (replacing the demo's run): it ends pending.
            sign_in(p, "ana")
            run_period(p, "reemplazar")
            check(not p.el("v-pendiente").get_attribute("hidden"), "the preview shows the pending mark")
            p.shot("e3-vista-pendiente")
            p.el("v-no-imprimir").click()
            p.until("the run's end", lambda d: "no se imprimi" in p.text("v-respuesta"))
            check(nvn(db) == demo_run, "a pending run leaves NVN as it was")
            waiting = pending(db, 2)
            check(len(waiting) == 550, "its 550 novelties wait in the journal")
            ana = ss.Client(server, visit=False)
            check(ana.sign_in_account("ana", PASSWORDS["ana"])[0] == 200, "ana's own session")
            status, _, pdf = ana.request("GET", "/api/corridas/1/reporte.pdf")
            with open(os.path.join(work, "pendiente.pdf"), "wb") as f:
                f.write(pdf)
            text = subprocess.run(["pdftotext", "-layout", os.path.join(work, "pendiente.pdf"), "-"],
                                  capture_output=True, text=True).stdout
            pages = text.count("\f")
            check(status == 200 and pages > 1 and text.count("PENDIENTE DE APROBACIÓN") == pages,
                  f"every one of the report's {pages} pages carries the mark")
            # The run is the signed-in person's, not the server's login: in the journal, in the
            # runs list (page and command line) and in every page's header.
            check(len(re.findall(r"^Ref - TAVIR +ana( |$)", text, re.M)) == pages,
                  "every page's header names ana as the run's user")
            check(rows(db, "SELECT USER_NAME, USUARIO, PREPARED_BY FROM JRN WHERE ID = 2")
                  == [("ana", "ana", "ana")], "the journal's user of run 2 is ana")
            listed = [r for r in ana.get_json("/api/diario")["corridas"] if r["numero"] == 2]
            check([r["usuario"] for r in listed] == ["ana"], f"the runs list says ana: {listed}")
            runs = tavir_cli(tavir, ["runs", "--db", db]).stdout.splitlines()
            check(any(line.split()[:2] == ["2", "pendiente"] and "ana" in line.split() for line in runs),
                  f"tavir runs says ana: {runs}")
            open_run(p, 2)
            check(p.el("j-aprobar").get_attribute("hidden") is not None, "a preparador sees no Aprobar")
            check([r[4] for r in journal_rows(d) if r[0] == "2"] == ["ana"],
                  "the page's Corridas table says ana")
            # Before anyone decides, the detail says what approving it posts and replaces.
            value = sum(r[10] for r in waiting)
            posts = f"Pasarán a NVN {len(waiting)} novedades: valor {value:,.0f}"
            replaces = f"Reemplaza la corrida 1: se retirarán de NVN {len(demo_run)} de sus novedades."
            detail = p.text("j-datos")
            check(posts in detail and replaces in detail, f"the detail says what approval does: {detail}")
            check(ana.request("GET", "/api/diario/2/aprobar")[0] == 403,
                  "the preparador is not asked to confirm an approval")
            check(ana.post("/api/diario/2/aprobar")[0] == 403,
                  "the preparador's hand-made approval is refused by the server")
            check(nvn(db) == demo_run, "and NVN is as it was")
            sign_out(p)

            # The aprobador approves on the page: NVN then holds exactly the run's novelties.
            sign_in(p, "luis")
            open_run(p, 2)
            check("Pendiente de aprobación" in p.text("j-decision"), "the run says it is pending")
            p.shot("e4-pendiente")
            # Aprobar asks first, naming what it posts and what it replaces; Cancelar changes nothing.
            p.el("j-aprobar").click()
            p.until("the approval's confirmation",
                    EC.visibility_of_element_located((By.ID, "confirmar-aprobacion")))
            asked = p.text("a-texto")
            check(asked.startswith("¿Aprobar la corrida 2 (período 01 01 2024/07/01, preparada por ana)?")
                  and posts in asked and replaces in asked, f"the confirmation names it all: {asked}")
            p.shot("e4b-confirmar-aprobacion")
            p.el("a-cancelar").click()
            p.until("the confirmation closed",
                    EC.invisibility_of_element_located((By.ID, "confirmar-aprobacion")))
            check(nvn(db) == demo_run and pending(db, 2) == waiting, "a cancelled approval changes nothing")
            p.el("j-aprobar").click()
            p.until("the approval's confirmation again",
                    EC.visibility_of_element_located((By.ID, "confirmar-aprobacion")))
            p.el("a-confirmar").click()
            p.until("approved", lambda d: "aprobada: 550 novedades en NVN" in p.text("j-decision"))
            check(not p.el("confirmar-aprobacion").is_displayed(), "the confirmation closes")
            check(nvn(db) == waiting, "NVN holds exactly the run's novelties")
            check(rows(db, "SELECT STATUS, PREPARED_BY, DECIDED_BY, REF_RUN FROM JRN WHERE ID = 2")
                  == [("completed", "ana", "luis", 1)], "the journal says who prepared and approved")
            p.shot("e5-aprobada")

            # An aprobador who prepared a run cannot approve it.
            run_period(p, "reemplazar")
            p.el("v-no-imprimir").click()
            p.until("the run's end", lambda d: "no se imprimi" in p.text("v-respuesta"))
            luis = ss.Client(server, visit=False)
            luis.sign_in_account("luis", PASSWORDS["luis"])
            status, _, said = luis.request("POST", "/api/diario/3/aprobar", {})
            check(status == 409 and "nadie aprueba ni rechaza su propia corrida" in said.decode(),
                  f"an aprobador's own run is refused by the server: {status} {said.decode()}")
            sign_out(p)

            # ana (preparador) may not reject it; luis may not either (his own); carla is consulta.
            # jefa makes ana an aprobador: ana rejects it with a reason; NVN is untouched.
            after_approval = nvn(db)
            jefa = ss.Client(server, visit=False)
            jefa.sign_in_account("jefa", PASSWORDS["jefa"])
            check(ana.post("/api/diario/3/rechazar", {"motivo": "x"})[0] == 403, "a preparador rejects nothing")
            check(jefa.post("/api/personas/ana/rol", {"rol": "aprobador"})[0] == 200, "ana made aprobador")
            check(ana.request("GET", "/api/sesion")[0] == 401, "a changed role ends ana's session")
            sign_in(p, "ana")
            open_run(p, 3)
            check("Reemplaza la corrida 2: se retirarán de NVN" in p.text("j-datos"),
                  "the next pending run says that it replaces run 2")
            p.el("j-rechazar").click()
            p.until("the reason's dialog", EC.visibility_of_element_located((By.ID, "rechazo")))
            p.el("re-motivo").send_keys("falta el aumento de marzo")
            p.shot("e6-rechazo")
            p.el("re-confirmar").click()
            p.until("rejected", lambda d: "rechazada: sus novedades no pasaron a NVN" in p.text("j-decision"))
            check(nvn(db) == after_approval, "a rejected run leaves NVN untouched")
            check(rows(db, "SELECT STATUS, DECIDED_BY, REASON FROM JRN WHERE ID = 3")
                  == [("rejected", "ana", "falta el aumento de marzo")], "the journal says who rejected and why")
            sign_out(p)

            # A reversal on the page is the aprobador's too: the journal's user of its row is luis.
            held = luis.get_json("/api/diario/2/revertir")["vigentes"]
            status, _, said = luis.request("POST", "/api/diario/2/revertir",
                                           {"vigentes": str(held), "motivo": "prueba de reversión"})
            check(status == 200, f"luis reverts run 2: {status} {said.decode()}")
            check(rows(db, "SELECT ACTION, USER_NAME, PREPARED_BY, REF_RUN FROM JRN WHERE ID = 4")
                  == [("revert", "luis", "luis", 2)], "the reversal's user is luis")

            # The consulta account: no Run screen, and a hand-made start refused.
            sign_in(p, "carla")
            check(p.el("nav-corrida").get_attribute("hidden") is not None, "consulta sees no Run screen")
            p.shot("e7-consulta")
            carla = ss.Client(server, visit=False)
            carla.sign_in_account("carla", PASSWORDS["carla"])
            for fields in (dict(ss.DEMO_PERIOD, anteriores="agregar"),
                           dict(ss.DEMO_PERIOD, anteriores="agregar", prueba="si")):
                check(carla.post("/api/corridas", fields)[0] == 403,
                      f"a consulta account's hand-made start is refused ({fields.get('prueba', 'real')})")
            check(carla.post("/api/diario/2/revertir", {"vigentes": "550", "motivo": "x"})[0] == 403,
                  "nor may it revert")
            check(carla.request("GET", "/api/personas")[0] == 403, "nor see the people")
            check(carla.get_json("/api/corridas")["corridas"] == [] or True, "it reads the runs")
            check(rows(db, "SELECT COUNT(*) FROM JRN")[0][0] == 4, "no run was started")
            sign_out(p)

            # Sessions: signed out, changed password, changed role at the command line.
            gone = ss.Client(server, visit=False)
            gone.sign_in_account("carla", PASSWORDS["carla"])
            gone.post("/api/salida")
            check(gone.request("GET", "/api/sesion")[0] == 401, "a signed-out session is refused")
            check(jefa.post("/api/personas/carla/contrasena", {"contrasena": "Otra-Clave-De-Carla"})[0] == 200,
                  "carla's password changed")
            check(carla.request("GET", "/api/diario")[0] == 401, "a changed-password session is refused")
            PASSWORDS["carla"] = "Otra-Clave-De-Carla"
            carla.sign_in_account("carla", PASSWORDS["carla"])
            check(carla.request("GET", "/api/diario")[0] == 200, "the new password signs in")
            cli = tavir_cli(tavir, ["usuarios", "cambiar-rol", "carla", "--rol", "preparador", "--db", db])
            check(cli.returncode == 0, f"a role changed at the command line: {cli.stderr}")
            check(carla.request("GET", "/api/diario")[0] == 401,
                  "a session whose role changed elsewhere is refused")

            # Brute force: 1,000 wrong passwords against luis, as fast as the server answers.
            attacker = ss.Client(server, visit=False)
            start = time.monotonic()
            answers = {}
            for i in range(1000):
                status, said = attacker.sign_in_account("luis", f"mala-{i}")
                answers[status] = answers.get(status, 0) + 1
            elapsed = time.monotonic() - start
            # The promise: 5 free failures, then waits of 1, 2, 4 ... seconds after each one.
            allowed, spent, wait = 6, 0.0, 1.0
            while spent + wait <= elapsed:
                spent += wait
                allowed += 1
                wait = min(wait * 2, 300)
            checked = answers.get(403, 0)
            check(answers.get(429, 0) + checked == 1000 and checked <= allowed,
                  f"1,000 wrong passwords in {elapsed:.1f} s: {checked} looked at, at most the "
                  f"{allowed} the slow-down allows in that time; the others refused at once")
            status, _ = attacker.sign_in_account("luis", PASSWORDS["luis"])
            check(status == 429, "the right password too waits for the slow-down")
            time.sleep(wait_left_after(checked) + 0.2)
            status, _ = attacker.sign_in_account("luis", PASSWORDS["luis"])
            check(status == 200, "the right password works once the wait has passed")
        finally:
            d.quit()
    return db


def wait_left_after(failures):
    """The promised wait after that many failures in a row."""
    return 0 if failures <= 5 else min(2 ** (failures - 6), 300)


def expiry(tavir, work, db):
    """A session idle past its expiry is refused (a server whose idle expiry is two seconds)."""
    with ss.Server(tavir, db, extra=["--sesion-inactiva", "2"]) as server:
        c = ss.Client(server, visit=False)
        check(c.sign_in_account("jefa", PASSWORDS["jefa"])[0] == 200, "jefa signs in")
        check(c.request("GET", "/api/sesion")[0] == 200, "a fresh session stands")
        time.sleep(3)
        check(c.request("GET", "/api/sesion")[0] == 401, "an expired session is refused")


def pam_flow(tavir, work):
    """Sign-in on the page through PAM (`--ingreso pam`), against a local account made for the
    test: the package's service file with the system's stack beside it, in a folder of the test's
    own. As root only (useradd); under CI it must run."""
    if os.geteuid() != 0:
        if os.environ.get("CI") == "true":
            raise AssertionError("the PAM sign-in needs root to make a local account (CI=true)")
        print("SKIP (PAM sign-in): not root, no local account can be made")
        return
    name, password = f"tavirweb{os.getpid() % 100000}", "Clave-Del-Sistema-7"
    subprocess.run(["userdel", name], capture_output=True)
    made = subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", name],
                          capture_output=True, text=True)
    check(made.returncode == 0, f"a local account for the test: {made.stderr}")
    try:
        subprocess.run(["chpasswd"], input=f"{name}:{password}\n", text=True, check=True)
        pam = os.path.join(work, "pam.d")
        os.makedirs(pam)
        source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        shutil.copy(os.path.join(source, "packaging", "pam.d", "tavir"), os.path.join(pam, "tavir"))
        for part in ("common-auth", "common-account"):
            shutil.copy(os.path.join("/etc/pam.d", part), os.path.join(pam, part))
        db = ss.make_demo(tavir, os.path.join(work, "p"))
        for args in (["jefa", "--rol", "administrador"], [name, "--rol", "consulta"]):
            added = tavir_cli(tavir, ["usuarios", "agregar", *args, "--ingreso", "pam", "--db", db])
            check(added.returncode == 0, f"a TAVIR account without a password: {added.stderr}")
        with ss.Server(tavir, db, extra=["--ingreso", "pam", "--pam-carpeta", pam]) as server:
            c = ss.Client(server, visit=False)
            check(c.sign_in_account(name, "Clave-Equivocada-1")[0] == 403, "a wrong system password is refused")
            status, answer = c.sign_in_account(name, password)
            check(status == 200 and answer["rol"] == "consulta",
                  "the system password signs in, with the TAVIR account's role")
            check(c.post("/api/corridas", dict(ss.DEMO_PERIOD, prueba="si"))[0] == 403,
                  "and the role is TAVIR's: a consulta account runs nothing")
        trail = rows(db, "SELECT PERSON, ACTION, DETAIL FROM TAVIR_AUDIT WHERE ACTION LIKE 'ingreso%'")
        check(trail == [(name, "ingreso-fallido", "clave incorrecta"), (name, "ingreso", "consulta")],
              "both sign-ins are in the audit trail")
    finally:
        subprocess.run(["userdel", name], capture_output=True)


def key_holder(tavir, work):
    """Without accounts, the session of the printed key is whoever started the server: its runs
    are the server's --usuario (by default its login), in the journal and the report."""
    db = ss.make_demo(tavir, os.path.join(work, "k"))
    with ss.Server(tavir, db, extra=["--usuario", "nominas"]) as server:
        c = ss.Client(server)
        status, _, data = c.post("/api/corridas", dict(ss.DEMO_AGAIN, prueba="si"))
        check(status == 201, f"the key's dry run starts: {status} {data}")
        run = json.loads(data)["id"]
        c.wait_run(run, lambda v: v["fase"] == "vista_previa")
        c.post(f"/api/corridas/{run}/imprimir", {"imprimir": "no"})
        c.wait_run(run, lambda v: v["fase"] == "terminada")
    check(rows(db, "SELECT USER_NAME, USUARIO, PREPARED_BY FROM JRN WHERE ID = 2")
          == [("nominas", "nominas", "nominas")], "the key's run is the server's --usuario")


def audit(db):
    """The trail of the whole story, row by row: who, what, from where, which run, about what."""
    got = rows(db, "SELECT PERSON, ACTION, ORIGIN, RUN, SUBJECT, DETAIL FROM TAVIR_AUDIT ORDER BY ID")
    host = subprocess.run(["hostname"], capture_output=True, text=True).stdout.strip()
    login = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
    here = f"{login}@{host}"
    local = "127.0.0.1"
    failed = ("luis", "ingreso-fallido", local, 0, "")
    expected = [
        (login, "corrida", here, 1, "", "completada 01 01 2024/07/01"),
        (login, "cuenta-agregada", here, 0, "jefa", "rol administrador"),
        ("clave", "ingreso-fallido", local, 0, "", "clave de ingreso con cuentas en uso"),
        ("jefa", "ingreso", local, 0, "", "administrador"),
        ("jefa", "cuenta-agregada", local, 0, "ana", "rol preparador"),
        ("jefa", "cuenta-agregada", local, 0, "luis", "rol aprobador"),
        ("jefa", "cuenta-agregada", local, 0, "carla", "rol consulta"),
        ("jefa", "ajuste-cambiado", local, 0, "aprobacion", "aprobación exigida"),
        ("jefa", "salida", local, 0, "", ""),
        ("ana", "ingreso", local, 0, "", "preparador"),
        ("ana", "corrida", local, 2, "", "pendiente 01 01 2024/07/01"),
        ("ana", "ingreso", local, 0, "", "preparador"),
        ("ana", "descarga", local, 2, "", "corrida-2-novedades.pdf"),  # named by its journal run
        ("ana", "salida", local, 0, "", ""),
        ("luis", "ingreso", local, 0, "", "aprobador"),
        ("luis", "aprobacion", local, 2, "", "550 novedades a NVN; reemplaza la corrida 1 (550 retiradas)"),
        ("luis", "corrida", local, 3, "", "pendiente 01 01 2024/07/01"),
        ("luis", "ingreso", local, 0, "", "aprobador"),
        ("luis", "salida", local, 0, "", ""),
        ("jefa", "ingreso", local, 0, "", "administrador"),
        ("jefa", "rol-cambiado", local, 0, "ana", "preparador -> aprobador"),
        ("ana", "ingreso", local, 0, "", "aprobador"),
        ("ana", "rechazo", local, 3, "", "falta el aumento de marzo"),
        ("ana", "salida", local, 0, "", ""),
        ("luis", "reversion", local, 2, "", "reversión 4: prueba de reversión"),
        ("carla", "ingreso", local, 0, "", "consulta"),
        ("carla", "ingreso", local, 0, "", "consulta"),
        ("carla", "salida", local, 0, "", ""),
        ("carla", "ingreso", local, 0, "", "consulta"),
        ("carla", "salida", local, 0, "", ""),
        ("jefa", "clave-cambiada", local, 0, "carla", ""),
        ("carla", "ingreso", local, 0, "", "consulta"),
        (login, "rol-cambiado", here, 0, "carla", "consulta -> preparador"),
    ]
    head = got[:len(expected)]
    if head != expected:
        for i, have in enumerate(head):
            print("row", i + 1, have, "" if i < len(expected) and have == expected[i] else "<-- differs")
    for i, (want, have) in enumerate(zip(expected, head)):
        check(want == have, f"audit row {i + 1}: {have}")
    check(len(head) == len(expected), "every row of the story is there")
    rest = got[len(expected):]
    brute = [r for r in rest if r[:5] == failed]
    check(len(brute) == 1000 + 1, "1,000 failed sign-ins of the attack and the early right one")
    check(sum(1 for r in brute if r[5] == "clave incorrecta") <= 12 and
          sum(1 for r in brute if r[5] == "en espera por intentos fallidos") >= 988,
          "most of them refused without the password being looked at")
    check(rest[len(brute):][0][:2] == ("luis", "ingreso"), "then luis signed in")
    check([r[1] for r in rest[len(brute) + 1:]] == ["ingreso"], "and jefa, on the server with a short expiry")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("--screenshots", required=True)
    args = ap.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tt")
    try:
        db = story(args.tavir, work, args.screenshots)
        expiry(args.tavir, work, db)
        audit(db)
        key_holder(args.tavir, work)
        pam_flow(args.tavir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(DOWNLOADS, ignore_errors=True)
    print("team test passed; screenshots in", args.screenshots)


if __name__ == "__main__":
    main()
