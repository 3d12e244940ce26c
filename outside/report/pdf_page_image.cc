#include "outside/report/pdf_page_image.h"

#include <filesystem>
#include <functional>
#include <thread>

#include "outside/base/process.h"

namespace tavir::report {

bool DrawPdfPage(const std::string& pdf_path, int page, int dpi, const std::string& png_path,
                 std::string& error) {
  namespace fs = std::filesystem;
  const std::string suffix = ".png";
  if (page < 1 || dpi < 10 || dpi > 600 || png_path.size() <= suffix.size() ||
      png_path.compare(png_path.size() - suffix.size(), suffix.size(), suffix) != 0) {
    error = "pagina o resolucion no valida";
    return false;
  }
  // poppler's renderer draws exactly one page; it adds ".png" to the name it is given.
  const std::string root = png_path.substr(0, png_path.size() - suffix.size());
  // Each drawing has its own scratch name: two requests for one page may draw it at once.
  const std::string partial =
      root + ".part" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  ProcessResult r =
      RunProgram({"pdftoppm", "-f", std::to_string(page), "-l", std::to_string(page), "-r",
                  std::to_string(dpi), "-png", "-singlefile", pdf_path, partial});
  std::error_code ec;
  if (!r.started || r.exit_status != 0 || !fs::exists(partial + ".png", ec)) {
    fs::remove(partial + ".png", ec);
    error = r.started ? "la pagina " + std::to_string(page) + " no se pudo dibujar"
                      : "no se encontro el programa pdftoppm (paquete poppler-utils)";
    return false;
  }
  // Renamed whole, so that two requests for one page never read a half-written image.
  fs::rename(partial + ".png", png_path, ec);
  if (ec) {
    error = "no se pudo guardar la imagen de la pagina";
    return false;
  }
  return true;
}

}  // namespace tavir::report
