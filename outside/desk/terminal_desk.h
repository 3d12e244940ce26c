// The desk of a run started at a command line: the device dialog and the print question are
// asked on the terminal when there is one (otherwise the command line's answers stand), the
// progress window is drawn on standard error and the message boxes are lines on standard error.
#pragma once

#include <istream>
#include <ostream>

#include "outside/desk/run_desk.h"

namespace tavir {

class TerminalDesk : public RunDesk {
 public:
  // in: the terminal a person answers on, or null. out: where the preview says where its files
  // are. err: message boxes. progress: the terminal of the progress window, or null for none.
  // print_answer: the print question's answer when nobody can be asked. writes_disk_file: a
  // "Disco" file, named on the command line or chosen at the device menu, is what the person asked
  // for: written without the print question.
  TerminalDesk(std::istream* in, std::ostream& out, std::ostream& err, std::ostream* progress,
               bool print_answer, bool writes_disk_file);

  Status ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request) override;
  MessageBoxes& Boxes() override { return boxes_; }
  ProgressDisplay& Progress() override { return progress_; }
  PreviewAnswer Preview(const PreviewReport& report) override;

 private:
  std::istream* in_;
  std::ostream* out_;
  std::ostream* err_;
  TerminalMessageBoxes boxes_;
  ProgressWindow progress_;
  bool print_answer_;
  bool writes_disk_file_;
  bool to_disk_file_ = false;  // the device chosen is a "Disco" file written without the question
};

}  // namespace tavir
