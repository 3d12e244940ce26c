"""The clerk's page end to end in a real browser (headless Chromium through Selenium) on the real
`tavir serve` and a demo database: the Run screen's lists, a setup check that fails answered in
its dialog, a run chosen and started with the keyboard alone and watched to 100 %, the preview paged
by keyboard and buttons, the print question answered Print and the job on the private print
server (scripts/test starts it) holding the report's pages, the runs list, every screen at 1280x800 and at tablet
width without sideways scrolling, a cancelled run that writes nothing, and the page and the command
line sharing one payroll file that stays sound. Screenshots of each
screen go to the folder given with --screenshots.

    /usr/bin/python3 browser_test.py --tavir BUILD/tavir --screenshots DIR
"""
import argparse
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support import expected_conditions as EC
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    ss.skip_or_fail("python3-selenium is not installed")


DOWNLOADS = tempfile.mkdtemp(prefix="tbd")


def browser():
    for need in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.path.exists(need):
            ss.skip_or_fail(f"{need} is missing (packages chromium, chromium-driver)")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
              "--window-size=1280,800", "--lang=es"):
        options.add_argument(a)
    options.add_experimental_option("prefs", {"download.default_directory": DOWNLOADS,
                                              "download.prompt_for_download": False})
    try:
        d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    except Exception as e:  # the browser did not start
        ss.skip_or_fail(f"headless Chromium did not start: {e}")
    viewport(d, 1280, 800)
    return d


def viewport(d, width, height):
    """The page's own area, exactly (the window's size would include the browser's frame)."""
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


class Page:
    def __init__(self, driver, shots):
        self.d = driver
        self.shots = shots
        self.wait = WebDriverWait(driver, 120)

    def el(self, id_):
        return self.d.find_element(By.ID, id_)

    def text(self, id_):
        return self.el(id_).text

    def until(self, what, condition):
        try:
            return self.wait.until(condition)
        except Exception:
            self.shot("fallo-" + what)
            raise AssertionError(f"the page did not get to: {what}")

    def until_text(self, id_, expected):
        self.until(f"{id_} = {expected}", lambda d: self.text(id_) == expected)

    def shot(self, name):
        path = os.path.join(self.shots, name + ".png")
        self.d.save_screenshot(path)
        return path

    def fits(self, what):
        """The screen needs no sideways scrolling (the preview's own sheet may scroll inside)."""
        wide = self.d.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        check(wide <= 0, f"{what} fits the width ({wide} px over)")

    def active(self):
        return self.d.switch_to.active_element

    def key(self, *keys):
        self.active().send_keys(*keys)

    def tab_to(self, id_, limit=25):
        """Tab until the element has the focus; false when it never gets it."""
        for _ in range(limit):
            self.key(Keys.TAB)
            if self.active().get_attribute("id") == id_:
                return True
        return False

    def select_by_keys(self, id_, text, limit=40):
        """Arrow keys on the focused list until the option shown is `text`."""
        select = Select(self.el(id_))
        self.key(Keys.HOME)
        for _ in range(limit):
            if select.first_selected_option.text.startswith(text):
                return
            self.key(Keys.ARROW_DOWN)
        raise AssertionError(f"{text} is not reached with the keys in {id_}")

    def choose_payroll(self, tipo):
        select = Select(self.el("nomina"))
        for o in select.options:
            if o.text.startswith(tipo + " / "):
                select.select_by_visible_text(o.text)
                return
        raise AssertionError(f"payroll {tipo} is not in the list")

    def choose_period(self, text):
        Select(self.el("periodo")).select_by_visible_text(text)

    def start(self):
        """Starts the run; it shows its progress, or, when it ends before the page looks, the
        preview it went on to."""
        self.el("iniciar").click()
        self.until("the progress screen", lambda d: not self.el("progreso").get_attribute("hidden")
                   or not self.el("vista").get_attribute("hidden"))


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print(f"ok: {what}")


