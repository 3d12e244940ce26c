// Blocks of the run journal's text (its printed lines, its record of novelties) compressed and
// put in base64 for their row, on the run's other threads where it has them (SideWork) and
// otherwise at once, and taken back in the order they were given, so that their rows join the
// rows of the block of employees in which they were full, as when they are compressed at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "outside/base/compressor.h"
#include "state/run_state.h"

namespace tavir {

class PackedBlocks {
 public:
  PackedBlocks() = default;
  ~PackedBlocks() { WorkAside(nullptr); }
  PackedBlocks(const PackedBlocks&) = delete;
  PackedBlocks& operator=(const PackedBlocks&) = delete;

  // Blocks are compressed on `side` from now on; null: at once again, once those handed over
  // are compressed (they stay to be taken).
  void WorkAside(SideWork* side);
  // Hands over `text` (taken, left empty) with the caller's number of the block and of its rows.
  void Pack(std::string& text, std::int64_t block, std::int64_t rows);
  // The next block handed over, compressed, in the order they were handed over: false when none
  // is left. `coded` is its base64 (empty when it could not be compressed).
  bool Next(std::int64_t& block, std::int64_t& rows, std::string& coded);

 private:
  struct Block {
    std::int64_t block = 0, rows = 0;
    std::string text, coded;
    std::atomic<bool> done{false};
  };
  static void Compress(Block& block);

  SideWork* side_ = nullptr;
  std::deque<std::shared_ptr<Block>> blocks_;
  Compressor compressor_;  // this thread's
};

}  // namespace tavir
