#include "output/metafile_export.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "output/report_layout.h"
#include "outside/base/files.h"
#include "outside/base/split_work.h"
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

MetafileExport ExportMetafiles(const std::vector<std::string>& preview_image_queue,
                               const std::string& tmpfile_fixed60) {
  MetafileExport result;
  const std::string base = RTrim(tmpfile_fixed60);
  // Which images are copied (those that can be opened and are not empty), then the copies, each
  // to its number: the file-system calls of a long report go on two threads.
  const std::size_t images = preview_image_queue.size();
  std::vector<char> copied(images, 0);
  SplitOverTwoThreads(images, [&](std::size_t i) {
    std::optional<std::uintmax_t> size = FileSize(RTrim(preview_image_queue[i]));
    copied[i] = size && *size > 0;
  });
  std::vector<std::size_t> sources;  // the image of each copy, in the copies' order
  for (std::size_t i = 0; i < images; ++i) {
    if (copied[i]) sources.push_back(i);
  }
  std::vector<char> written(sources.size(), 0);
  SplitOverTwoThreads(sources.size(), [&](std::size_t n) {
    written[n] = LinkOrCopyFile(RTrim(preview_image_queue[sources[n]]),
                                CopyName(base, static_cast<int>(n) + 1));
  });
  int& copies = result.copies;
  copies = static_cast<int>(sources.size());
  for (std::size_t n = 0; n < written.size(); ++n) {
    if (written[n]) continue;
    result.status = Status::Failure("no se pudo escribir el metarchivo " +
                                    CopyName(base, static_cast<int>(n) + 1) +
                                    " (¿existe su carpeta y se puede escribir en ella?)");
    break;
  }
  if (copies == 0) return result;

  // The list file starts empty whether or not it existed.
  const std::string list_name = base + ".wsy";
  std::error_code ec;
  std::filesystem::remove(list_name, ec);
  std::ofstream list(list_name, std::ios::binary | std::ios::trunc);
  list << MetafileListHeader() << "\r\n";
  for (int n = 1; n <= copies; ++n) list << CopyName(base, n) << "\r\n";
  list.close();
  if (!list) {
    if (result.status.ok()) {
      result.status = Status::Failure("no se pudo escribir la lista de metarchivos " + list_name);
    }
    return result;
  }
  result.list = list_name;
  return result;
}

}  // namespace tavir