def main_flow(tavir, work, shots):
    db = ss.make_demo(tavir, os.path.join(work, "d"))
    ss.add_payroll_without_concepts(db)
    before = ss.nvn_rows(db)
    printer = ss.PrivatePrinter(os.path.join(work, "impresora"))
    if not printer.available:
        if os.environ.get("CI") == "true":
            raise AssertionError("the private print server is missing (CI=true)")
        print("SKIP (printing only): no private print server; run the tests through scripts/test")
    try:
        with ss.Server(tavir, db) as server:
            main_screens(db, before, server, printer, shots)
    finally:
        printer.remove()


def main_screens(db, before, server, printer, shots):
    d = browser()
    try:
        p = Page(d, shots)
        d.get(server.url)
        p.until("the lists", lambda d: len(Select(p.el("nomina")).options) >= 2)
        check("clave" not in d.current_url, "the key leaves the address bar after the visit")
        p.choose_payroll("01")
        p.choose_period("2024 / 07 / 01")
        check(p.text("fechas") == "01.07.2024 a 31.07.2024", "the period's dates from CPR")
        check("RETRO" in p.text("modo"), "the concept mode as PRT holds it")
        p.shot("1-corrida")

        # A setup check that fails: its message box is a dialog the run waits for.
        p.choose_payroll("XX")
        p.start()
        p.until("the message dialog", EC.visibility_of_element_located((By.ID, "dialogo")))
        caption, text = p.text("d-titulo"), p.text("d-texto")
        check(text in ("Tipo de Nomina no Definido", "Debe Definir Agrupacion o Concepto"),
              f"the setup check's message in a dialog: {caption}: {text}")
        time.sleep(0.5)
        check(p.text("p-estado").startswith("Esperando"), "the run waits for the answer")
        p.shot("2-mensaje")
        p.el("d-aceptar").send_keys(Keys.ENTER)
        p.until_text("p-estado", "Cancelada")
        check(ss.nvn_rows(db) == before, "the refused run wrote nothing")

        # The demo's period again: the demo's own run holds its novelties, so the run stops
        # before its first employee with a message naming that run.
        p.el("nav-corrida").click()
        p.choose_payroll("01")
        p.choose_period("2024 / 07 / 01")
        p.start()
        p.until("the earlier run's dialog", EC.visibility_of_element_located((By.ID, "dialogo")))
        check(p.text("d-titulo") == "Corrida anterior" and "La corrida 1 " in p.text("d-texto"),
              f"the dialog names the earlier run: {p.text('d-texto')}")
        p.el("d-aceptar").send_keys(Keys.ENTER)
        p.until_text("p-estado", "Cancelada")
        check(ss.nvn_rows(db) == before, "the run held back wrote nothing")

        # The demo's period, chosen and started with the keyboard alone, adding its novelties
        # again; the report to this test's printer on the private print server.
        p.el("nav-corrida").send_keys(Keys.ENTER)
        check(p.active().get_attribute("id") == "t-corrida", "the keyboard lands on the screen")
        check(p.tab_to("nomina"), "Tab reaches the payroll list")
        p.select_by_keys("nomina", "01 / 01")
        check(p.tab_to("periodo"), "Tab reaches the period list")
        p.select_by_keys("periodo", "2024 / 07 / 01")
        check(p.text("fechas") == "01.07.2024 a 31.07.2024", "the keys' choice shows its dates")
        check(p.tab_to("anteriores"), "Tab reaches the choice for an earlier run's novelties")
        p.select_by_keys("anteriores", "Generarlas de nuevo")
        if printer.available:
            check(p.tab_to("destino"), "Tab reaches the device list")
            p.select_by_keys("destino", "Impresora")
            check(p.tab_to("impresora"), "Tab reaches the printer list")
            p.select_by_keys("impresora", printer.name)
        check(p.tab_to("iniciar"), "Tab reaches the start button")
        p.key(Keys.ENTER)
        p.until("the preview's print question",
                lambda d: not p.el("v-pregunta").get_attribute("hidden"))
        p.el("nav-progreso").click()
        check(p.text("p-porcentaje") == "100 %", "the progress reaches 100 %")
        check(" de 60" in p.text("p-hechos"), f"employees done of the total: {p.text('p-hechos')}")
        check(p.text("p-empleado") not in ("", "-"), "the employee in hand is shown")
        p.shot("3-progreso")
        p.el("nav-vista").click()
        pages = int(p.text("v-total"))
        check(pages > 3, f"every page of the report is offered ({pages})")
        img = p.el("v-imagen")
        loaded = lambda d: d.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 0", img)
        p.until("page 1 drawn", loaded)
        p.shot("4-vista-previa")
        p.el("v-hoja").send_keys(Keys.ARROW_RIGHT)
        p.until("page 2", lambda d: p.el("v-pagina").get_attribute("value") == "2")
        p.el("v-hoja").send_keys(Keys.END)
        p.until("the last page", lambda d: p.el("v-pagina").get_attribute("value") == str(pages))
        p.until("the last page drawn", lambda d: (img.get_attribute("data-pagina") or "").endswith(
            f"/paginas/{pages}.png?escala=100") and loaded(d))
        check(img.get_attribute("src").startswith("blob:"),
              "the page image comes through the session's fetch, as a blob: URL")
        p.el("v-anterior").click()
        p.until("one page back", lambda d: p.el("v-pagina").get_attribute("value") == str(pages - 1))
        width = d.execute_script("return arguments[0].naturalWidth", img)
        Select(p.el("v-zoom")).select_by_value("150")
        p.until("zoom 150 %", lambda d: loaded(d) and
                d.execute_script("return arguments[0].naturalWidth", img) > width)
        p.shot("5-vista-previa-zoom")
        check(ss.nvn_rows(db)[: len(before)] == before, "earlier novelties untouched")
        downloads(p, pages)
        if printer.available:
            p.el("v-imprimir").send_keys(Keys.ENTER)
            p.until("the run's end", lambda d: "imprimir el reporte" in p.text("v-respuesta"))
            said = lambda: p.el("p-salida").get_attribute("textContent")
            p.until("the run's end", lambda d: p.el("p-estado").get_attribute("textContent")
                    not in ("", "-") and "Vista previa" not in p.el("p-estado").get_attribute("textContent"))
            check(printer.name in said(), f"the spooler's job is said: {said()!r} "
                  f"{p.el('p-mensajes').get_attribute('textContent')!r}")
            printed = printer.pages()
            check(printed == pages, f"the job's PDF has the report's {pages} pages ({printed})")
        else:
            p.el("v-no-imprimir").click()
            p.until("the run's end", lambda d: "no se imprimi" in p.text("v-respuesta"))
        p.el("nav-progreso").click()
        p.until_text("p-estado", "Completada")
        summary = p.text("p-cierre")
        check("Novedades escritas: 550 " in summary, f"closing summary {summary}")
        read, processed = re.search(r"Empleados: (\d+) leídos, (\d+) procesados", summary).groups()
        after = ss.nvn_rows(db)
        check(len(after) == len(before) + 550, "the run added its 550 novelties")

        after_run = ss.nvn_rows(db)
        journal_screens(d, p, db, before, after_run, pages, f"{processed} de {read}")

        for screen in ("corrida", "progreso", "vista", "corridas"):
            p.el("nav-" + screen).click()
            p.fits(f"{screen} at 1280x800")
        viewport(d, 768, 1024)
        p.el("nav-corrida").click()
        p.fits("the Run screen at tablet width")
        p.shot("7-corrida-tableta")
        p.el("nav-vista").click()
        p.fits("the preview at tablet width")
        p.shot("8-vista-previa-tableta")
        p.el("nav-corridas").click()
        p.fits("the runs list at tablet width")
        p.shot("8b-corridas-tableta")
        p.el("nav-progreso").click()
        p.fits("the progress at tablet width")
    finally:
        d.quit()
    log = server.server_log()
    names = [r[0] for r in __import__("sqlite3").connect(db).execute("SELECT APELLIDO FROM EMP")]
    check(not any(n.strip() and n.strip() in log for n in names), "no payroll data in the server's log")


