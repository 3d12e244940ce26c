// Rows added while a block of employees is worked: kept in the order they were added and written
// together (Database::AddRows: COPY on PostgreSQL) when the block ends. A refusal of the block's
// rows takes them all back and adds them again one by one in their order, so each refused row is
// met, with its own refusal, as if it had been added alone.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

class RowQueue {
 public:
  explicit RowQueue(Database& db) : db_(&db) {}

  // While holding, Table::Add keeps its rows here; otherwise it adds them at once.
  void Hold(bool on) { holding_ = on; }
  bool holding() const { return holding_; }
  bool empty() const { return order_.empty(); }

  // Keeps one row of `table`, whose columns and insert statement stay alive as long as the
  // queue (a table's static texts).
  void Add(std::string_view table, const std::vector<std::string>& columns,
           const std::string& insert_sql, std::span<const Value> values);

  // Writes the kept rows and forgets them. Each row refused when they go one by one is handed to
  // `on_refusal` with its table, in the order the rows were added.
  using RefusalHandler = std::function<void(std::string_view table, const Status& refusal)>;
  void Flush(const RefusalHandler& on_refusal);

 private:
  struct TableRows {
    std::string_view table;
    const std::vector<std::string>* columns;
    const std::string* insert_sql;
    // columns->size() per row, the first `used` of them kept: the values of earlier blocks stay
    // in place for the next block's, so that their texts keep their room.
    std::vector<Value> values;
    std::size_t used = 0;
  };

  Database* db_;
  bool holding_ = false;
  std::vector<TableRows> tables_;
  std::vector<std::size_t> order_;  // the table of each kept row, in the order of adding
};

}  // namespace tavir
