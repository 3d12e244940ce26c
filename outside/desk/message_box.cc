/*
 * Formats a message as one line, stores that line under the lock and hands the untouched caption
 * and text to the virtual that displays them.
 */
#include "outside/desk/message_box.h"

#include <utility>

namespace tavir {

std::string MessageBoxes::Line(std::string_view caption, std::string_view text) {
  std::string line;
  if (!caption.empty()) {
    line.append(caption);
    line.append(": ");
  }
  line.append(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

void MessageBoxes::Show(std::string_view caption, std::string_view text) {
  // The hook is emptied before it is called, so it runs once even if it calls Show itself. It runs
  // ahead of the lock because the mutex is not recursive: a hook that calls Tell would otherwise
  // deadlock.
  if (before_) std::exchange(before_, nullptr)();
  std::lock_guard lock(mutex_);
  last_ = Line(caption, text);
  Present(caption, text);
}

void MessageBoxes::Tell(std::string_view caption, std::string_view text) {
  std::lock_guard lock(mutex_);
  last_ = Line(caption, text);
  Inform(caption, text);
}

std::string MessageBoxes::last() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void TerminalMessageBoxes::Present(std::string_view caption, std::string_view text) {
  *out_ << Line(caption, text) << '\n';
  out_->flush();
}

}  // namespace tavir