def downloads(p, pages):
    """The report and the lines export, downloaded through the page's buttons (a fetch with the
    session's header, saved from a blob: URL)."""
    for name in os.listdir(DOWNLOADS):
        os.remove(os.path.join(DOWNLOADS, name))
    p.el("v-pdf").click()
    p.el("v-lineas").click()
    done = lambda: sorted(n for n in os.listdir(DOWNLOADS) if not n.endswith(".crdownload"))
    p.until("both files downloaded", lambda d: len(done()) == 2)
    pdf = [n for n in done() if n.endswith("-novedades.pdf")]
    csv = [n for n in done() if n.endswith("-lineas.csv")]
    check(len(pdf) == 1 and len(csv) == 1, f"the downloads' names: {done()}")
    info = subprocess.run(["pdfinfo", os.path.join(DOWNLOADS, pdf[0])], capture_output=True, text=True)
    check(re.search(rf"^Pages:\s+{pages}$", info.stdout, re.M) is not None,
          f"the downloaded report has its {pages} pages")
    with open(os.path.join(DOWNLOADS, csv[0]), encoding="utf-8") as f:
        rows = f.read().splitlines()
    check(rows[0].startswith("EMPLEADO,APENMB,CONCEPTO") and len(rows) > 100,
          f"the downloaded lines export: {len(rows) - 1} lines")


