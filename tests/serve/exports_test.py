"""The page's downloads for spreadsheets and print, through the real `tavir serve` on a demo whose
employee's name is a formula: the lines download of a run is guarded (opened by LibreOffice Calc
it holds no formula, the name stays a text), the run laid out on the paper chosen on the page;
the runs list, the filtered lines and a comparison as workbooks and the lines as a Spanish CSV
open in Calc with numbers as numbers and the report's totals; the run's picture and the
comparison's are SVG served as pictures; a bad filter and a missing session are refused.

    /usr/bin/python3 exports_test.py --tavir BUILD/tavir
"""
import argparse
import glob
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import serve_support as ss  # noqa: E402

checks = ss.Checks()
failures = checks.failures
expect = checks.expect
HOSTILE = '=HYPERLINK("http://x.test")'  # within the name's 30 characters


def calc_cells(path, work, infilter=None):
    """What Calc makes of the file: (sheets as lists of rows of (type, value, text), formulas)."""
    profile = tempfile.mkdtemp(prefix="lo", dir=work)
    cmd = ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}"]
    if infilter:
        cmd.append(f"--infilter={infilter}")
    out = tempfile.mkdtemp(prefix="fods", dir=work)
    # Calc itself sometimes aborts on a loaded machine (status 134): the test tool, not the file;
    # a second conversion answers. A file Calc cannot read fails both times.
    for attempt in (1, 2):
        done = subprocess.run(cmd + ["--convert-to", "fods", "--outdir", out, path],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=dict(os.environ, HOME=profile))
        if done.returncode == 0 or attempt == 2:
            done.check_returncode()
            break
    xml = open(glob.glob(os.path.join(out, "*.fods"))[0], encoding="utf-8").read()
    formulas = len(re.findall(r'table:formula="', xml))
    sheets = []
    for table in re.findall(r"<table:table [^>]*>(.*?)</table:table>", xml, re.S):
        rows = []
        for row in re.findall(r"<table:table-row[^>]*>(.*?)</table:table-row>", table, re.S):
            cells = []
            for attrs, inner in re.findall(
                    r"<table:table-cell([^>]*?)(?:/>|>(.*?)</table:table-cell>)", row, re.S):
                repeat = re.search(r'number-columns-repeated="(\d+)"', attrs)
                kind = re.search(r'office:value-type="(\w+)"', attrs)
                value = re.search(r'office:value="([^"]*)"', attrs)
                text = "".join(re.findall(r"<text:p[^>]*>(.*?)</text:p>", inner or "", re.S))
                text = re.sub(r"<[^>]+>", "", text).replace("&quot;", '"').replace("&apos;", "'") \
                    .replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
                one = (kind.group(1) if kind else "", value.group(1) if value else "", text)
                cells += [one] * min(int(repeat.group(1)) if repeat else 1, 64)
            while cells and cells[-1] == ("", "", ""):
                cells.pop()
            if cells:
                rows.append(cells)
        sheets.append(rows)
    return sheets, formulas


