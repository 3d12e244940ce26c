/*
 * Writes tables and a picture to the files a command was asked for, and declares the options that
 * name those files. An empty path means "not asked for" throughout. WriteExports does not compare
 * its paths with the database's files, so a caller has to run ExportsClearOfDatabase first.
 */
#include "cli/sheet_exports.h"

#include <CLI/CLI.hpp>

#include "cli/journal_access.h"
#include "outside/base/files.h"
#include "outside/report/paper.h"
#include "outside/sheet/sheet_file.h"
#include "outside/sheet/spanish_csv.h"
#include "outside/sheet/xlsx_writer.h"

namespace tavir {

// The chain stops at the first path refused; the ones after it are not checked.
bool ExportsClearOfDatabase(const Database& db, const ExportFiles& files, std::ostream& err) {
  return OutputClearOfDatabase(db, files.xlsx, err) &&
         OutputClearOfDatabase(db, files.csv_es, err) &&
         OutputClearOfDatabase(db, files.picture, err);
}

bool WriteExports(const ExportFiles& files, const std::string& title,
                  const std::vector<sheet::Table>& tables, const std::string& svg,
                  std::ostream& out, std::ostream& err) {
  if (!files.picture.empty() && svg.empty()) {
    err << "Este comando no dibuja un gráfico\n";
    return false;
  }
  bool ok = true;
  // Reports one file's outcome. Nothing sets ok back to true, so one failure decides the result:
  // if the workbook fails and the CSV succeeds, the CSV is named on `out` and the function still
  // returns false.
  auto said = [&](const Status& written, const std::string& what, const std::string& path) {
    if (!written.ok()) {
      err << written.text << '\n';
      ok = false;
      return;
    }
    out << what << " en " << path << '\n';
  };
  if (!files.xlsx.empty()) {
    said(sheet::WriteXlsx(files.xlsx, title, tables), "Planilla (XLSX)", files.xlsx);
  }
  // front() needs at least one table, hence the second test.
  if (!files.csv_es.empty() && !tables.empty()) {
    said(sheet::WriteSpanishCsv(files.csv_es, tables.front()), "Planilla (CSV en español)",
         files.csv_es);
  }
  if (!files.picture.empty()) {
    // The callback writes to the temporary path it is handed, but its message names the path the
    // user typed, the only one they would recognize.
    said(sheet::ReplaceFile(files.picture,
                            [&](const std::string& temporary) {
                              if (WriteWholeFile(temporary, svg)) return Status::Ok();
                              return Status::Failure("No se puede escribir el gráfico " +
                                                     files.picture);
                            }),
         "Gráfico (SVG)", files.picture);
  }
  return ok;
}

}  // namespace tavir

namespace tavir {

void AddExportOptions(CLI::App& command, ExportFiles& files, bool picture) {
  command.add_option("--xlsx", files.xlsx, "Escribe además una planilla Excel en ARCHIVO (XLSX)")
      ->type_name("ARCHIVO");
  command
      .add_option("--csv-es", files.csv_es,
                  "Escribe además una planilla en ARCHIVO (CSV con ';' y coma decimal)")
      ->type_name("ARCHIVO");
  // Where the option is not declared, files.picture stays empty and WriteExports never reaches its
  // refusal for a missing drawing.
  if (picture) {
    command.add_option("--grafico", files.picture, "Dibuja además un gráfico en ARCHIVO (SVG)")
        ->type_name("ARCHIVO.svg");
  }
}

void AddPaperOption(CLI::App& command, std::string& paper) {
  command
      .add_option("--papel", paper,
                  "Papel del reporte: carta, oficio, a4 o propio (14 x 11 pulgadas, por omisión)")
      ->type_name("PAPEL")
      ->transform(CLI::Validator(
          [](std::string& name) -> std::string {
            // Runs only when the option is given; otherwise `paper` keeps the caller's value. A
            // text returned is CLI11's refusal, so the null case must leave before p is read.
            const report::Paper* p = report::FindPaper(name);
            if (p == nullptr)
              return "papel desconocido: " + name + " (" + report::PaperNames() + ")";
            name = p->name;
            return "";
          },
          "", "papel"));
}

}  // namespace tavir