def journal_rows(d):
    """The journal table's cells, read in one go (the page draws the list anew)."""
    return d.execute_script(
        "return [...document.querySelectorAll('#tabla-diario tbody tr')]"
        ".map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent))")


def open_journal_row(d, index):
    """Presses a row's Abrir in the table as it is at that moment (the page may be redrawing it)."""
    d.execute_script(
        "document.querySelectorAll('#tabla-diario tbody tr button')[arguments[0]].click()", index)


def line_cells(d):
    """The lines table's cells, read in one go (the page draws the table anew with each answer)."""
    return d.execute_script(
        "return [...document.querySelectorAll('#tabla-lineas tbody tr')]"
        ".map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent))")


def journal_screens(d, p, db, before, after_run, pages, employees):
    """The Runs screen on the journal: the list, a run's lines sorted and filtered, a line's
    explanation, the comparison with the demo's own run, a reprint, and the revert."""
    p.el("nav-corridas").click()
    p.until("the journal's list", lambda d: len(journal_rows(d)) >= 4)
    rows = journal_rows(d)
    ours = rows[0]
    check(ours[1].startswith("completada") and "01 / 01" in ours[2],
          f"the page's run heads the journal: {ours}")
    check(ours[5] == employees and ours[7] == "550" and ours[8] == "382.322.050",
          f"its counts ({employees} employees, as the summary said) and totals: {ours}")
    check(any(r[1] == "cancelada" for r in rows[1:]), "the held-back runs listed")
    check(rows[-1][4] == "demo", "the demo's own run listed")
    p.shot("6-corridas")
    number = ours[0]
    open_journal_row(d, 0)
    p.until("the run's lines", lambda d: len(line_cells(d)) == 100)
    check(p.text("j-lineas-nota") == "Líneas 1 a 100 de 500", f"paged lines: {p.text('j-lineas-nota')}")

    # Sorted by the adjustment, largest first (the header's button twice).
    sort = lambda: [b for b in d.find_elements(By.CSS_SELECTOR, "#tabla-lineas thead button")
                    if b.text.startswith("Reajuste")][0]
    # The header is drawn anew with every answer: read its label through the page itself.
    label = lambda: d.execute_script(
        "return [...document.querySelectorAll('#tabla-lineas thead button')]"
        ".map((b) => b.textContent).find((t) => t.startsWith('Reajuste'))")
    sort().click()
    p.until("sorted up", lambda d: label().endswith("▲"))
    sort().send_keys(Keys.ENTER)
    p.until("sorted down", lambda d: label().endswith("▼"))
    amounts = [float(r[10].replace(".", "").replace(",", ".")) for r in line_cells(d)]
    check(amounts == sorted(amounts, reverse=True), "the lines sort by the adjustment")
    first = line_cells(d)[0]

    # Filtered by employee, then by employee and concept.
    p.el("j-empleado").send_keys(first[0], Keys.ENTER)
    p.until("one employee's lines", lambda d: line_cells(d) and
            all(r[0] == first[0] for r in line_cells(d)) and "de 500 en total" in p.text("j-lineas-nota"))
    p.el("j-concepto").send_keys(first[2], Keys.ENTER)
    p.until("one line", lambda d: len(line_cells(d)) == 1 and line_cells(d)[0][2] == first[2])
    p.shot("6b-corrida-lineas")

    # The line's explanation ends with the line's own figures.
    d.find_element(By.CSS_SELECTOR, "#tabla-lineas tbody button").click()
    p.until("the explanation", lambda d: "Explicación del empleado " + first[0] in p.text("j-explicacion-texto"))
    explained = p.text("j-explicacion-texto")
    check(f"Resultado {first[2]}" in explained, "the explanation ends the concept with its result")
    check("Los datos no cambiaron desde la corrida " + number in explained,
          "the explanation says the data did not change since the run")
    p.shot("6c-explicacion")

    # Compared with the demo's own run of the period: the same lines.
    demo = journal_rows(d)[-1][0]
    Select(p.el("j-otra")).select_by_value(demo)
    p.el("j-comparar").click()
    p.until("the comparison", lambda d: p.text("j-diferencias-resumen").startswith("Corrida " + demo))
    check(" 0 líneas distintas, 500 iguales" in p.text("j-diferencias-resumen"),
          f"the same data gives the same lines: {p.text('j-diferencias-resumen')}")

    # Reprinted from the journal to the preview: the same number of pages.
    p.el("j-reimprimir").click()
    p.el("ri-destino").send_keys(Keys.HOME)
    d.find_element(By.CSS_SELECTOR, "#form-reimprimir button.primario").click()
    p.until("the reprint's preview", lambda d: not p.el("v-pregunta").get_attribute("hidden"))
    check(p.text("v-total") == str(pages), f"the reprint has the run's {pages} pages")
    check(ss.nvn_rows(db) == after_run, "a reprint leaves NVN as it was")
    p.el("v-no-imprimir").click()
    p.until("the reprint's end", lambda d: "no se imprimi" in p.text("v-respuesta"))

    # Reverted after a confirmation that names what goes back: NVN as before the run.
    p.el("nav-corridas").click()
    p.until("the journal again", lambda d: len(journal_rows(d)) >= 4)
    open_journal_row(d, 0)
    p.until("the run opened", lambda d: p.text("j-titulo").startswith("Corrida " + number))
    p.el("j-revertir").click()
    p.until("the confirmation", EC.visibility_of_element_located((By.ID, "confirmar-reversion")))
    check(p.text("r-texto").startswith("Se retirarán de NVN 550 novedades de la corrida " + number)
          and "valor 382322050" in p.text("r-texto"), f"the confirmation names it: {p.text('r-texto')}")
    check(p.active().get_attribute("id") == "r-cancelar", "the keyboard starts on Close, not Revert")
    p.shot("6d-confirmar-reversion")
    # A reversal needs a reason: without one the server refuses it and nothing changes.
    p.el("r-confirmar").click()
    p.until("the refusal without a reason", lambda d: "necesita un motivo" in p.text("r-resultado"))
    check(ss.nvn_rows(db) == after_run, "a reversal without a reason leaves NVN as it was")
    p.el("r-motivo").send_keys("prueba de la página")
    p.el("r-confirmar").click()
    p.until("the revert's result", lambda d: "550 novedades retiradas" in p.text("r-resultado"))
    check(ss.nvn_rows(db) == before, "the revert leaves NVN as before the run")
    p.el("r-cancelar").click()
    p.until("the reversal listed", lambda d: journal_rows(d)[0][1].startswith("reversion"))


