#include "outside/desk/preview.h"

#include <filesystem>

#include "outside/base/files.h"

namespace tavir {

namespace {

constexpr const char* kReportFileName = "Novedades de Retroactividad.pdf";

// Yes is any answer that starts with s or S ("s", "si", "Si"); anything else is no.
bool IsYes(const std::string& answer) {
  std::size_t first = answer.find_first_not_of(" \t");
  return first != std::string::npos && (answer[first] == 's' || answer[first] == 'S');
}

}  // namespace

PrintPreview::PrintPreview(std::string dir, std::istream* in, std::ostream& out,
                           bool default_answer)
    : dir_(std::move(dir)), in_(in), out_(&out), default_answer_(default_answer) {}

void PrintPreview::Init(const std::vector<std::string>& page_images) {
  pages_ = page_images.size();
}

bool PrintPreview::Display(const std::string& pdf_path, const std::vector<std::string>& png_pages) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  pages_ = png_pages.size();
  fs::path dir(dir_);
  // A reused folder holds only this run's pages: an earlier, longer report's pages go first
  // (unless the pages were rendered into the folder itself).
  bool rendered_here = false;
  for (const auto& page : png_pages) {
    if (fs::equivalent(fs::path(page).parent_path(), dir, ec)) rendered_here = true;
  }
  if (!rendered_here) RemoveFilesLike(dir_, "page-", ".png");
  // The report and its page images are finished files: a second name serves as their copy.
  bool ok = LinkOrCopyFile(pdf_path, ReportPath(dir_));
  for (const auto& page : png_pages) {
    fs::path target = dir / fs::path(page).filename();
    // Pages already rendered into the preview folder stay where they are.
    if (!LinkOrCopyFile(page, target.string())) ok = false;
  }
  copied_ = ok;
  if (ok) {
    *out_ << "Vista previa: " << ReportPath(dir_) << " y " << pages_
          << (pages_ == 1 ? " página" : " páginas") << " en imagen PNG en " << dir_ << "\n";
  } else {
    *out_ << "No se pudo copiar el reporte a la vista previa en " << dir_ << "\n";
  }
  out_->flush();
  answered_ = false;
  if (in_ == nullptr) return default_answer_;
  *out_ << "¿Imprimir el reporte? (s/N) " << std::flush;
  std::string answer;
  if (!std::getline(*in_, answer)) {
    // Nobody answered (end of input): end the question's line and take the given answer.
    *out_ << '\n';
    return default_answer_;
  }
  answered_ = true;
  return IsYes(answer);
}

void PrintPreview::Dispose() { pages_ = 0; }

std::string PrintPreview::ReportPath(const std::string& dir) {
  return (std::filesystem::path(dir) / kReportFileName).string();
}

}  // namespace tavir
