"""The clerk's page end to end in a real browser (headless Chromium through Selenium) on the real
`tavir serve` and a demo database: the Run screen's lists with the print server's paper first, a
setup check that fails answered in its dialog, a run chosen and started with the keyboard alone and
watched to 100 % under its journal number, the preview fitting the width and paged by keyboard and
buttons, the print question answered Print and the job on the private print server (scripts/test
starts it) holding the report's pages on the paper chosen, the runs list in the report's number
style, a run's lines found by name and by part of a code, their totals, a line's explanation
beside its row, the comparison with another run and with now after a salary correction, the
run's picture, every screen at 1280x800 and at tablet width without sideways scrolling, a
cancelled run that writes nothing and shows no figures, a report to Disco downloaded, the page and
the command line sharing one payroll file that stays sound, and the number style the
configuration file names. axe-core (installed by
scripts/setup into tests/serve/node_modules) checks every screen for accessibility violations.
Screenshots of each screen go to the folder given with --screenshots.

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
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")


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
    d.set_script_timeout(120)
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
        over = [] if wide <= 0 else self.d.execute_script("""
            const w = document.documentElement.clientWidth;
            const clipped = (e) => { for (let a = e.parentElement; a; a = a.parentElement) {
              if (getComputedStyle(a).overflowX !== 'visible') return true; } return false; };
            const culprits = [];
            for (const e of document.querySelectorAll('main *')) {
              if (e.children.length > 40) continue;
              const before = e.style.display;
              e.style.display = 'none';
              const fixed = document.documentElement.scrollWidth <= w;
              e.style.display = before;
              if (fixed) culprits.push(e);
            }
            return culprits.slice(-6).map((e) => e.tagName + '#' + e.id + '.' + e.className + ' ' + Math.round(e.getBoundingClientRect().right));""")
        check(wide <= 0, f"{what} fits the width ({wide} px over{': ' if over else ''}{over})")

    def active(self):
        return self.d.switch_to.active_element

    def axe(self, what):
        """axe-core's rules on the screen as it stands: no violation."""
        if not os.path.exists(AXE):
            ss.skip_or_fail(f"{AXE} is missing (scripts/setup installs axe-core)")
        if not self.d.execute_script("return typeof axe !== 'undefined'"):
            with open(AXE, encoding="utf-8") as f:
                self.d.execute_script(f.read())
        found = self.d.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, { resultTypes: ["violations"] })
              .then((r) => done(r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
                nodes: v.nodes.slice(0, 4).map((n) => n.target.join(" ") + ": " + n.failureSummary) }))))
              .catch((e) => done([{ id: "axe-error", help: String(e) }]));""")
        checked = self.d.execute_script("return axe.version")
        check(found == [], f"axe-core {checked}: no accessibility violation in {what}" +
              ("" if not found else f": {found}"))

    def rows_in_view(self, table_id):
        """The table's body rows wholly inside the window, once the table's top is at the top."""
        return self.d.execute_script("""
            const t = document.getElementById(arguments[0]);
            window.scrollTo(0, window.scrollY + t.getBoundingClientRect().top);
            const h = window.innerHeight;
            return [...t.querySelectorAll("tbody tr")].filter((r) => {
              const b = r.getBoundingClientRect(); return b.top >= 0 && b.bottom <= h; }).length;""", table_id)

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
        paper = Select(p.el("papel")).first_selected_option.text
        if printer.available:
            # The private server's default printer gives its jobs Letter: the office's paper.
            check(paper.startswith("Carta") and "servidor de impresión" in paper and
                  Select(p.el("papel")).options[0].text == paper,
                  f"the print server's paper is offered first and chosen: {paper}")
        p.shot("1-corrida")
        p.axe("the Run screen")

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
        p.axe("the message dialog")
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
        journal_number = re.match(r"Corrida (\d+): ", p.text("p-periodo"))
        check(journal_number is not None, f"the progress names the run by its journal number: {p.text('p-periodo')}")
        journal_number = journal_number.group(1)
        question_asked = time.monotonic()
        p.shot("3-progreso")
        p.axe("the progress at 100 %")
        p.el("nav-vista").click()
        pages = int(p.text("v-total"))
        check(pages > 3, f"every page of the report is offered ({pages})")
        img = p.el("v-imagen")
        loaded = lambda d: d.execute_script(
            "return arguments[0].complete && arguments[0].naturalWidth > 0", img)
        p.until("page 1 drawn", loaded)
        check(img.get_attribute("alt") == f"Página 1 de {pages} del reporte, Corrida {journal_number}",
              f"the page's alternative text names its number: {img.get_attribute('alt')}")
        fit = d.execute_script("const i = arguments[0], h = document.getElementById('v-hoja');"
                               "return [i.getBoundingClientRect().right, h.getBoundingClientRect().right, i.naturalWidth];", img)
        check(fit[0] <= fit[1], f"the page fits the preview's width by default, its last columns shown ({fit})")
        p.shot("4-vista-previa")
        p.axe("the preview with its print question")
        p.el("v-hoja").send_keys(Keys.ARROW_RIGHT)
        p.until("page 2", lambda d: p.el("v-pagina").get_attribute("value") == "2")
        p.el("v-hoja").send_keys(Keys.END)
        p.until("the last page", lambda d: p.el("v-pagina").get_attribute("value") == str(pages))
        p.until("the last page drawn", lambda d: (img.get_attribute("data-pagina") or "").endswith(
            f"/paginas/{pages}.png?escala=100") and loaded(d))
        p.until("the last page's text", lambda d: img.get_attribute("alt").startswith(f"Página {pages} de {pages} "))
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
        downloads(p, pages, journal_number)
        # The question waits some seconds for its answer: the run's clock must leave them out.
        time.sleep(max(0.0, 6 - (time.monotonic() - question_asked)))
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
            check(printer.last_media() == "Letter", f"the job went on the paper chosen: {printer.last_media()}")
        else:
            p.el("v-no-imprimir").click()
            p.until("the run's end", lambda d: "no se imprimi" in p.text("v-respuesta"))
        p.el("nav-progreso").click()
        p.until_text("p-estado", "Completada")
        summary = p.text("p-cierre")
        check("Novedades escritas: 550 " in summary, f"closing summary {summary}")
        check(summary.startswith(f"Corrida {journal_number}\n") and "Valor: 382,322,050" in summary,
              f"the closing summary names the journal's run, its figures in the report's style: {summary}")
        # The clock stopped while the print question waited: the run's time leaves the wait out.
        waited = time.monotonic() - question_asked
        seen = d.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "api('/api/corridas/' + watched).then((r) => r.json()).then(done);")
        check(waited > 5 and seen["transcurrido"] < seen["duracion"] + 3,
              f"the run's clock left out the {waited:.0f} s the question waited: "
              f"{seen['transcurrido']:.1f} s, {seen['duracion']:.1f} s up to the preview")
        p.axe("the progress of a finished run")
        read, processed = re.search(r"Empleados: (\d+) leídos, (\d+) procesados", summary).groups()
        after = ss.nvn_rows(db)
        check(len(after) == len(before) + 550, "the run added its 550 novelties")

        after_run = ss.nvn_rows(db)
        journal_screens(d, p, db, before, after_run, pages, f"{processed} de {read}", journal_number)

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


def downloads(p, pages, journal_number):
    """The report and the lines export, downloaded through the page's buttons (a fetch with the
    session's header, saved from a blob: URL), named by the run's journal number."""
    for name in os.listdir(DOWNLOADS):
        os.remove(os.path.join(DOWNLOADS, name))
    p.el("v-pdf").click()
    p.el("v-lineas").click()
    done = lambda: sorted(n for n in os.listdir(DOWNLOADS) if not n.endswith(".crdownload"))
    p.until("both files downloaded", lambda d: len(done()) == 2)
    pdf = [n for n in done() if n == f"corrida-{journal_number}-novedades.pdf"]
    csv = [n for n in done() if n == f"corrida-{journal_number}-lineas.csv"]
    check(len(pdf) == 1 and len(csv) == 1, f"the downloads are named by the journal's run: {done()}")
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


def demo_lines(db):
    """The demo run's printed lines as its lines export wrote them (beside the database)."""
    import csv
    with open(os.path.join(os.path.dirname(db), "lineas.csv"), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def money(value):
    """An amount as the page writes it in the report's style: 382,322,050."""
    whole = int(abs(value) + 0.5)
    return ("-" if value < 0 and whole else "") + f"{whole:,}"


def search(p, d, words="", concept="", view="lineas"):
    """Searches the run's lines as a clerk does: the words, a concept, a view; waits for the
    answer (the note says what was found)."""
    before = p.text("j-lineas-nota")
    p.el("j-buscar").clear()
    if words:
        p.el("j-buscar").send_keys(words)
    Select(p.el("j-concepto")).select_by_value(concept)
    Select(p.el("j-vista")).select_by_value(view)
    d.execute_script("document.getElementById('j-filtrar').requestSubmit()")
    p.until(f"the search {words!r} {concept!r} {view}", lambda d: p.text("j-lineas-nota") not in ("", "Buscando…"))
    return p.text("j-lineas-nota")


def footer(d):
    return d.execute_script(
        "return [...document.querySelectorAll('#tabla-lineas tfoot th, #tabla-lineas tfoot td')]"
        ".map((c) => c.textContent)")


def journal_screens(d, p, db, before, after_run, pages, employees, number):
    """The Runs screen on the journal: the list, a run's lines sorted, found by name and by part
    of a code and added up, a line's explanation beside its row, the comparison with the demo's
    own run and with now after a salary correction, the run's picture, a reprint, and the revert."""
    p.el("nav-corridas").click()
    p.until("the journal's list", lambda d: len(journal_rows(d)) >= 4)
    rows = journal_rows(d)
    ours = rows[0]
    check(ours[0] == number and ours[1].startswith("completada") and "01 / 01" in ours[2],
          f"the page's run heads the journal under the number the progress said: {ours}")
    check(ours[5] == employees and ours[7] == "550" and ours[8] == "382,322,050" and ours[9] == "239,752.92",
          f"its counts ({employees} employees, as the summary said) and totals in the report's style: {ours}")
    held_back = [r for r in rows[1:] if r[1].startswith("cancelada")]
    check(held_back and all(r[5] == r[7] == r[8] == r[9] == "-" for r in held_back),
          f"the held-back runs are listed without figures: {held_back}")
    check(rows[-1][4] == "demo", "the demo's own run listed")
    p.shot("6-corridas")
    p.axe("the runs list")
    open_journal_row(d, 0)
    p.until("the run's lines", lambda d: len(line_cells(d)) == 100)
    check(p.text("j-lineas-nota") == "Líneas 1 a 100 de 500", f"paged lines: {p.text('j-lineas-nota')}")
    shown = p.rows_in_view("tabla-lineas")
    check(shown >= 25, f"compact rows: {shown} lines on a 1280x800 screen")
    p.shot("6a-lineas-compactas")
    p.axe("a run's lines")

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
    amounts = [int(r[10].replace(",", "")) for r in line_cells(d)]
    check(amounts == sorted(amounts, reverse=True), "the lines sort by the adjustment")
    first = line_cells(d)[0]

    # Found by a name and by part of a code, with the totals of what was found.
    lines = demo_lines(db)
    acosta = [l for l in lines if "acosta" in l["APENMB"].lower()]
    note = search(p, d, "Acosta")
    check(acosta and f"de {len(acosta)} " in note and all("Acosta" in r[1] for r in line_cells(d)),
          f"'Acosta' finds the {len(acosta)} lines of the Acostas: {note}")
    total = sum(float(l["VLRRETCPT"]) for l in acosta)
    check(footer(d)[0].startswith("Total de lo encontrado") and footer(d)[-2] == money(total),
          f"the totals of what was found: {footer(d)} (adjustment {money(total)})")
    p.shot("6b-buscar-acosta")
    r10 = [l for l in lines if "R10" in l["CONCEPTO"]]
    note = search(p, d, "R10")
    check(f"({len(r10)} líneas de 500 en total)" in note and all("R10" in r[2] for r in line_cells(d)),
          f"'R10' finds the {len(r10)} lines of the concepts R10x: {note}")
    note = search(p, d, "andres castro")
    check(line_cells(d) and all(r[1] == "Castro Zapata Andrés" for r in line_cells(d)),
          f"a search without the accent finds the name with it: {note}")
    p.axe("the lines found")

    # Totals per concept and per employee: they add up to the report's Total General.
    general = sum(float(l["VLRRETCPT"]) for l in lines)
    note = search(p, d, "", "", "concepto")
    concepts = line_cells(d)
    check(len(concepts) == len({l["CONCEPTO"] for l in lines}) and
          sum(int(r[6].replace(",", "")) for r in concepts) == round(general),
          f"one row per concept, adding up to the Total General {money(general)}: {note}")
    check(footer(d)[0] == "Total de la corrida (500 líneas)" and footer(d)[-2] == money(general),
          f"the run's total under the concepts: {footer(d)}")
    p.shot("6c-totales-concepto")
    p.axe("the totals per concept")
    note = search(p, d, "", "", "empleado")
    check(f"de {len({l['EMPLEADO'] for l in lines})} " in note, f"one row per employee: {note}")
    p.shot("6d-totales-empleado")
    d.execute_script("document.querySelector('#tabla-lineas tbody button').click()")
    p.until("an employee's lines", lambda d: p.el("j-vista").get_attribute("value") == "lineas" and
            line_cells(d) and len({r[0] for r in line_cells(d)}) == 1)

    # One line, explained beside its row: words and rounded figures, the exact ones a click away.
    search(p, d, first[0], first[2])
    p.until("one line", lambda d: len(line_cells(d)) == 1 and line_cells(d)[0][2] == first[2])
    d.find_element(By.CSS_SELECTOR, "#tabla-lineas tbody button").click()
    p.until("the explanation", lambda d: "Explicación del empleado " + first[0] in p.text("j-explicacion-texto"))
    explained = p.text("j-explicacion-texto")
    check(f"Resultado {first[2]}" in explained, "the explanation ends the concept with its result")
    check("Los datos no cambiaron desde la corrida " + number in explained,
          "the explanation says the data did not change since the run")
    beside = d.execute_script("return document.getElementById('j-explicacion').previousElementSibling"
                              ".querySelector('td').textContent")
    check(beside == first[0], "the explanation opens in the row right below the line it explains")
    # A figure with three decimals or more, not a date (14.02.2024).
    long_decimal = re.search(r"(?<![\d.,])\d+\.\d{3,}(?![\d.])", explained)
    check("SELECT" not in explained.upper() and long_decimal is None,
          f"the explanation holds no statement and no long decimals ({long_decimal})")
    d.find_element(By.CSS_SELECTOR, "#j-explicacion details.exactas summary").click()
    exact = d.find_element(By.CSS_SELECTOR, "#j-explicacion details.exactas").text
    check("Salario hora anterior" in exact and re.search(r"\d\.\d{4,}", exact),
          "the exact figures are one click away")
    p.shot("6e-explicacion")
    p.axe("a line's explanation beside its row")
    d.find_element(By.CSS_SELECTOR, "#j-explicacion > td > button").click()
    check(p.active().text == "Explicar", "closing the explanation gives the keyboard back to its line")

    # Compared with the demo's own run of the period: the same lines.
    demo = journal_rows(d)[-1][0]
    Select(p.el("j-otra")).select_by_value(demo)
    p.el("j-comparar").click()
    p.until("the comparison", lambda d: p.text("j-diferencias-resumen").startswith("Corrida " + demo))
    check(" 0 líneas distintas (0 cambiadas, 0 nuevas, 0 retiradas), 500 iguales" in p.text("j-diferencias-resumen"),
          f"the same data gives the same lines: {p.text('j-diferencias-resumen')}")

    # A salary correction, then the run compared with now: a dry run of the period, nothing
    # written; every column that changed is marked.
    with sqlite3.connect(db) as c:
        c.execute("UPDATE HSL SET SALARIO = SALARIO + 100000 WHERE Empleado = '100014' AND "
                  "F_AUMENTO = (SELECT MAX(F_AUMENTO) FROM HSL WHERE Empleado = '100014')")
    journal_count = lambda: sqlite3.connect(db).execute("SELECT COUNT(*) FROM JRN").fetchone()[0]
    runs_before = journal_count()
    Select(p.el("j-otra")).select_by_value("ahora")
    p.el("j-comparar").click()
    p.until("the comparison with now", lambda d: p.text("j-diferencias-resumen").startswith(f"Corrida {number} frente a ahora"))
    summary = p.text("j-diferencias-resumen")
    changed = d.execute_script("""
        const heads = [...document.querySelectorAll('#tabla-diferencias thead th')].map((h) => h.textContent);
        return [...document.querySelectorAll('#tabla-diferencias tbody tr')].map((r) =>
          [r.cells[1].textContent, r.cells[3].textContent,
           [...r.cells].map((c, i) => c.classList.contains('cambiado') ? heads[i] : null).filter(Boolean)]);""")
    check(changed and all(e == "100014" for e, _, _ in changed) and "cambiadas" in summary,
          f"the corrected employee's lines changed, no other: {summary}")
    r101 = [cols for e, cpt, cols in changed if cpt == "R101"]
    check(r101 and {"Salario hora act.", "Total", "Reajuste"} <= set(r101[0]),
          f"every column that changed is marked, not only the adjustment: {r101}")
    check(ss.nvn_rows(db) == after_run and journal_count() == runs_before,
          "the comparison with now wrote nothing, not even a journal row")
    figure = p.el("j-diferencias-imagen")
    p.until("the comparison's picture", lambda d: d.execute_script(
        "return arguments[0].complete && arguments[0].naturalWidth > 0", figure))
    check(figure.get_attribute("alt") == f"Corrida {number} comparada con ahora",
          f"the comparison's picture is named: {figure.get_attribute('alt')}")
    d.execute_script("document.getElementById('j-diferencias').scrollIntoView()")
    p.shot("6f-comparacion-ahora")
    p.axe("the comparison with now")
    d.execute_script("document.getElementById('j-diferencias-figura').scrollIntoView()")
    p.shot("6g-comparacion-grafico")
    with sqlite3.connect(db) as c:
        c.execute("UPDATE HSL SET SALARIO = SALARIO - 100000 WHERE Empleado = '100014' AND "
                  "F_AUMENTO = (SELECT MAX(F_AUMENTO) FROM HSL WHERE Empleado = '100014')")

    # The run's picture on the page, and printed alone.
    p.el("j-caja-grafico").find_element(By.TAG_NAME, "summary").click()
    picture = p.el("j-grafico-imagen")
    p.until("the run's picture", lambda d: d.execute_script(
        "return arguments[0].complete && arguments[0].naturalWidth > 0", picture))
    check(picture.get_attribute("alt").startswith(f"Corrida {number}: ") and
          "Reajuste" in p.el("j-grafico-descripcion").get_attribute("textContent"),
          "the picture is named, its figures in words for a screen reader")
    d.execute_script("document.getElementById('j-caja-grafico').scrollIntoView()")
    p.shot("6h-grafico")
    p.axe("the run's picture")
    d.execute_script("document.body.classList.add('imprime-grafico');"
                     "document.getElementById('j-grafico-figura').classList.add('a-imprimir'); window.scrollTo(0, 0)")
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    p.shot("6i-grafico-impreso")
    alone = d.execute_script(
        "return getComputedStyle(document.querySelector('header')).display === 'none' &&"
        " getComputedStyle(document.getElementById('tabla-lineas')).visibility === 'hidden' &&"
        " getComputedStyle(document.getElementById('j-grafico-imagen')).visibility === 'visible'")
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
    d.execute_script("document.body.classList.remove('imprime-grafico');"
                     "document.getElementById('j-grafico-figura').classList.remove('a-imprimir')")
    check(alone, "printed, the picture stands alone on the paper")

    # Reprinted from the journal to the preview: the same number of pages.
    p.el("j-reimprimir").click()
    p.axe("the reprint dialog")
    p.el("ri-destino").send_keys(Keys.HOME)
    d.find_element(By.CSS_SELECTOR, "#form-reimprimir button.primario").click()
    p.until("the reprint's preview", lambda d: not p.el("v-pregunta").get_attribute("hidden"))
    check(p.text("v-total") == str(pages), f"the reprint has the run's {pages} pages")
    named = p.el("p-periodo").get_attribute("textContent")
    check(named.startswith(f"Reimpresión de la corrida {number}: "), f"the reprint names its run: {named}")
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
          and "valor 382,322,050, horas 239,752.92" in p.text("r-texto"),
          f"the confirmation names it in the report's style: {p.text('r-texto')}")
    check(p.active().get_attribute("id") == "r-cancelar", "the keyboard starts on Close, not Revert")
    p.shot("6j-confirmar-reversion")
    p.axe("the revert's confirmation")
    # A reversal needs a reason: without one the server refuses it and nothing changes.
    p.el("r-confirmar").click()
    p.until("the refusal without a reason", lambda d: "necesita un motivo" in p.text("r-resultado"))
    check(ss.nvn_rows(db) == after_run, "a reversal without a reason leaves NVN as it was")
    p.el("r-motivo").send_keys("prueba de la página")
    p.el("r-confirmar").click()
    p.until("the revert's result", lambda d: "550 novedades retiradas" in p.text("r-resultado"))
    check(ss.nvn_rows(db) == before, "the revert leaves NVN as before the run")
    p.el("r-cancelar").click()
    p.until("the reversal listed", lambda d: journal_rows(d)[0][1].startswith("reversión"))
    reversal = journal_rows(d)[0]
    check(reversal[8] == "-382,322,050" and reversal[9] == "-239,752.92",
          f"a reversal's value and hours are negative: {reversal}")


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
            number = re.match(r"Corrida (\d+): ", p.text("p-periodo"))
            check(number is not None, f"a run under way is named by its journal number: {p.text('p-periodo')}")
            p.shot("9-progreso-en-curso")
            p.axe("the progress of a run under way")
            p.el("cancelar").click()
            p.until("the cancelled run", lambda d: p.text("p-estado") == "Cancelada")
            check("no se escribió nada" in p.text("p-mensajes"), "the cancel is said")
            check(p.text("p-porcentaje") != "100 %", "a cancelled run does not show 100 %")
            p.shot("10-cancelada")
            p.el("nav-corridas").click()
            p.until("the journal's list", lambda d: journal_rows(d) and journal_rows(d)[0][0] == number.group(1))
            cancelled = journal_rows(d)[0]
            check(cancelled[1].startswith("cancelada") and cancelled[5:10] == ["-"] * 5,
                  f"a cancelled run shows no figures in the runs list: {cancelled}")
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

        def run_from_page(earlier, dry, device="pantalla"):
            p.el("nav-corrida").click()
            p.choose_payroll("01")
            p.choose_period("2024 / 07 / 01")
            Select(p.el("anteriores")).select_by_value(earlier)
            Select(p.el("destino")).select_by_value(device)
            if p.el("prueba").is_selected() != dry:
                p.el("prueba").click()
            p.el("iniciar").click()
            if device == "disco":
                # The file was asked for: no print question, the report comes as a download.
                p.until_text("p-estado", "Completada")
                check(p.el("v-pregunta").get_attribute("hidden"), "Disco asks no print question")
                return
            p.until("the preview's print question",
                    lambda d: not p.el("v-pregunta").get_attribute("hidden"))
            p.el("v-no-imprimir").click()
            p.el("nav-progreso").click()
            p.until_text("p-estado", "Completada")

        for name in os.listdir(DOWNLOADS):
            os.remove(os.path.join(DOWNLOADS, name))
        run_from_page("", True, "disco")
        number = re.match(r"Corrida (\d+) \(prueba\): ", p.text("p-periodo"))
        check(number is not None, f"a dry run is named by its journal number once it ended: {p.text('p-periodo')}")
        name = f"corrida-{number.group(1)}-novedades.pdf"
        p.until("the report downloaded", lambda d: os.path.exists(os.path.join(DOWNLOADS, name)))
        info = subprocess.run(["pdfinfo", os.path.join(DOWNLOADS, name)], capture_output=True, text=True)
        check(re.search(r"^Pages:\s+\d+$", info.stdout, re.M) is not None, f"Disco is a download: {name}")
        pages = subprocess.run(["pdftotext", "-layout", os.path.join(DOWNLOADS, name), "-"],
                               capture_output=True, text=True).stdout.split("\f")[:-1]
        check(pages and all(t.count("PRUEBA: NO SE REGISTRÓ NINGUNA NOVEDAD") == 1 for t in pages),
              f"every page of a dry run's report says that nothing was posted: {pages}")
        said = p.el("p-salida").get_attribute("textContent")
        check("tavir-serve" not in said and "/tmp" not in said and "PDF que se descarga" in said,
              f"the page names no folder of the server: {said!r}")
        check(not p.el("p-descargar").get_attribute("hidden"), "the report can be downloaded again")
        p.shot("11b-disco-descargado")
        p.axe("a finished run to Disco")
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