def cancel_flow(tavir, work, shots):
    db = ss.make_demo(tavir, os.path.join(work, "b"), employees=2000)
    before = ss.nvn_rows(db)
    # Each employee a little slower, so that the run is still under way when the click comes.
    with ss.Server(tavir, db, env={"TAVIR_TEST_EMPLOYEE_DELAY_MS": "5"}) as server:
        d = browser()
        try:
            p = Page(d, shots)
            d.get(server.url)
            p.until("the lists", lambda d: len(Select(p.el("nomina")).options) >= 1)
            p.choose_payroll("01")
            p.choose_period("2024 / 07 / 01")
            Select(p.el("anteriores")).select_by_value("agregar")
            p.start()
            p.until("the run under way", lambda d: p.el("cancelar").is_enabled()
                    and p.text("p-hechos") not in ("", "-"))
            p.shot("9-progreso-en-curso")
            p.el("cancelar").click()
            p.until("the cancelled run", lambda d: p.text("p-estado") == "Cancelada")
            check("no se escribió nada" in p.text("p-mensajes"), "the cancel is said")
            check(p.text("p-porcentaje") != "100 %", "a cancelled run does not show 100 %")
            p.shot("10-cancelada")
        finally:
            d.quit()
    check(ss.nvn_rows(db) == before, "a cancelled run writes nothing")


