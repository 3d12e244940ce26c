// The metafile export of the "MetaFile" destination: every page image of the finished report is
// copied to a numbered Windows metafile BASE001.wmf, BASE002.wmf, ... and a list file BASE.wsy
// names the copies after a first line with the report's page geometry, so that another program
// of the payroll application can print or show them later.
#pragma once

#include <string>
#include <vector>

#include "outside/base/page_file_list.h"
#include "outside/base/status.h"

namespace tavir {

// The first line of the list file: the report's body rectangle, paper code and size and the
// height of a detail line, in thousandths of an inch, whatever the report's orientation:
// "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)" on the report's own
// paper; on another paper (outside/report/paper.h) its code, size and body.
std::string MetafileListHeader(const std::string& paper = "");

// The name of copy number n (from 1) for the base name `base`: base + "001.wmf", ... "999.wmf",
// "1000.wmf", ...
std::string MetafileCopyName(const std::string& base, int n);

// Copies the page images of `preview_image_queue` (in order; names used right-trimmed) that can
// be opened and are not empty to tmpfile_fixed60 right-trimmed + "001.wmf", "002.wmf", ...,
// replacing existing files (a hard link where the image and the copy share a file system: the
// image is finished and only removed later); an image that already has its copy's name is that
// copy (the report wrote it there as it went, see PlacedFiles); skipped images do not use a
// number. The pages were laid out for `paper` (empty: the report's own). When at least one copy was
// made, the list file (base + ".wsy") is rewritten from empty: the header line, then one line per
// copy name, each ended by "\r\n" (the line ending of the platform the files are meant for). With
// no copy, no list file is written and an old one stays. A copy or list that cannot be written
// leaves the output as far as it got; the run goes on and the answer says what failed.
struct MetafileExport {
  int copies = 0;    // page copies written
  std::string list;  // the list file written; empty when none
  Status status;     // the first failure to write a copy or the list
};
MetafileExport ExportMetafiles(const PageFileList& preview_image_queue,
                               const std::string& tmpfile_fixed60, const std::string& paper = "");
MetafileExport ExportMetafiles(const std::vector<std::string>& preview_image_queue,
                               const std::string& tmpfile_fixed60, const std::string& paper = "");

}  // namespace tavir
