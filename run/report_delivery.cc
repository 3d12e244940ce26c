#include "run/report_delivery.h"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

#include "outside/base/files.h"
#include "outside/base/text.h"
#include "outside/desk/preview.h"
#include "outside/desk/spooler_messages.h"
#include "outside/report/paper.h"

namespace tavir {
namespace {

std::string Pages(int pages) {
  return std::to_string(pages) + (pages == 1 ? " página" : " páginas");
}

std::string Copies(int copies) {
  return std::to_string(copies) + (copies == 1 ? " copia" : " copias");
}

std::string PrinterName(const std::string& device) {
  return device.empty() ? "la impresora predeterminada" : "la impresora " + device;
}

void Undelivered(App& app, const char* caption, const std::string& why) {
  app.boxes.Show(caption, why);
  // The first failure is the one kept: if an incomplete report is followed by a failed export,
  // both are shown but the reason stays the incomplete report.
  if (app.undelivered.empty()) app.undelivered = why;
}

// The "MetaFile" destination, in any mixture of case.
bool ToMetafiles(const App& app) { return SameCode(app.DVX.DESTINO, "MetaFile"); }

// A word the shell takes as it stands: quoted when it holds anything but letters, digits and
// the few signs of paths and options.
std::string ShellWord(const std::string& word) {
  // An empty word needs quotes too, or it would vanish from the command line.
  bool plain = !word.empty();
  // The unsigned type matters: std::isalnum is undefined for negative values, which accented bytes
  // can be as plain char.
  for (unsigned char c : word) {
    if (!std::isalnum(c) &&
        std::string_view("/._-=:@+,").find(static_cast<char>(c)) == std::string_view::npos) {
      plain = false;
    }
  }
  if (plain) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: d'oro becomes 'd'\''oro'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Says that an output would be one of the database's own files.
bool RefuseOwnFile(App& app, const std::string& what) {
  app.boxes.Show("En Parametros",
                 what + " es un archivo de la base de datos de la nómina; elija otro nombre");
  return false;
}

// Why a printer or file destination did not get the report: the person's answer, or what the
// command said (only the options the person gave).
std::string WhyNotPrinted(const App& app, bool asked) {
  if (asked) return "se contestó que no a la pregunta de imprimir";
  if (!app.options.write_disk_file) return "se pidió no imprimir (--no-imprimir)";
  return "nadie pudo contestar la pregunta de imprimir";
}

// The --destino word that gets the report to where this run sent it: the one given, or the
// one the device menu's choice stands for.
std::string DestinationWord(const App& app) {
  if (!app.options.device.device.empty()) return ShellWord(app.options.device.device);
  const DeviceGlobals& dvx = app.DVX;
  if (SameText(dvx.DESTINO, "Pantalla")) return "pantalla";
  if (SameText(dvx.DESTINO, "Impresora")) {
    return IsBlank(dvx.PRINTER) ? "impresora" : ShellWord("impresora=" + RTrim(dvx.PRINTER));
  }
  if (SameText(dvx.DESTINO, "Disco")) return ShellWord("disco=" + RTrim(dvx.TMPFILE));
  if (ToMetafiles(app)) return ShellWord("metarchivo=" + RTrim(dvx.TMPFILE));
  return "DESTINO";
}

}  // namespace

bool OutputsClearOfDatabase(App& app, const std::string& preview_dir) {
  const std::string file = RTrim(app.DVX.TMPFILE);
  const std::string& lines = app.options.lines_csv;
  if (!lines.empty() && OwnsFile(app.db, lines)) {
    return RefuseOwnFile(app, "El archivo de líneas " + lines);
  }
  if (SameText(app.DVX.DESTINO, "Disco") && OwnsFile(app.db, file)) {
    return RefuseOwnFile(app, "El archivo del reporte " + file);
  }
  if (ToMetafiles(app)) {
    const std::filesystem::path base(file);
    if (OwnsFile(app.db, file + ".wsy") ||
        OwnsFileLike(app.db, base.parent_path().string(), base.filename().string(), ".wmf")) {
      return RefuseOwnFile(app, "Un metarchivo de " + file);
    }
  }
  if (!preview_dir.empty() && (OwnsFile(app.db, PrintPreview::ReportPath(preview_dir)) ||
                               OwnsFileLike(app.db, preview_dir, "page-", ".png"))) {
    return RefuseOwnFile(app, "Un archivo de la vista previa en " + preview_dir);
  }
  return true;
}

std::string OutputProblem(const App& app, std::string& caption) {
  Status ready;
  caption = "Impresión";
  if (SameText(app.DVX.DESTINO, "Disco")) {
    ready = CanWriteFile(RTrim(app.DVX.TMPFILE), "el archivo");
  } else if (ToMetafiles(app)) {
    caption = "Metarchivos";
    ready = CanWriteFile(MetafileCopyName(RTrim(app.DVX.TMPFILE), 1), "el metarchivo");
  } else if (SameText(app.DVX.DESTINO, "Impresora")) {
    ready = CheckPrinter(RTrim(app.DVX.PRINTER));
  }
  if (ready.ok() && !app.options.preview_dir.empty()) {
    caption = "Vista previa";
    ready = CanWriteFolder(app.options.preview_dir);
  }
  return ready.ok() ? "" : ready.text;
}

report::Output ReportFilesIn(const std::string& work_dir, std::shared_ptr<PlacedFiles> placed) {
  report::Output output;
  // Page metafiles for the metafile export only: at their names, in the folder where a name is
  // taken (the export replaces an earlier run's copies only at the end).
  if (placed) output.image_dir = work_dir;
  output.placed_images = std::move(placed);
  output.pdf_path = work_dir + "/report.pdf";
  output.png_dir = work_dir + "/png";
  std::filesystem::create_directories(output.png_dir);
  return output;
}

std::shared_ptr<PlacedFiles> MetafilesInPlace(const App& app) {
  if (!ToMetafiles(app)) return nullptr;
  // The base name is captured by value because the function that builds the names outlives this
  // call.
  return std::make_shared<PlacedFiles>(
      [base = RTrim(app.DVX.TMPFILE)](int n) { return MetafileCopyName(base, n); });
}

std::string PreviewFolder(const App& app) {
  std::string dir = app.options.preview_dir;
  if (dir.empty()) dir = PerUserTempDir("tavir-preview");
  if (dir.empty()) dir = MakePrivateTempDir("tavir-preview");
  return dir;
}

void EndReport(RunState& rs, App& app, report::Report& report, PlacedFiles* placed) {
  report.EndLastPage();
  // The page files are complete once the report's output is closed; the page list stays.
  report.Close();
  if (!report.Error().ok()) SayReportIncomplete(app, report.Error().text);
  rs.PreviewImageQueue = report.PageFiles();
  if (ToMetafiles(app)) {
    // The pages already at their names are copies from here on, as far as the export gets.
    if (placed) placed->Keep();
    SayMetafileExport(
        app, ExportMetafiles(rs.PreviewImageQueue, app.DVX.TMPFILE, app.options.device.paper),
        RTrim(app.DVX.TMPFILE));
  }
}

PreviewAnswer ShowPreview(App& app, report::Report& report, const std::string& preview_dir,
                          const std::string& lines_csv) {
  PreviewReport shown;
  shown.pdf_path = report.PdfPath();
  shown.png_pages = report.PreviewImages();
  shown.page_count = report.PageCount();
  shown.preview_dir = preview_dir;
  shown.lines_csv = lines_csv;
  const PreviewAnswer answer = app.desk.Preview(shown);
  // Only a folder the user named is worth a failure message; a missed copy to the default folder
  // goes unmentioned. The answer is returned either way.
  if (!answer.kept && !app.options.preview_dir.empty()) {
    SayPreviewMissing(app, app.options.preview_dir);
  }
  return answer;
}

void SetUpPrinter(App& app) {
  if (SameText(app.DVX.DESTINO, "Disco")) {
    app.DVX.SAVPRINTER = Fixed(app.printer.Device(), 30);
    app.printer.SetDevice(RTrim(app.DVX.GENPRINT));
    app.printer.SetPrintToFile(RTrim(app.DVX.TMPFILE));
  } else if (!IsBlank(app.DVX.PRINTER)) {
    app.printer.SetDevice(RTrim(app.DVX.PRINTER));
  }
  app.printer.SetCopies(app.DVX.NCOPIAS);
  // The report's pages are the paper's: the spooler takes that paper, not the printer's own
  // (the layout's own 14 x 11 inches is no paper a printer holds, so it is left to the printer).
  const report::Paper* paper = report::FindPaper(app.options.device.paper);
  app.printer.SetMedia(paper != nullptr ? paper->media : "");
}

void SayReportIncomplete(App& app, const std::string& why) { Undelivered(app, "Reporte", why); }

void SayMetafileExport(App& app, const MetafileExport& done, const std::string& base) {
  if (!done.status.ok()) return Undelivered(app, "Metarchivos", done.status.text);
  // An export without an error but without pages still counts as undelivered. With 3 copies and
  // base "ret", the line below reads "3 páginas en ret001.wmf ...".
  if (done.copies == 0) return Undelivered(app, "Metarchivos", "el reporte no tiene páginas");
  *app.out << "Metarchivos: " << Pages(done.copies) << " en " << base << "001.wmf ... y la lista "
           << done.list << '\n';
}

void SayPreviewMissing(App& app, const std::string& dir) {
  Undelivered(app, "Vista previa", "no se pudo copiar el reporte a la carpeta " + dir);
}

void PrintAndSay(App& app, bool print, bool asked, const std::string& pdf_path, int pages) {
  const Printer& printer = app.printer;
  if (!print) {
    // Only the preview was asked for, or a person answered no: say what the destination missed.
    std::string missed;
    if (printer.PrintsToFile()) {
      missed = "El archivo " + printer.File() + " no se escribió: ";
    } else if (SameText(app.DVX.DESTINO, "Impresora")) {
      missed = "No se imprimió en " + PrinterName(printer.Device()) + " (" +
               Copies(printer.Copies()) + "): ";
    }
    if (missed.empty()) return;
    *app.out << missed << WhyNotPrinted(app, asked) << '.';
    // Posted novelties must not be posted again: the report comes from the journal.
    if (!app.options.dry_run && app.journal_run > 0) *app.out << ' ' << HowToGetTheReportAgain(app);
    *app.out << '\n';
    return;
  }
  PrintReceipt receipt;
  if (Status printed = printer.Print(pdf_path, &receipt); !printed.ok()) {
    return Undelivered(app, "Impresión", printed.text);
  }
  if (!receipt.file.empty()) {
    *app.out << "Reporte escrito en " << receipt.file << " (" << Pages(pages) << ")\n";
    return;
  }
  *app.out << "Reporte impreso en " << PrinterName(receipt.printer)
           << (receipt.default_printer.empty() ? "" : " (" + receipt.default_printer + ")")
           << (receipt.job.empty() ? "" : ": trabajo " + receipt.job) << ", "
           << Copies(receipt.copies) << " de " << Pages(pages) << '\n';
}

std::string HowToGetTheReportAgain(const App& app) {
  const std::string device = DestinationWord(app);
  const std::string run = app.journal_run > 0 ? std::to_string(app.journal_run) : "CORRIDA";
  std::string said =
      "No repita la corrida: registraría las novedades otra vez. El reporte se obtiene de nuevo, "
      "del diario de corridas y sin tocar las novedades, con: tavir reprint " +
      run + " --db " + ShellWord(app.db.DisplayName()) + " --destino " + device;
  // A printer gets the report only when printing; a file named on the command line is written.
  const std::string word = Upper(app.options.device.device.substr(0, 9));
  if (SameText(app.DVX.DESTINO, "Impresora") || word.rfind("PRINTER", 0) == 0 ||
      word.rfind("IMPRESORA", 0) == 0) {
    said += " --imprimir";
  }
  if (app.journal_run <= 0) said += " (tavir runs da el número de la corrida)";
  return said + ".";
}

std::string NotDeliveredMessage(const App& app, const std::string& why, bool dry_run) {
  // Trailing periods and blanks are cut because the sentence adds its own period: "sin papel. "
  // becomes "sin papel".
  std::string reason = why;
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  // A dry run posted no novelties, so the warning against repeating it and the reprint command do
  // not apply.
  if (dry_run) {
    return "El reporte no se entregó: " + reason + ". Nada se escribió en la base de datos.";
  }
  return "Las novedades ya están registradas en la base de datos, pero el reporte no se entregó: " +
         reason + ". " + HowToGetTheReportAgain(app);
}

// Becomes the kept reason only when no earlier delivery failure was recorded.
void SayLinesNotWritten(App& app, const std::string& why) { Undelivered(app, "", why); }

}  // namespace tavir