def shared_file_flow(tavir, work, shots):
    """The page and the command line on one payroll file, then Ctrl-C on the server: a dry run
    from the page, `tavir runs` in a terminal, a run replacing the demo's novelties from the page,
    `tavir runs` again. The file stays sound, NVN holds one run's 550 novelties, the journal reads."""
    db = ss.make_demo(tavir, os.path.join(work, "s"))
    runs = lambda: subprocess.run([tavir, "runs", "--db", db], capture_output=True, text=True)
    server = ss.Server(tavir, db)
    d = browser()
    try:
        p = Page(d, shots)
        d.get(server.url)
        p.until("the lists", lambda d: len(Select(p.el("nomina")).options) >= 1)
        p.choose_payroll("01")
        # The period after the demo's run of 2024/07/01 comes first, and the run is named.
        check(Select(p.el("periodo")).first_selected_option.text == "2024 / 08 / 01",
              "the period after the last run is offered first")
        check(p.text("ultima-corrida").startswith("Corrida 1 del ") and "2024/07/01" in
              p.text("ultima-corrida"), f"the last run over the window: {p.text('ultima-corrida')}")
        check(p.text("ventana") == "01.01.2024 a 30.06.2024", "the retroactive window is shown")
        p.shot("11-corrida-ultima")

        def run_from_page(earlier, dry):
            p.el("nav-corrida").click()
            p.choose_payroll("01")
            p.choose_period("2024 / 07 / 01")
            Select(p.el("anteriores")).select_by_value(earlier)
            if p.el("prueba").is_selected() != dry:
                p.el("prueba").click()
            p.el("iniciar").click()
            p.until("the preview's print question",
                    lambda d: not p.el("v-pregunta").get_attribute("hidden"))
            p.el("v-no-imprimir").click()
            p.el("nav-progreso").click()
            p.until_text("p-estado", "Completada")

        run_from_page("", True)
        listed = runs()
        check(listed.returncode == 0 and " prueba " in listed.stdout,
              f"`tavir runs` beside the server lists the page's dry run: {listed.stderr}")
        run_from_page("reemplazar", False)
        listed = runs()
        check(listed.returncode == 0 and "reemplaza 1" in listed.stdout,
              f"`tavir runs` lists the page's replacing run: {listed.stderr}")
    finally:
        d.quit()
    server.proc.send_signal(signal.SIGINT)
    server.proc.wait(timeout=60)
    with sqlite3.connect(db) as c:
        check(c.execute("PRAGMA integrity_check").fetchone()[0] == "ok",
              "the payroll file is sound after the server's stop")
        check(c.execute("SELECT COUNT(*) FROM NVN").fetchone()[0] == 550,
              "NVN holds the replacing run's 550 novelties")
    listed = runs()
    check(listed.returncode == 0 and listed.stdout.count("\n") == 4,
          f"the journal reads: {listed.stdout}{listed.stderr}")


NEIGHBOUR_PAGE = """<!DOCTYPE html><html><body><script>
// What a page of another server on this host can gather of the clerk's sign-in: its cookies
// (sent with every request to this host, whatever the port), its own storage, and what it may
// ask of TAVIR's port with the browser's credentials.
(async () => {
  const found = { cookie: document.cookie, local: JSON.stringify(localStorage),
                  session: JSON.stringify(sessionStorage), answers: [] };
  for (const path of ["/api/sesion", "/api/catalogo", "/"]) {
    try {
      const r = await fetch("TAVIR" + path, { credentials: "include" });
      found.answers.push(path + " " + r.status + " " + (await r.text()).slice(0, 200));
    } catch (e) { found.answers.push(path + " " + e.message); }
  }
  await fetch("/recogido", { method: "POST", body: JSON.stringify(found) });
  document.title = "recogido";
})();
</script></body></html>"""


