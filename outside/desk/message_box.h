// The run's message boxes. MessageBoxes is what the run talks to, and keeps the last message as
// its line reads (the run journal records it); TerminalMessageBoxes is the form of a batch
// program: each message is a single line on standard error, "CAPTION: TEXT", or just "TEXT"
// without a caption. The question-mark icon and the OK button of the desktop have no terminal
// form; at a terminal the run never waits for an answer. A message may be told from another
// thread than the run's (a lock that the database's work aside waits for): messages are shown
// one at a time.
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace tavir {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows one message; returns once it has been shown (and, where someone can answer, answered).
  void Show(std::string_view caption, std::string_view text);
  // Says something while the run goes on (a lock it waits for): shown, never waited for.
  void Tell(std::string_view caption, std::string_view text);
  // Runs `before` once, ahead of the next message shown (not of those told), so that what is
  // still to be said before it is said first; an empty function cancels it.
  // Only the run's own thread shows messages and sets this.
  void BeforeNextShow(std::function<void()> before) { before_ = std::move(before); }
  // The last message shown, as its line reads (empty when none was shown).
  std::string last() const;
  // "CAPTION: TEXT" (or "TEXT"), embedded line breaks turned into blanks: one line.
  static std::string Line(std::string_view caption, std::string_view text);

 protected:
  virtual void Present(std::string_view caption, std::string_view text) = 0;
  // Tell's form; a terminal shows it as any message.
  virtual void Inform(std::string_view caption, std::string_view text) { Present(caption, text); }

 private:
  mutable std::mutex mutex_;  // one message at a time; guards last_
  std::string last_;
  std::function<void()> before_;
};

class TerminalMessageBoxes : public MessageBoxes {
 public:
  explicit TerminalMessageBoxes(std::ostream& out) : out_(&out) {}

 protected:
  void Present(std::string_view caption, std::string_view text) override;

 private:
  std::ostream* out_;
};

}  // namespace tavir
