#include "cli/sheet_exports.h"

#include "outside/base/files.h"
#include "outside/sheet/sheet_file.h"
#include "outside/sheet/spanish_csv.h"
#include "outside/sheet/xlsx_writer.h"

namespace tavir {

bool WriteExports(const ExportFiles& files, const std::string& title,
                  const std::vector<sheet::Table>& tables, const std::string& svg,
                  std::ostream& out, std::ostream& err) {
  bool ok = true;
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
  if (!files.csv_es.empty() && !tables.empty()) {
    said(sheet::WriteSpanishCsv(files.csv_es, tables.front()), "Planilla (CSV en español)",
         files.csv_es);
  }
  if (!files.picture.empty()) {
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