def save(work, name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    args = ap.parse_args()
    if not shutil.which("soffice"):
        ss.skip_or_fail("LibreOffice Calc (soffice) is not installed")
    work = tempfile.mkdtemp(prefix="te")
    try:
        run(args.tavir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.exit()


def run(tavir, work):
    db = ss.make_demo(tavir, os.path.join(work, "d"), employees=20)
    with sqlite3.connect(db) as c:
        employee = c.execute("SELECT EMPLEADO FROM NVN WHERE OPERACION <> '5' ORDER BY ID "
                             "LIMIT 1").fetchone()[0].strip()
        c.execute("UPDATE EMP SET APELLIDO = ? WHERE EMPLEADO = ?", (HOSTILE, employee))
    with ss.Server(tavir, db) as server:
        client = ss.Client(server)
        status, _, data = client.post("/api/corridas", dict(ss.DEMO_AGAIN, papel="carta"))
        expect("a run started from the page on Letter", status, 201)
        web_run = json.loads(data)["id"]
        client.wait_run(web_run, lambda v: v["fase"] == "vista_previa")
        status, headers, csv = client.request("GET", f"/api/corridas/{web_run}/lineas.csv")
        expect("the run's lines download", status, 200)
        expect("the hostile name is guarded in the download",
               ('"\'' + HOSTILE.replace('"', '""')).encode() in csv, True)
        sheets, formulas = calc_cells(save(work, "lineas.csv", csv), work, "CSV:44,34,76,1,,1033")
        expect("Calc finds no formula in the lines download", formulas, 0)
        names = [row[1][2] for row in sheets[0][1:] if row[0][2] == employee]
        expect("the name stays a text, apostrophe first", bool(names) and
               all(n.startswith("'" + HOSTILE) for n in names), True)
        status, _, pdf = client.request("GET", f"/api/corridas/{web_run}/reporte.pdf")
        info = subprocess.run(["pdfinfo", "-"], input=pdf, capture_output=True).stdout.decode()
        expect("the report is on Letter", "792 x 612 pts" in info, True)
        text = subprocess.run(["pdftotext", "-layout", "-", "-"], input=pdf,
                              capture_output=True).stdout.decode()
        total_general = float(re.findall(r"Total General[ .]*.*?([-0-9,]+)\s*$", text, re.M)[-1]
                              .replace(",", ""))
        client.post(f"/api/corridas/{web_run}/imprimir", {"imprimir": "no"})

        runs = client.get_json("/api/diario")["corridas"]
        newest = runs[0]["numero"]
        status, headers, book = client.request("GET", "/api/diario.xlsx")
        expect("the runs list as a workbook", (status, dict(headers).get("Content-Type", "")),
               (200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"))
        sheets, formulas = calc_cells(save(work, "corridas.xlsx", book), work)
        expect("its runs, newest first, numbers as numbers",
               (sheets[0][0][0][2], sheets[0][1][0][:2], formulas),
               ("Corrida", ("float", str(newest)), 0))

        q = f"/api/diario/{newest}/lineas.xlsx?empleado={employee}"
        status, _, book = client.request("GET", q)
        expect("the filtered lines as a workbook", status, 200)
        sheets, formulas = calc_cells(save(work, "filtradas.xlsx", book), work)
        lines = sheets[0]
        expect("only the filtered employee's lines, and the totals",
               ({row[0][2] for row in lines[1:-1]}, lines[-1][0][2], formulas),
               ({employee}, "Total General", 0))
        adjustment = sum(float(row[12][1]) for row in lines[1:-1])
        expect("the totals row adds the adjustments", float(lines[-1][12][1]), adjustment)
        expect("the hostile name is a guarded text", lines[1][1][:2], ("string", ""))
        expect("shown with its apostrophe", lines[1][1][2].startswith("'" + HOSTILE), True)

        status, _, csv = client.request("GET", f"/api/diario/{newest}/lineas-es.csv")
        expect("the lines as a Spanish CSV", (status, csv[:3]), (200, b"\xef\xbb\xbf"))
        sheets, formulas = calc_cells(save(work, "lineas-es.csv", csv), work,
                                      "CSV:59,34,76,1,,3082")
        total = sum(float(row[12][1]) for row in sheets[0][1:])
        expect("Calc reads its adjustments as numbers adding up to the report's Total General",
               (all(row[12][0] == "float" for row in sheets[0][1:]), total, formulas),
               (True, total_general, 0))
        status, _, book = client.request("GET", f"/api/diario/{newest}/lineas.xlsx")
        sheets, formulas = calc_cells(save(work, "todas.xlsx", book), work)
        expect("the whole run's workbook: its Total General is the report's",
               (sheets[0][-1][0][2], float(sheets[0][-1][12][1]), len(sheets), formulas),
               ("Total General", total_general, 3, 0))

        status, _, book = client.request("GET", f"/api/diario/1/diferencias/{newest}.xlsx")
        expect("a comparison as a workbook", status, 200)
        sheets, formulas = calc_cells(save(work, "cambios.xlsx", book), work)
        expect("its sheets: the changes and the summary", (len(sheets), sheets[1][2][0][2], formulas),
               (2, "Total reajuste", 0))
        expect("the summary's totals are numbers", sheets[1][2][1][0], "float")

        for path in (f"/api/diario/{newest}/grafico.svg",
                     f"/api/diario/1/diferencias/{newest}/grafico.svg"):
            status, headers, svg = client.request("GET", path)
            h = dict(headers)
            expect(f"{path} is a picture", (status, h.get("Content-Type", "")[:13],
                                            "default-src 'none'" in h.get("Content-Security-Policy", ""),
                                            b"<title id=" in svg, b"<script" in svg),
                   (200, "image/svg+xml", True, True, False))

        bad = client.request("GET", f"/api/diario/{newest}/lineas.xlsx?empleado=%27%3B--")[0]
        expect("a filter that is not a code is refused", bad, 400)
        extra = client.request("GET", "/api/diario.xlsx?x=1")[0]
        expect("an unknown field is refused", extra, 400)
        anonymous = ss.Client(server, visit=False)
        expect("without a session no download", anonymous.request("GET", "/api/diario.xlsx")[0] in
               (401, 403), True)


if __name__ == "__main__":
    main()
