// The runs of the web server are let go of once finished and beyond the few kept: their folders
// removed and their threads joined, the newest kept with their files.
#include "serve/run_board.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/scratch.h"

namespace tavir {
namespace {

PeriodRequest Period() { return PeriodRequest{{"01", "01", "2024", "07", "01"}, "", ""}; }

// Waits for `count` runs to end, giving the OK to the message each one shows (that its
// database cannot be opened).
void WaitUntilEnded(RunBoard& board, std::uint64_t count) {
  for (int i = 0; i < 3000 && board.Ended() < count; ++i) {
    for (int id = 1; id <= static_cast<int>(count); ++id) {
      if (auto run = board.Find(id)) {
        if (const auto pending = run->View().pending) run->Acknowledge(pending->number);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(board.Ended(), count);
}

TEST(RunBoard, FinishedRunsBeyondThoseKeptGoWithTheirFolders) {
  testing::ScratchDir scratch;
  // A database that is not there: each run ends at once, unable to start.
  RunBoard board(scratch.File("missing/none.db"), scratch.path(), 2);
  std::vector<std::string> folders;
  for (int i = 0; i < 5; ++i)
    folders.push_back(board.Start(Period(), {}, "pantalla", "")->Folder());
  WaitUntilEnded(board, 5);
  const auto kept = board.All();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->Id(), 5);
  EXPECT_EQ(kept[1]->Id(), 4);
  EXPECT_EQ(board.Find(1), nullptr);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::filesystem::exists(folders[i]), i >= 3) << folders[i];
  }
}

TEST(RunBoard, FinishedRunsGoAfterTheirTime) {
  testing::ScratchDir scratch;
  RunBoard board(scratch.File("missing/none.db"), scratch.path(), 20, std::chrono::seconds(0));
  const std::string folder = board.Start(Period(), {}, "pantalla", "")->Folder();
  WaitUntilEnded(board, 1);
  EXPECT_TRUE(board.All().empty());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace tavir
