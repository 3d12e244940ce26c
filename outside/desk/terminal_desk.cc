/*
 * Joins the terminal forms of the dialogs: the device dialog writes its questions to the error
 * stream and the preview to the output stream, and both get the same input, which may be null.
 */
#include "outside/desk/terminal_desk.h"

#include "outside/desk/preview.h"

namespace tavir {

TerminalDesk::TerminalDesk(std::istream* in, std::ostream& out, std::ostream& err,
                           std::ostream* progress, bool print_answer)
    : in_(in),
      out_(&out),
      err_(&err),
      boxes_(err),
      progress_(progress),
      print_answer_(print_answer) {}

Status TerminalDesk::ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request) {
  return O_GETDEV(dvx, request, in_, err_);
}

PreviewAnswer TerminalDesk::Preview(const PreviewReport& report) {
  PrintPreview preview(report.preview_dir, in_, *out_, print_answer_);
  preview.Init(report.png_pages);
  PreviewAnswer answer;
  answer.print = preview.Display(report.pdf_path, report.png_pages);
  // Read after Display, which sets it: on a new preview Copied is still false.
  answer.kept = preview.Copied();
  preview.Dispose();
  return answer;
}

}  // namespace tavir