class Neighbour:
    """Another web server on 127.0.0.1 (another port): it serves NEIGHBOUR_PAGE and keeps every
    request it gets, headers and body."""

    def __init__(self, tavir_base):
        import http.server
        import threading
        seen = self.seen = []
        page = NEIGHBOUR_PAGE.replace("TAVIR", tavir_base).encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append(f"{self.requestline}\n{self.headers}")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.end_headers()
                self.wfile.write(page)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode()
                seen.append(f"{self.requestline}\n{self.headers}\n{body}")
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()


def neighbour_flow(tavir, work, shots):
    """The sign-in screen refuses a wrong key and takes the printed one typed in; the clerk then
    opens a page of another server on this host: that server gets neither the sign-in key nor
    the session's secret, from any request or anything its page can read, and TAVIR answers its
    page's requests with nothing. Back on TAVIR the session goes on; Salir ends it."""
    db = ss.make_demo(tavir, os.path.join(work, "n"))
    with ss.Server(tavir, db) as server:
        neighbour = Neighbour(server.base)
        d = browser()
        try:
            p = Page(d, shots)
            d.get(server.base + "/")
            p.until("the sign-in screen", EC.visibility_of_element_located((By.ID, "i-clave")))
            check(not p.el("nav-corrida").is_displayed(), "no screen but the sign-in without a session")
            p.el("i-clave").send_keys("0" * 32 + Keys.ENTER)
            p.until("a wrong key refused", lambda d: "no válida" in p.text("i-mensaje"))
            p.shot("0-ingreso")
            p.el("i-clave").clear()
            p.el("i-clave").send_keys(server.key + Keys.ENTER)
            p.until("the lists", lambda d: len(Select(p.el("nomina")).options) >= 1)
            secret = d.execute_script("return localStorage.getItem('tavir-sesion')") or ""
            check(len(secret) > 40, "the page holds its session's secret in this origin's storage")
            check(d.get_cookies() == [], "the page keeps no cookie")
            d.get(neighbour.url)
            p.until("the neighbour's page has gathered what it could", lambda d: d.title == "recogido")
            d.get(server.base + "/")
            p.until("the session goes on in a new visit", lambda d: len(Select(p.el("nomina")).options) >= 1)
            p.el("salir").click()
            p.until("Salir brings the sign-in back", EC.visibility_of_element_located((By.ID, "i-clave")))
            check(d.execute_script("return localStorage.getItem('tavir-sesion')") is None,
                  "Salir forgets the secret")
            gone = ss.Client(server, visit=False)
            gone.session = secret
            check(gone.request("GET", "/api/corridas")[0] == 401, "the server ends the session with Salir")
        finally:
            d.quit()
            neighbour.close()
        got = "\n".join(neighbour.seen)
        check(len(neighbour.seen) >= 2, f"the neighbour got its requests ({len(neighbour.seen)})")
        check(server.key not in got, "the sign-in key never reaches the other server")
        check(secret.split(".")[1] not in got, "the session's secret never reaches the other server")
        check('"cookie":""' in got.replace(" ", ""), "the neighbour's page reads no cookie")
        check("/api/catalogo 401" in got or "Failed to fetch" in got,
              "TAVIR answers the neighbour page's requests with nothing")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("--screenshots", required=True)
    args = ap.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tb")
    try:
        main_flow(args.tavir, work, args.screenshots)
        cancel_flow(args.tavir, work, args.screenshots)
        shared_file_flow(args.tavir, work, args.screenshots)
        neighbour_flow(args.tavir, work, args.screenshots)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(DOWNLOADS, ignore_errors=True)
    print("browser test passed; screenshots in", args.screenshots)


if __name__ == "__main__":
    main()
