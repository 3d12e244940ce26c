#include "run/report_delivery.h"

#include "outside/base/text.h"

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
  if (app.undelivered.empty()) app.undelivered = why;
}

}  // namespace

void SayReportIncomplete(App& app, const std::string& why) { Undelivered(app, "Reporte", why); }

void SayMetafileExport(App& app, const MetafileExport& done, const std::string& base) {
  if (!done.status.ok()) return Undelivered(app, "Metarchivos", done.status.text);
  if (done.copies == 0) return Undelivered(app, "Metarchivos", "el reporte no tiene páginas");
  *app.out << "Metarchivos: " << Pages(done.copies) << " en " << base << "001.wmf ... y la lista "
           << done.list << '\n';
}

void SayPreviewMissing(App& app, const std::string& dir) {
  Undelivered(app, "Vista previa", "no se pudo copiar el reporte a la carpeta " + dir);
}

void PrintAndSay(App& app, bool print, const std::string& pdf_path, int pages) {
  const Printer& printer = app.printer;
  if (!print) {
    // Only the preview was asked for, or a person answered no: say what the destination missed.
    if (printer.PrintsToFile()) {
      *app.out << "El archivo " << printer.File() << " no se escribió: disk=ARCHIVO escribe el "
               << "archivo al imprimir; agregue --print (o conteste s en la vista previa).\n";
    } else if (SameText(app.DVX.DESTINO, "Impresora")) {
      *app.out << "No se imprimió en " << PrinterName(printer.Device()) << " ("
               << Copies(printer.Copies()) << "): printer imprime al confirmar la vista "
               << "previa; agregue --print (o conteste s en la vista previa).\n";
    }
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

std::string HowToGetTheReportAgain() {
  return "No repita la corrida: registraría las novedades otra vez. El reporte podrá obtenerse de "
         "nuevo con el comando de reimpresión del diario de corridas cuando esté disponible (esta "
         "versión aún no lo tiene); mientras tanto, repita la corrida con los mismos datos y "
         "--dry-run: da el mismo reporte sin escribir en la base de datos.";
}

std::string NotDeliveredMessage(const std::string& why, bool dry_run) {
  std::string reason = why;
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (dry_run) {
    return "El reporte no se entregó: " + reason + ". Nada se escribió en la base de datos.";
  }
  return "Las novedades ya están registradas en la base de datos, pero el reporte no se entregó: " +
         reason + ". " + HowToGetTheReportAgain();
}

void SayLinesNotWritten(App& app, const std::string& why) { Undelivered(app, "", why); }

}  // namespace tavir
