#include "outside/desk/message_box.h"

namespace tavir {

void TerminalMessageBoxes::Show(std::string_view caption, std::string_view text) {
  std::string line;
  if (!caption.empty()) {
    line.append(caption);
    line.append(": ");
  }
  line.append(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  *out_ << line << '\n';
  last_ = line;
  out_->flush();
}

}  // namespace tavir