def style_flow(tavir, work, shots):
    """The number style the configuration file names (`estilo = coma-decimal`) on the page: the
    period's dates, the runs list's figures and dates, a run's lines and their totals."""
    db = ss.make_demo(tavir, os.path.join(work, "e"))
    conf = os.path.join(work, "estilo.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write("estilo = coma-decimal\n")
    with ss.Server(tavir, db, extra=("--conf", conf)) as server:
        d = browser()
        try:
            p = Page(d, shots)
            d.get(server.url)
            p.until("the lists", lambda d: len(Select(p.el("nomina")).options) >= 1)
            p.choose_payroll("01")
            p.choose_period("2024 / 07 / 01")
            check(p.text("fechas") == "01/07/2024 a 31/07/2024", f"the period's dates in the style: {p.text('fechas')}")
            p.el("nav-corridas").click()
            p.until("the journal's list", lambda d: len(journal_rows(d)) >= 1)
            demo = journal_rows(d)[0]
            check(demo[8] == "382.322.050" and demo[9] == "239.752,92" and re.match(r"\d\d/\d\d/\d{4} ", demo[3]),
                  f"the runs list in the style of the configuration: {demo}")
            open_journal_row(d, 0)
            p.until("the run's lines", lambda d: len(line_cells(d)) == 100)
            line = line_cells(d)[0]
            check("," in line[6] and "." in line[9] and "," not in line[9],
                  f"salaries per hour with a decimal comma, amounts grouped by points: {line}")
            check(footer(d)[-2] == "377.305.017", f"the run's total in the style: {footer(d)}")
            p.shot("12-estilo-coma-decimal")
        finally:
            d.quit()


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
            p.axe("the sign-in screen")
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
    ap.add_argument("--solo", nargs="*", default=[], help="only these flows (main, cancel, shared, style, neighbour)")
    args = ap.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tb")
    flows = {"main": main_flow, "cancel": cancel_flow, "shared": shared_file_flow,
             "style": style_flow, "neighbour": neighbour_flow}
    try:
        for name, flow in flows.items():
            if not args.solo or name in args.solo:
                flow(args.tavir, work, args.screenshots)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(DOWNLOADS, ignore_errors=True)
    print("browser test passed; screenshots in", args.screenshots)


if __name__ == "__main__":
    main()
