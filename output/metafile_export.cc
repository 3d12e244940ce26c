/*
 * Gathers a preview's page images under consecutively numbered names and writes a list file naming
 * them. ExportMetafiles numbers only the pages it keeps, then writes the header line and one name
 * per copy. A failed copy does not stop the run, so the result can hold both a list and a failed
 * status.
 */
#include "output/metafile_export.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "output/report_layout.h"
#include "outside/base/files.h"
#include "outside/base/text.h"

namespace tavir {

std::string MetafileCopyName(const std::string& base, int n) {
  // Number 7 ends in "007.wmf"; from 1000 on the number takes four digits.
  return fmt::format("{}{:03d}.wmf", base, n);
}

std::string MetafileListHeader(const std::string& paper) {
  const ReportPage p = ReportPageFor(paper);
  return fmt::format("#REPORT,AT({},{},{},{}),PAPER({},{},{})#DETAIL,AT(,,,{})", p.body_x, p.body_y,
                     p.body_width, p.body_height, p.paper_code, p.paper_width, p.paper_height,
                     kReportDetailHeight);
}

MetafileExport ExportMetafiles(const PageFileList& preview_image_queue,
                               const std::string& tmpfile_fixed60, const std::string& paper) {
  MetafileExport result;
  const std::string base = RTrim(tmpfile_fixed60);
  int& copies = result.copies;
  for (std::size_t page = 0; page < preview_image_queue.size(); ++page) {
    std::string image = RTrim(preview_image_queue[page]);
    // Named from copies, not from page: if the second of three images is empty, the third becomes
    // number 002.
    const std::string copy = MetafileCopyName(base, copies + 1);
    // The image already sits under its target name, so it counts without a copy onto itself.
    if (image == copy) {
      ++copies;
      continue;
    }
    std::optional<std::uintmax_t> size = FileSize(image);
    if (!size || *size == 0) continue;  // cannot be opened, or empty: skipped without a message
    ++copies;
    if (!LinkOrCopyFile(image, copy) && result.status.ok()) {
      result.status = Status::Failure("no se pudo escribir el metarchivo " + copy +
                                      " (¿existe su carpeta y se puede escribir en ella?)");
    }
  }
  if (copies == 0) return result;

  // The list file starts empty whether or not it existed.
  const std::string list_name = base + ".wsy";
  std::error_code ec;
  std::filesystem::remove(list_name, ec);
  std::ofstream list(list_name, std::ios::binary | std::ios::trunc);
  list << MetafileListHeader(paper) << "\r\n";
  for (int n = 1; n <= copies; ++n) list << MetafileCopyName(base, n) << "\r\n";
  list.close();
  // Tested after close, so that a failure to write out buffered text is seen too.
  if (!list) {
    if (result.status.ok()) {
      result.status = Status::Failure("no se pudo escribir la lista de metarchivos " + list_name);
    }
    return result;
  }
  result.list = list_name;
  return result;
}

MetafileExport ExportMetafiles(const std::vector<std::string>& preview_image_queue,
                               const std::string& tmpfile_fixed60, const std::string& paper) {
  return ExportMetafiles(PageFileList(preview_image_queue), tmpfile_fixed60, paper);
}

}  // namespace tavir
