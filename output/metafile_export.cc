#include "output/metafile_export.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "output/report_layout.h"
#include "outside/base/files.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

std::string CopyName(const std::string& base, int number) {
  return fmt::format("{}{:03d}.wmf", base, number);
}

}  // namespace

std::string MetafileListHeader() {
  return fmt::format("#REPORT,AT({},{},{},{}),PAPER({},{},{})#DETAIL,AT(,,,{})", kReportBodyX,
                     kReportBodyY, kReportBodyWidth, kReportBodyHeight, kReportPaperCode,
                     kReportPaperWidth, kReportPaperHeight, kReportDetailHeight);
}

void ExportMetafiles(const std::vector<std::string>& preview_image_queue,
                     const std::string& tmpfile_fixed60) {
  const std::string base = RTrim(tmpfile_fixed60);
  int copies = 0;
  for (const std::string& row : preview_image_queue) {
    std::string image = RTrim(row);
    std::optional<std::uintmax_t> size = FileSize(image);
    if (!size || *size == 0) continue;  // cannot be opened, or empty: skipped without a message
    ++copies;
    LinkOrCopyFile(image, CopyName(base, copies));
  }
  if (copies == 0) return;

  // The list file starts empty whether or not it existed.
  std::error_code ec;
  std::filesystem::remove(base + ".wsy", ec);
  std::ofstream list(base + ".wsy", std::ios::binary | std::ios::trunc);
  list << MetafileListHeader() << "\r\n";
  for (int n = 1; n <= copies; ++n) list << CopyName(base, n) << "\r\n";
}

}  // namespace tavir
