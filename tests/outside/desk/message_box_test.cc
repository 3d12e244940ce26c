#include "outside/desk/message_box.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavir {
namespace {

// What is to be said before the next message is said once, first, and a message only told (a
// lock waited for) does not bring it on.
TEST(MessageBoxes, BeforeNextShowSpeaksOnceAheadOfTheNextMessage) {
  std::ostringstream out;
  TerminalMessageBoxes boxes(out);
  int runs = 0;
  boxes.BeforeNextShow([&] {
    ++runs;
    boxes.Show("", "earlier");
  });
  boxes.Tell("", "waiting");
  EXPECT_EQ(runs, 0);
  boxes.Show("Error", "later");
  boxes.Show("", "last");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(out.str(), "waiting\nearlier\nError: later\nlast\n");

  boxes.BeforeNextShow([&] { ++runs; });
  boxes.BeforeNextShow(nullptr);
  boxes.Show("", "plain");
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tavir
