// The journal's exports and the report's paper through the real binary, on the demo payroll:
// `show --xlsx --csv-es --grafico`, `runs --xlsx`, `diff --xlsx --grafico` opened by LibreOffice
// Calc (numbers are numbers, the totals are the report's Total General, no formula); a run on
// Letter (`--papel carta`) gives Letter pages, the journal keeps the paper and `reprint` lays the
// report out on it again, or on another paper when asked; an unknown paper is refused by name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "support/e2e.h"
#include "support/pdf_text.h"
#include "support/spreadsheet.h"

namespace tavir::testing {
namespace {

struct Demo {
  ScratchDir scratch;
  std::string dir, db;
  double total_general = -1;  // the closing summary's Total General of run 1
};

// The demo payroll with its run 1, in a folder with blanks in its name.
void MakeDemo(Demo& d) {
  d.dir = d.scratch.path() + "/la demo";
  d.db = d.dir + "/tavir-demo.db";
  RunResult r = RunTavir({"demo", "--carpeta", d.dir, "--empleados", "20", "--silencio"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("Total General: ([0-9,]+)"))) << r.out;
  std::string figure = m[1];
  std::erase(figure, ',');
  d.total_general = std::strtod(figure.c_str(), nullptr);
}

double Figure(const CalcCell& c) { return std::strtod(c.value.c_str(), nullptr); }

std::string PageSize(const std::string& pdf) {
  std::smatch m;
  const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
  return std::regex_search(info, m, std::regex(R"(Page size:\s+(\S+ x \S+) pts)")) ? m[1].str()
                                                                                   : "";
}

TEST(JournalExports, ShowRunsAndDiffOpenInCalcWithTheReportsTotal) {
  TAVIR_NEED_SERVER(CalcAvailable(), "LibreOffice Calc (soffice)");
  Demo d;
  MakeDemo(d);
  ASSERT_GT(d.total_general, 0);
  const std::string xlsx = d.dir + "/corrida 1.xlsx", csv = d.dir + "/corrida 1.csv";
  const std::string svg = d.dir + "/corrida 1.svg";
  RunResult show =
      RunTavir({"show", "1", "--db", d.db, "--xlsx", xlsx, "--csv-es", csv, "--grafico", svg});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Planilla (XLSX) en " + xlsx), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Gráfico (SVG) en " + svg), std::string::npos) << show.out;
  for (const std::string& file : {xlsx, csv, svg}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
  const CalcBook book = ReadFods(CalcConvert(xlsx, "fods", d.dir));
  const CalcBook spanish = ReadFods(CalcConvert(csv, "fods", d.dir, "CSV:59,34,76,1,,3082"));
  EXPECT_EQ(book.formulas, 0);
  EXPECT_EQ(spanish.formulas, 0);
  ASSERT_EQ(book.sheets.size(), 3u);
  const CalcSheet& s = book.sheets[0];
  EXPECT_EQ(s.name, "Corrida 1");
  // The lines added up per concept and per employee come to the same Total General.
  EXPECT_EQ(book.sheets[1].name, "Por concepto");
  EXPECT_EQ(book.sheets[2].name, "Por empleado");
  for (const CalcSheet* by : {&book.sheets[1], &book.sheets[2]}) {
    const std::size_t last = by->rows.size() - 1;
    EXPECT_EQ(by->At(last, 0).text, "Total General") << by->name;
    EXPECT_EQ(Figure(by->At(last, 8)), d.total_general) << by->name;
    EXPECT_EQ(by->At(0, 8).text, "Reajuste") << by->name;
  }
  std::set<std::string> concepts, employees;
  for (std::size_t r = 1; r + 1 < s.rows.size(); ++r) {
    employees.insert(s.At(r, 0).text);
    concepts.insert(s.At(r, 2).text);
  }
  EXPECT_EQ(book.sheets[1].rows.size(), concepts.size() + 2);  // with the header and totals
  EXPECT_EQ(book.sheets[2].rows.size(), employees.size() + 2);
  EXPECT_EQ(s.At(0, 1).text, "Apellidos y nombre");
  ASSERT_GT(s.rows.size(), 3u);
  const std::size_t total_row = s.rows.size() - 1;
  EXPECT_EQ(s.At(total_row, 0).text, "Total General");
  EXPECT_EQ(Figure(s.At(total_row, 12)), d.total_general);
  double sum = 0;
  const CalcSheet& es = spanish.sheets.at(0);
  ASSERT_EQ(es.rows.size(), s.rows.size() - 1);  // no totals row
  for (std::size_t r = 1; r < es.rows.size(); ++r) {
    ASSERT_EQ(es.At(r, 12).type, "float") << r;
    ASSERT_EQ(s.At(r, 12).type, "float") << r;
    sum += Figure(es.At(r, 12));
  }
  EXPECT_EQ(sum, d.total_general);
  const std::string picture = ReadWholeFile(svg);
  EXPECT_NE(picture.find("<title id=\"grafico-titulo\">Corrida 1: "), std::string::npos);

  // The runs list.
  const std::string runs = d.dir + "/corridas.xlsx";
  RunResult listed = RunTavir({"runs", "--db", d.db, "--xlsx", runs});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const CalcBook runs_book = ReadFods(CalcConvert(runs, "fods", d.dir));
  ASSERT_EQ(runs_book.sheets.size(), 1u);
  const CalcSheet& rs = runs_book.sheets[0];
  EXPECT_EQ(rs.At(0, 0).text, "Corrida");
  EXPECT_EQ(rs.At(1, 0).type, "float");
  EXPECT_EQ(Figure(rs.At(1, 0)), 1);
  EXPECT_EQ(rs.At(1, 1).text, "completada");
  EXPECT_EQ(rs.At(1, 3).type, "date");
  EXPECT_EQ(rs.At(1, 9).type, "float");
  // `runs` draws no picture.
  EXPECT_EQ(RunTavir({"runs", "--db", d.db, "--grafico", d.dir + "/x.svg"}).status, 1);

  // A salary corrected: run 1 against a run now.
  int status = 0;
  CommandOutput("sqlite3 '" + d.db +
                    "' \"UPDATE HSL SET SALARIO = SALARIO * 1.02 WHERE Empleado = '100014'\"",
                &status);
  ASSERT_EQ(status, 0);
  const std::string diff = d.dir + "/cambios.xlsx", diff_svg = d.dir + "/cambios.svg";
  RunResult compared =
      RunTavir({"diff", "1", "--prueba", "--db", d.db, "--xlsx", diff, "--grafico", diff_svg});
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_NE(compared.out.find(" diferencias"), std::string::npos) << compared.out;
  const CalcBook diff_book = ReadFods(CalcConvert(diff, "fods", d.dir));
  EXPECT_EQ(diff_book.formulas, 0);
  ASSERT_EQ(diff_book.sheets.size(), 2u);
  EXPECT_EQ(diff_book.sheets[0].name, "Cambios");
  EXPECT_EQ(diff_book.sheets[0].At(1, 1).text, "100014");
  EXPECT_EQ(diff_book.sheets[0].At(1, 0).text, "cambiada");
  const CalcSheet& summary = diff_book.sheets[1];
  EXPECT_EQ(summary.At(2, 0).text, "Total reajuste");
  EXPECT_EQ(Figure(summary.At(2, 1)), d.total_general);
  EXPECT_GT(Figure(summary.At(2, 2)), d.total_general);
  EXPECT_NE(ReadWholeFile(diff_svg).find("comparada con ahora"), std::string::npos);
}

// An export named as the payroll database, or one of its companion files, is refused and the
// database stays whole.
TEST(JournalExports, NeverWrittenOverTheDatabase) {
  Demo d;
  MakeDemo(d);
  const std::string before = ReadWholeFile(d.db);
  struct Case {
    std::vector<std::string> args;
  } const kCases[] = {
      {{"show", "1", "--db", d.db, "--xlsx", d.db}},
      {{"show", "1", "--db", d.db, "--grafico", d.db + "-wal"}},
      {{"diff", "1", "--prueba", "--db", d.db, "--csv-es", d.db}},
      {{"runs", "--db", d.db, "--xlsx", d.db + "-journal"}},
  };
  for (const Case& c : kCases) {
    RunResult r = RunTavir(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_NE(r.err.find("es un archivo de la base de datos de la nómina"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(ReadWholeFile(d.db), before);
  EXPECT_EQ(RunTavir({"runs", "--db", d.db}).status, 0);
}

TEST(ReportPaperCommandLine, RunAndReprintOnTheOfficesPaper) {
  Demo d;
  MakeDemo(d);
  const std::string letter = d.dir + "/carta.pdf";
  RunResult run = RunTavir({"run",     "--db",  d.db,       "--tipo",         "01",
                            "--clase", "01",    "--ano",    "2024",           "--mes",
                            "07",      "--prd", "01",       "--again",        "--quiet",
                            "--papel", "Carta", "--device", "disk=" + letter, "--print"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PageSize(letter), "792 x 612");
  RunResult shown = RunTavir({"show", "2", "--db", d.db});
  EXPECT_NE(shown.out.find("--papel carta"), std::string::npos) << shown.out;

  // The reprint lays the report out on the run's paper again, or on the one it is given.
  const std::string again = d.dir + "/de nuevo.pdf", a4 = d.dir + "/a4.pdf";
  RunResult reprint = RunTavir({"reprint", "2", "--db", d.db, "--destino", "disco=" + again});
  ASSERT_EQ(reprint.status, 0) << reprint.err;
  EXPECT_EQ(PageSize(again), "792 x 612");
  EXPECT_EQ(PdfPageCount(again), PdfPageCount(letter));
  RunResult on_a4 =
      RunTavir({"reprint", "2", "--db", d.db, "--papel", "A4", "--destino", "disco=" + a4});
  ASSERT_EQ(on_a4.status, 0) << on_a4.err;
  EXPECT_EQ(PageSize(a4), "841.896 x 595.296");
  // Run 1, on the report's own paper, reprints on it.
  const std::string own = d.dir + "/propio.pdf";
  ASSERT_EQ(RunTavir({"reprint", "1", "--db", d.db, "--destino", "disco=" + own}).status, 0);
  EXPECT_EQ(PageSize(own), "1008 x 792");

  RunResult unknown = RunTavir({"run", "--db", d.db, "--tipo", "01", "--clase", "01", "--año",
                                "2024", "--mes", "07", "--prd", "01", "--papel", "legal"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("papel desconocido: legal (carta, oficio, a4 o propio)"),
            std::string::npos)
      << unknown.err;
}

}  // namespace
}  // namespace tavir::testing
