/*
 * Joins the run's dialogs to the terminal's streams. ChooseDevice has to come before Preview,
 * because it records whether the report goes to a disk file.
 */
#include "outside/desk/terminal_desk.h"

#include "outside/base/text.h"
#include "outside/desk/preview.h"

namespace tavir {

// The desk keeps pointers to the streams, so they must outlive it.
TerminalDesk::TerminalDesk(std::istream* in, std::ostream& out, std::ostream& err,
                           std::ostream* progress, bool print_answer, bool writes_disk_file)
    : in_(in),
      out_(&out),
      err_(&err),
      boxes_(err),
      progress_(progress),
      print_answer_(print_answer),
      writes_disk_file_(writes_disk_file) {}

Status TerminalDesk::ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request) {
  Status chosen = O_GETDEV(dvx, request, in_, err_);
  // Set afresh on each call, so a failed choice clears an earlier "Disco".
  to_disk_file_ = chosen.ok() && writes_disk_file_ && SameText(dvx.DESTINO, "Disco");
  return chosen;
}

// For a disk file the preview gets no input stream and a fixed yes, whatever print_answer_ holds.
PreviewAnswer TerminalDesk::Preview(const PreviewReport& report) {
  // The file the person named is written: nobody is asked whether to print it.
  PrintPreview preview(report.preview_dir, to_disk_file_ ? nullptr : in_, *out_,
                       to_disk_file_ || print_answer_);
  preview.Init(report.png_pages);
  PreviewAnswer answer;
  answer.print = preview.Display(report.pdf_path, report.png_pages);
  answer.asked = preview.Answered();
  answer.kept = preview.Copied();
  preview.Dispose();
  return answer;
}

}  // namespace tavir
