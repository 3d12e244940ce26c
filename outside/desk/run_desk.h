// The desk of one run: the dialogs the run holds with the person who started it. The device
// choice, the progress display, the message boxes and the preview with its print question all go
// through this one interface, so that the run's code is the same whoever draws them: the terminal
// desk (terminal_desk.h) at a command line, a web page in a browser. A desk may let the person
// cancel the run while it goes: the progress display then throws RunCancelled, and the run takes
// back everything it did.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/desk/device_dialog.h"
#include "outside/desk/message_box.h"
#include "outside/desk/progress.h"

namespace tavir {

// Thrown from the progress display when the person watching the run asks to cancel it.
class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("Corrida cancelada") {}
};

// The finished report as the preview shows it.
struct PreviewReport {
  std::string pdf_path;                // the whole report
  std::vector<std::string> png_pages;  // the page images drawn while the report was printed
  int page_count = 0;
  std::string preview_dir;  // where the preview's copies go
  std::string lines_csv;    // the lines export of the run, or empty
};

// The preview's answer: whether to print, whether a person answered the print question, and
// whether the report reached the preview's folder.
struct PreviewAnswer {
  bool print = false;
  bool asked = false;
  bool kept = true;
};

class RunDesk {
 public:
  virtual ~RunDesk() = default;
  // Fills `dvx` from the request (O_GETDEV), asking where the request leaves the choice open.
  // A failure, with its reason, when the request itself is malformed. A cancelled choice leaves
  // PROCESO blank.
  virtual Status ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request) = 0;
  virtual MessageBoxes& Boxes() = 0;
  virtual ProgressDisplay& Progress() = 0;
  // Shows the finished report and asks whether to print it.
  virtual PreviewAnswer Preview(const PreviewReport& report) = 0;
};

}  // namespace tavir
