/*
 * Rows gather in kept_, grouped by table so that each table goes out as one batch, while order
 * remembers which table each row came from so that a refused set can be replayed in adding order.
 * Flush writes kept_ on the calling thread. Hand swaps it into handed_ for the thread aside, and
 * Settle must then collect the result before another Hand can succeed.
 */
#include "outside/db/row_queue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tavir {

RowQueue::~RowQueue() {
  // The thread aside may still be writing this queue's rows.
  if (handed_out_) db_->FinishAside();
}

std::span<Value> RowQueue::Room(std::string_view table, const std::vector<std::string>& columns,
                                const std::string& insert_sql, std::size_t width) {
  std::vector<TableRows>& tables = kept_.tables;
  std::size_t at = 0;
  while (at < tables.size() && tables[at].table != table) ++at;
  if (at == tables.size()) tables.push_back({table, &columns, &insert_sql, {}, 0});
  TableRows& t = tables[at];
  // The values only grow: with 6 used and a width of 3, the size becomes at least 9 and the row
  // takes places 6 to 8. Growing may move them, so a returned span must be filled before the next
  // call.
  if (t.values.size() < t.used + width) t.values.resize(t.used + width);
  std::span<Value> room(t.values.data() + t.used, width);
  t.used += width;
  kept_.order.push_back(at);
  return room;
}

void RowQueue::Add(std::string_view table, const std::vector<std::string>& columns,
                   const std::string& insert_sql, std::span<const Value> values) {
  std::span<Value> room = Room(table, columns, insert_sql, values.size());
  std::copy(values.begin(), values.end(), room.begin());
}

void RowQueue::Take(std::string_view table, const std::vector<std::string>& columns,
                    const std::string& insert_sql, std::span<Value> values) {
  std::span<Value> room = Room(table, columns, insert_sql, values.size());
  std::move(values.begin(), values.end(), room.begin());
}

Status RowQueue::Write(const Rows& rows) {
  std::vector<Database::RowBatch> batches;
  for (const TableRows& t : rows.tables) {
    // The span ends at used, because values left from earlier blocks may follow it.
    batches.push_back(
        {t.table, *t.columns, *t.insert_sql, std::span<const Value>(t.values.data(), t.used)});
  }
  return db_->AddRows(batches);
}

void RowQueue::AddOneByOne(const Rows& rows, const Status& refused,
                           const RefusalHandler& on_refusal) {
  // Nothing of the rows stayed: each goes again alone, in the order it was added. A lock wait
  // that refused them was told already; the row that meets it again waits without saying so
  // twice.
  const bool waited = refused.fault == Fault::kLockTimeout;
  if (waited) db_->HoldWaitNotices(true);
  std::vector<std::size_t> next(rows.tables.size(), 0);
  for (std::size_t at : rows.order) {
    const TableRows& t = rows.tables[at];
    const std::size_t width = t.columns->size();
    // next counts the rows of this table already replayed: with 3 columns, its third row starts at
    // value 6. This holds only if each row was added with exactly one value per column.
    std::span<const Value> row(t.values.data() + next[at] * width, width);
    ++next[at];
    if (Status e = db_->Execute(*t.insert_sql, row); !e.ok() && on_refusal) {
      e.table = std::string(t.table);
      on_refusal(t.table, e);
    }
  }
  if (waited) db_->HoldWaitNotices(false);
}

void RowQueue::Forget(Rows& rows) {
  for (TableRows& t : rows.tables) t.used = 0;
  rows.order.clear();
}

void RowQueue::Flush(const RefusalHandler& on_refusal) {
  if (kept_.order.empty()) return;
  if (Status refused = Write(kept_); !refused.ok()) AddOneByOne(kept_, refused, on_refusal);
  Forget(kept_);
}

bool RowQueue::Hand() {
  if (handed_out_ || kept_.order.empty()) return false;
  // The swap comes before the start, since the work may read handed_ at once.
  std::swap(kept_, handed_);
  handed_out_ = db_->StartAside([this] {
    try {
      handed_status_ = Write(handed_);
    } catch (const std::exception& e) {
      // Written one by one at Settle, as after a refusal.
      handed_status_ = Status::Failure(e.what());
    }
  });
  if (!handed_out_) std::swap(kept_, handed_);
  return handed_out_;
}

void RowQueue::Settle(const RefusalHandler& on_refusal) {
  if (!handed_out_) return;
  // Waiting comes first, because the work aside writes handed_status_ and reads handed_.
  db_->FinishAside();
  handed_out_ = false;
  if (!handed_status_.ok()) AddOneByOne(handed_, handed_status_, on_refusal);
  handed_status_ = Status::Ok();
  Forget(handed_);
}

}  // namespace tavir
