// The journal's record of novelties by employee and concept (JNR): what each run posted, and what
// each reversal or replacing run took back of an earlier run. NVN keeps a novelty only until a
// payroll consumes it; with this record the journal still knows, for an earlier run, how many of
// its novelties a payroll has paid: those neither in NVN nor taken back. Rows are kept in
// compressed blocks, a few per ten thousand novelties, so that the record costs a run little.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "outside/base/compressor.h"
#include "outside/base/status.h"
#include "outside/db/database.h"
#include "outside/db/records.h"
#include "outside/db/row_queue.h"
#include "outside/db/table.h"
#include "run/packed_blocks.h"

namespace tavir {

// Writes one run's record, block by block.
class NoveltyRecordWriter {
 public:
  // run: the run whose record this is; source: 0 for the novelties it posts, else the earlier
  // run whose novelties it takes back. With `queue` the blocks go with the rows of the run's
  // block of employees (and are refused with them); otherwise straight to the database.
  NoveltyRecordWriter(Database& db, std::int64_t run, std::int64_t source,
                      RowQueue* queue = nullptr);

  // Adds one novelty; a full block is written. A refusal is returned.
  [[nodiscard]] Status Add(std::string_view empleado, std::string_view concepto);
  // Writes what is left.
  [[nodiscard]] Status Flush();
  std::int64_t count() const { return count_; }
  // Full blocks are compressed on `side` from now on, and written by AddPacked; null: at once.
  void WorkAside(SideWork* side);
  // Writes the blocks compressed so far, in their order.
  [[nodiscard]] Status AddPacked();

 private:
  Table<JnrRecord> jnr_;
  std::int64_t run_, source_;
  std::int64_t block_ = 0, rows_ = 0, count_ = 0;
  std::string text_;
  PackedBlocks packed_;
  bool aside_ = false;
};

using NoveltyVisitor = std::function<void(std::string_view empleado, std::string_view concepto)>;

// Calls `each` with the employee and concept of every novelty that run `run` posted, in the order
// added. `found` says whether the run has a record at all (a run of an earlier version of TAVIR
// has none). A refused read or a damaged block fails.
[[nodiscard]] Status ForEachPostedNovelty(Database& db, std::int64_t run, bool& found,
                                          const NoveltyVisitor& each);
// The same for every novelty of run `run` that a reversal or a replacing run took back.
[[nodiscard]] Status ForEachTakenBackNovelty(Database& db, std::int64_t run,
                                             const NoveltyVisitor& each);

}  // namespace tavir
