#include "outside/db/row_queue.h"

#include <algorithm>

namespace tavir {

void RowQueue::Add(std::string_view table, const std::vector<std::string>& columns,
                   const std::string& insert_sql, std::span<const Value> values) {
  std::size_t at = 0;
  while (at < tables_.size() && tables_[at].table != table) ++at;
  if (at == tables_.size()) tables_.push_back({table, &columns, &insert_sql, {}, 0});
  TableRows& t = tables_[at];
  if (t.values.size() < t.used + values.size()) t.values.resize(t.used + values.size());
  std::copy(values.begin(), values.end(), t.values.begin() + static_cast<std::ptrdiff_t>(t.used));
  t.used += values.size();
  order_.push_back(at);
}

void RowQueue::Flush(const RefusalHandler& on_refusal) {
  if (order_.empty()) return;
  std::vector<Database::RowBatch> batches;
  for (const TableRows& t : tables_) {
    batches.push_back(
        {t.table, *t.columns, *t.insert_sql, std::span<const Value>(t.values.data(), t.used)});
  }
  if (Status refused = db_->AddRows(batches); !refused.ok()) {
    // Nothing of the block's rows stayed: each goes again alone, in the order it was added. A
    // lock wait that refused the block was told already; the row that meets it again waits
    // without saying so twice.
    const bool waited = refused.fault == Fault::kLockTimeout;
    if (waited) db_->HoldWaitNotices(true);
    std::vector<std::size_t> next(tables_.size(), 0);
    for (std::size_t at : order_) {
      const TableRows& t = tables_[at];
      const std::size_t width = t.columns->size();
      std::span<const Value> row(t.values.data() + next[at] * width, width);
      ++next[at];
      if (Status e = db_->Execute(*t.insert_sql, row); !e.ok() && on_refusal) {
        e.table = std::string(t.table);
        on_refusal(t.table, e);
      }
    }
    if (waited) db_->HoldWaitNotices(false);
  }
  for (TableRows& t : tables_) t.used = 0;
  order_.clear();
}

}  // namespace tavir
