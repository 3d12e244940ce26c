/*
 * Captures in a string what a text progress window would send to a terminal. Open starts the
 * drawing, Display and Yield bring the frame up to date when something has changed, and Close ends
 * it once. Before Open, or with a null stream, nothing is written.
 */
#include "outside/desk/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavir {
namespace {

TEST(Progress, DrawsTitleUserAndBarAndEndsOnACleanLine) {
  std::ostringstream term;
  {
    // The inner scope runs the destructor before the text is read, so its second close is covered
    // by the checks.
    ProgressWindow w(&term);
    w.SetTitle("Nomina Mensual");
    w.Open();
    w.SetUserString("Garcia Lopez, Maria");
    w.SetThermometer(50);
    w.Display();
    w.Close();
  }
  std::string s = term.str();
  EXPECT_NE(s.find("Nomina Mensual"), std::string::npos);
  EXPECT_NE(s.find("Garcia Lopez, Maria"), std::string::npos);
  // The bar has 40 cells, so 50 percent fills 40 * 50 / 100 = 20 of them.
  EXPECT_NE(s.find("[" + std::string(20, '#') + std::string(20, '.') + "] 50%"), std::string::npos);
  // The last redraw moved up over the old frame; closing resets attributes and ends the line.
  EXPECT_NE(s.find("\x1b[2A"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 5), "\x1b[0m\n");
  // Closed once only, even though the destructor closes again.
  EXPECT_EQ(s.find("\x1b[0m\n"), s.size() - 5);
}

TEST(Progress, UnchangedWindowIsNotRedrawn) {
  std::ostringstream term;
  ProgressWindow w(&term);
  w.Open();
  w.SetThermometer(10);
  w.Display();
  std::size_t after_first = term.str().size();
  w.Yield();
  w.Display();
  EXPECT_EQ(term.str().size(), after_first);
  w.SetThermometer(250);  // out of range: shown as 100
  w.Yield();
  EXPECT_NE(term.str().find("] 100%"), std::string::npos);
}

TEST(Progress, ControlCharactersInNamesAreNotSentToTheTerminal) {
  std::ostringstream term;
  ProgressWindow w(&term);
  w.Open();
  // The escape byte and the newline each become a question mark; a raw newline would add a row to
  // a frame that is redrawn by moving the cursor up.
  w.SetUserString("Mal\x1b[31mo\nNombre");
  w.Display();
  w.Close();
  EXPECT_EQ(term.str().find("\x1b[31m"), std::string::npos);
  EXPECT_NE(term.str().find("Mal?[31mo?Nombre"), std::string::npos);
}

TEST(Progress, NothingIsWrittenWithoutATerminal) {
  ProgressWindow w(nullptr);
  w.Open();
  w.SetTitle("x");
  w.SetUserString("y");
  w.SetThermometer(30);
  w.Display();
  w.Yield();
  w.Close();
  SUCCEED();
}

TEST(Progress, NothingBeforeOpen) {
  std::ostringstream term;
  ProgressWindow w(&term);
  w.SetThermometer(30);
  w.Display();
  // Closing a window that was never opened must not write even the reset sequence.
  w.Close();
  EXPECT_EQ(term.str(), "");
}

}  // namespace
}  // namespace tavir
