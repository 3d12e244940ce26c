// The progress window drawn on a terminal: a title, the user line (the employee in hand) and a
// bar from 0 to 100, redrawn in place on standard error. Without a terminal (or when asked to be
// quiet) every call does nothing. Closing leaves the terminal on a clean new line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tavir {

class ProgressWindow {
 public:
  // terminal null: no display.
  explicit ProgressWindow(std::ostream* terminal) : out_(terminal) {}
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Open();
  void SetTitle(std::string_view title);
  void SetUserString(std::string_view text);
  void SetThermometer(int percent);
  // Redraws the window now.
  void Display();
  // Lets the display catch up (the run's yield every 100 steps).
  void Yield();
  void Close();

 private:
  std::ostream* out_;
  bool open_ = false;
  std::string title_ = "Progreso...";
  std::string user_;
  int percent_ = 0;
  bool drawn_ = false;  // the three lines are on the terminal and the cursor ends the last one
  std::string shown_;   // what the last redraw wrote, so an unchanged window is not redrawn
};

}  // namespace tavir
