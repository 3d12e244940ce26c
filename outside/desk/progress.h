// The run's progress display: a title, the user line (the employee in hand), the employees done
// of the total and a bar from 0 to 100. ProgressDisplay is what the run talks to; ProgressWindow
// draws it on a terminal, redrawn in place on standard error. Without a terminal (or when asked
// to be quiet) every call of the window does nothing. Closing leaves the terminal on a clean new
// line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tavir {

class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void Open() = 0;
  virtual void SetTitle(std::string_view title) = 0;
  virtual void SetUserString(std::string_view text) = 0;
  virtual void SetThermometer(int percent) = 0;
  // The employees (or groupings) done so far of the run's total.
  virtual void SetCount(int /*done*/, int /*total*/) {}
  // Shows the display's state now.
  virtual void Display() = 0;
  // Lets the display catch up (the run's yield every 100 steps).
  virtual void Yield() = 0;
  virtual void Close() = 0;
};

class ProgressWindow : public ProgressDisplay {
 public:
  // terminal null: no display.
  explicit ProgressWindow(std::ostream* terminal) : out_(terminal) {}
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Open() override;
  void SetTitle(std::string_view title) override;
  void SetUserString(std::string_view text) override;
  void SetThermometer(int percent) override;
  void Display() override;
  void Yield() override;
  void Close() override;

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
