// The report as a clerk gets it, through the real run: a multi-page PDF whose page header repeats,
// whose employee groups and totals are right and whose page-foot totals run on to the figures of
// the whole report; the metafile destination; printing to a file, to the spooler (the private
// CUPS server of scripts/cups-test-server), or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "demo/demo_data.h"
#include "outside/base/decimal.h"
#include "outside/report/pictures.h"
#include "run/tavir.h"
#include "state/context.h"
#include "support/db_fixture.h"
#include "support/e2e.h"
#include "support/scratch.h"

namespace tavir::testing {
namespace {

std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<std::string> SplitPages(const std::string& text) {
  std::vector<std::string> pages;
  std::stringstream in(text);
  std::string page;
  while (std::getline(in, page, '\f')) {
    if (page.find_first_not_of(" \n") != std::string::npos) pages.push_back(page);
  }
  return pages;
}

int Count(const std::string& text, const std::regex& re) {
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// The numbers of the last "Total General" line of a page, as printed.
std::vector<std::string> GeneralTotals(const std::string& page) {
  std::vector<std::string> numbers;
  std::size_t at = page.rfind("Total General");
  if (at == std::string::npos) return numbers;
  std::string line = page.substr(at, page.find('\n', at) - at);
  std::regex number("-?[0-9][0-9,]*\\.?[0-9]*");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(it->str());
  }
  return numbers;
}

double Plain(const std::string& grouped) {
  std::string s;
  for (char c : grouped)
    if (c != ',') s += c;
  return ParseReal(s);
}

class ReportOutput : public E2eTest {
 protected:
  // A demo payroll big enough for several pages.
  DemoPeriod Fill(int employees) {
    DemoSize size;
    size.employees = employees;
    DemoPeriod period;
    Status e = BuildDemoDatabase(db().db(), size, &period);
    EXPECT_TRUE(e.ok()) << e.text;
    return period;
  }
  std::vector<std::string> Args(const DemoPeriod& p, std::vector<std::string> extra) {
    std::vector<std::string> args = {"run",     "--db",  db().uri(), "--tipo", p.tipo,
                                     "--clase", p.clase, "--ano",    p.ano,    "--mes",
                                     p.mes,     "--prd", p.prd,      "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
};

TEST_P(ReportOutput, PagesCarryHeadersGroupsAndRunningTotals) {
  DemoPeriod p = Fill(25);
  const std::string pdf = db().dir() + "/report.pdf", csv = db().dir() + "/lines.csv";
  RunResult r = RunTavir(Args(p, {"--device", "disk=" + pdf, "--print", "--preview-dir",
                                  db().dir() + "/preview", "--lines-csv", csv}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Capture("pdftotext -layout '" + pdf + "' - 2>&1");
  const std::vector<std::string> pages = SplitPages(text);
  ASSERT_GE(pages.size(), 3u) << text;

  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string& page = pages[i];
    EXPECT_NE(page.find("Novedades de Retroactividad"), std::string::npos) << "page " << i + 1;
    EXPECT_NE(page.find("Periodo de Pago : Del"), std::string::npos) << "page " << i + 1;
    EXPECT_NE(page.find("Apellidos y Nombre"), std::string::npos) << "page " << i + 1;
    EXPECT_TRUE(std::regex_search(page, std::regex("Pagina +" + std::to_string(i + 1) + "\\b")))
        << "page " << i + 1;
    EXPECT_NE(page.find("Total General"), std::string::npos) << "page " << i + 1;
  }

  CsvTable lines = ReadLinesCsv(csv);
  std::vector<std::string> employees;
  for (const auto& row : lines.Records()) {
    if (employees.empty() || employees.back() != row.at("EMPLEADO"))
      employees.push_back(row.at("EMPLEADO"));
  }
  // One employee header per employee, even when the employee's lines cross a page break, and one
  // employee total each.
  for (const std::string& code : employees) {
    EXPECT_EQ(Count(text, std::regex("(^|\\n) *" + code + " {2,}\\S")), 1) << code;
  }
  EXPECT_EQ(Count(text, std::regex("Total Empleado")), static_cast<int>(employees.size()));

  // The page totals run on from page to page: the retro value column never goes down, and on the
  // last page the six sums are those of the whole report.
  double previous = -1;
  for (const std::string& page : pages) {
    std::vector<std::string> totals = GeneralTotals(page);
    ASSERT_EQ(totals.size(), 6u) << page;
    EXPECT_GE(Plain(totals[5]), previous);
    previous = Plain(totals[5]);
  }
  const char* columns[] = {"HORANTCPT", "HORACTCPT", "HORPGDCPT",
                           "VLRPGDCPT", "VLRTTLCPT", "VLRRETCPT"};
  std::vector<std::string> last = GeneralTotals(pages.back());
  for (int c = 0; c < 6; ++c) {
    double sum = 0;
    for (const auto& row : lines.Records()) sum += ParseReal(row.at(columns[c]));
    const int decimals = c < 3 ? 2 : 0;
    std::string shown =
        report::FormatPicture(c < 3 ? "N-9.2" : "N-11", "", RoundHalfAwayFromZero(sum, decimals));
    EXPECT_EQ(last[c], shown.substr(shown.find_first_not_of(' '))) << columns[c];
  }
}

TEST_P(ReportOutput, MetafileDestinationLeavesNumberedPagesAndTheirList) {
  DemoPeriod p = Fill(12);
  const std::string base = db().dir() + "/paginas";
  RunResult r = RunTavir(Args(
      p, {"--device", "metafile=" + base, "--no-print", "--preview-dir", db().dir() + "/preview"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream list(base + ".wsy");
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%03zu.wmf", i);
    EXPECT_EQ(lines[i], base + name);
    const std::string svg = Capture("wmf2svg -o /dev/stdout '" + lines[i] + "' 2>/dev/null");
    // Every text carries its letters' advances: libwmf draws it one element per letter.
    std::string texts;
    std::regex element(R"(<text[^>]*>([^<]*)</text>)");
    for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
      texts += (*it)[1].str();
    }
    EXPECT_NE(texts.find("Novedades de Retroactividad"), std::string::npos) << lines[i];
    EXPECT_NE(texts.find("Pagina"), std::string::npos) << lines[i];
  }
}

// The spooler's job reaches a printer of the test's own on the private CUPS server.
TEST_P(ReportOutput, ThePreviewAnswerDecidesWhetherTheSpoolerGetsTheReport) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  PrintServer::Printer printer;
  DemoPeriod p = Fill(3);
  RunResult no = RunTavir(Args(p, {"--device", "printer=" + printer.name(), "--copies", "2",
                                   "--no-print", "--preview-dir", db().dir() + "/a"}));
  ASSERT_EQ(no.status, 0) << no.err;
  EXPECT_EQ(JobIdIn(no.out), "") << no.out;
  EXPECT_FALSE(std::ifstream(printer.output()).good());
  // The same period again (told to add its novelties a second time, which this test ignores).
  RunResult yes = RunTavir(Args(p, {"--device", "printer=" + printer.name(), "--copies", "2",
                                    "--print", "--preview-dir", db().dir() + "/b", "--again"}));
  ASSERT_EQ(yes.status, 0) << yes.err;
  ASSERT_TRUE(PrintServer::WaitForJob(JobIdIn(yes.out))) << yes.out;
  // The printed file is the report, twice.
  const int pages = PdfPageCount(db().dir() + "/b/Novedades de Retroactividad.pdf");
  ASSERT_GT(pages, 0);
  EXPECT_EQ(PdfPageCount(printer.output()), 2 * pages);
  EXPECT_NE(no.out.find(db().dir() + "/a"), std::string::npos) << no.out;
}

TEST_P(ReportOutput, DiskDestinationWritesThePdfOnlyWhenPrinting) {
  DemoPeriod p = Fill(3);
  const std::string pdf = db().dir() + "/salida.pdf";
  RunResult no = RunTavir(Args(p, {"--device", "disk=" + pdf, "--no-print"}));
  ASSERT_EQ(no.status, 0) << no.err;
  EXPECT_FALSE(std::ifstream(pdf).good());
  RunResult yes = RunTavir(Args(p, {"--device", "disk=" + pdf, "--print", "--again"}));
  ASSERT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(ReadWholeFile(pdf).substr(0, 5), "%PDF-");
}

TAVIR_E2E_BACKENDS(ReportOutput);

// Only "Disco" spelled so redirects printing to a file: "disco" selects the printer instead. The
// device word comes from an embedding application's own dialog here, since the command line
// always spells it right.
TEST(ReportDevice, LowerCaseDiscoDoesNotRedirectToAFile) {
  DbFixture fx;
  DemoPeriod p;
  ASSERT_TRUE(BuildDemoDatabase(fx.db(), DemoSize{3, 10, 3, 6, 1, 1}, &p).ok());
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  PrintServer::Printer printer;
  // The printer's device is left as it was (the system's default): lp takes LPDEST for it.
  ScopedEnv destination("LPDEST", printer.name());
  const std::string pdf = fx.dir() + "/no-debe-existir.pdf";
  std::ostringstream out, err;
  RunOptions options;
  options.print_answer = true;
  options.quiet = true;
  options.preview_dir = fx.dir() + "/preview";
  App app(fx.db(), options, nullptr, out, err, false);
  app.choose_device = [&](DeviceGlobals& dvx) {
    dvx.PROCESO = "Retroactivo";
    dvx.DESTINO = "disco";
    dvx.TMPFILE = pdf;
    dvx.GENPRINT = "PDF";
    return Status::Ok();
  };
  app.t.PRT.rec.TIPO_NOM = p.tipo;
  app.t.PRT.rec.CLASE_NOM = p.clase;
  ASSERT_TRUE(testing::Read(app.t.PRT.FetchByKey()));
  app.GLO.period.tipo = p.tipo;
  app.GLO.period.clase = p.clase;
  app.GLO.period.ano = p.ano;
  app.GLO.period.mes = p.mes;
  app.GLO.period.prd = p.prd;
  EXPECT_EQ(TAVIR(app), RunOutcome::kCompleted) << err.str();
  EXPECT_EQ(app.GLOBALRESPONSE, RunStatus::kCompleted);
  EXPECT_FALSE(std::ifstream(pdf).good());
  ASSERT_TRUE(PrintServer::WaitForJob(JobIdIn(out.str()))) << out.str();
  EXPECT_GT(PdfPageCount(printer.output()), 0);
}

}  // namespace
}  // namespace tavir::testing
