#include "outside/desk/progress.h"

#include <algorithm>

#include "outside/base/text.h"

namespace tavir {

namespace {

constexpr int kBarCells = 40;
// Lines are cut to this many characters so that none wraps on a narrow terminal: a wrapped line
// would break the cursor movement that redraws the window in place.
constexpr std::size_t kLineChars = 76;

// ANSI: clear the whole line and return to its start.
constexpr const char* kClearLine = "\r\x1b[2K";
// ANSI: cursor up two lines.
constexpr const char* kUpTwo = "\x1b[2A";

// A name read from the database could hold control characters; shown raw they would move the
// cursor or change the terminal's state.
std::string Printable(std::string_view s) {
  std::string out = RTrim(s);
  for (char& c : out) {
    if ((static_cast<unsigned char>(c) < 0x20) || c == 0x7f) c = '?';
  }
  return Cut(out, kLineChars);
}

}  // namespace

ProgressWindow::~ProgressWindow() { Close(); }

void ProgressWindow::Open() {
  if (out_ == nullptr || open_) return;
  open_ = true;
  drawn_ = false;
  shown_.clear();
  Display();
}

void ProgressWindow::SetTitle(std::string_view title) { title_ = std::string(title); }

void ProgressWindow::SetUserString(std::string_view text) { user_ = std::string(text); }

void ProgressWindow::SetThermometer(int percent) { percent_ = std::clamp(percent, 0, 100); }

void ProgressWindow::Display() {
  if (out_ == nullptr || !open_) return;
  int filled = percent_ * kBarCells / 100;
  std::string bar = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] " +
                    std::to_string(percent_) + "%";
  std::string frame = Printable(title_) + "\n" + Printable(user_) + "\n" + bar;
  if (drawn_ && frame == shown_) return;
  std::string text;
  if (drawn_) text += kUpTwo;
  std::size_t start = 0;
  for (int line = 0; line < 3; ++line) {
    std::size_t end = frame.find('\n', start);
    if (end == std::string::npos) end = frame.size();
    text += kClearLine;
    text.append(frame, start, end - start);
    if (line < 2) text += '\n';
    start = end + 1;
  }
  *out_ << text << std::flush;
  drawn_ = true;
  shown_ = std::move(frame);
}

void ProgressWindow::Yield() { Display(); }

void ProgressWindow::Close() {
  if (out_ == nullptr || !open_) return;
  Display();
  // Reset attributes and end the bar's line, so the next output starts on a clean line.
  *out_ << "\x1b[0m\n" << std::flush;
  open_ = false;
  drawn_ = false;
}

}  // namespace tavir
