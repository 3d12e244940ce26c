// Message boxes of a batch program: each one is a single line on standard error, "CAPTION: TEXT",
// or just "TEXT" without a caption. The question-mark icon and the OK button of the desktop have
// no terminal form; the run never waits for an answer.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tavir {

class MessageBoxes {
 public:
  explicit MessageBoxes(std::ostream& out) : out_(&out) {}
  // Shows one message. Embedded line breaks are turned into blanks, so a message stays one line.
  void Show(std::string_view caption, std::string_view text);
  // The last message shown, as its line reads (empty when none was shown).
  const std::string& last() const { return last_; }

 private:
  std::ostream* out_;
  std::string last_;
};

}  // namespace tavir
