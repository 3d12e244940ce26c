/*
 * Keeps a queue of blocks that are compressed at once or on a side worker, and gives them back in
 * the order they were packed. The `done` flag passes a block's result from the worker to Next.
 */
#include "run/packed_blocks.h"

namespace tavir {

void PackedBlocks::Compress(Block& block) {
  // A compressor of its own, since this may run while Pack uses the member one.
  Compressor compressor;
  std::string packed;
  if (compressor.Zlib(block.text, packed)) AppendBase64(block.coded, packed);
  block.text = std::string();
  block.done.store(true, std::memory_order_release);
  block.done.notify_one();
}

void PackedBlocks::WorkAside(SideWork* side) {
  if (side == nullptr) {
    for (const auto& block : blocks_) block->done.wait(false, std::memory_order_acquire);
  }
  side_ = side;
}

void PackedBlocks::Pack(std::string& text, std::int64_t number, std::int64_t rows) {
  auto block = std::make_shared<Block>();
  block->block = number;
  block->rows = rows;
  block->text.swap(text);
  blocks_.push_back(block);
  if (side_ != nullptr) {
    // The task shares ownership, so the block outlives its removal by Next until notify_one has
    // returned.
    side_->Post([block] { Compress(*block); });
    return;
  }
  std::string packed;
  if (compressor_.Zlib(block->text, packed)) AppendBase64(block->coded, packed);
  block->text.clear();
  block->done.store(true, std::memory_order_release);
}

bool PackedBlocks::Next(std::int64_t& number, std::int64_t& rows, std::string& coded) {
  if (blocks_.empty()) return false;
  Block& block = *blocks_.front();
  // Waits for the oldest block even when later ones are ready, which keeps the order.
  block.done.wait(false, std::memory_order_acquire);
  number = block.block;
  rows = block.rows;
  coded.swap(block.coded);
  blocks_.pop_front();
  return true;
}

}  // namespace tavir
