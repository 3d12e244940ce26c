// Rows added while a block of employees is worked: kept in the order they were added and written
// together (Database::AddRows: COPY on PostgreSQL) when the block ends. A refusal of the block's
// rows takes them all back and adds them again one by one in their order, so each refused row is
// met, with its own refusal, as if it had been added alone. A block's rows may also be handed to
// the database's thread aside (Hand), which writes them while the next block is worked; Settle
// then meets their refusals in the same way.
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
  ~RowQueue();
  RowQueue(const RowQueue&) = delete;
  RowQueue& operator=(const RowQueue&) = delete;

  // While holding, Table::Add keeps its rows here; otherwise it adds them at once.
  void Hold(bool on) { holding_ = on; }
  bool holding() const { return holding_; }
  bool empty() const { return kept_.order.empty(); }

  // Keeps one row of `table`, whose columns and insert statement stay alive as long as the
  // queue (a table's static texts).
  void Add(std::string_view table, const std::vector<std::string>& columns,
           const std::string& insert_sql, std::span<const Value> values);
  // The same, taking the values over: `values` is left with values of no further use.
  void Take(std::string_view table, const std::vector<std::string>& columns,
            const std::string& insert_sql, std::span<Value> values);

  // Writes the kept rows and forgets them. Each row refused when they go one by one is handed to
  // `on_refusal` with its table, in the order the rows were added.
  using RefusalHandler = std::function<void(std::string_view table, const Status& refusal)>;
  void Flush(const RefusalHandler& on_refusal);

  // Starts writing the kept rows on the database's thread aside, after the work it has in hand;
  // the rows added from now on are kept apart. False, with the rows still kept, where the
  // database does not work aside or the rows handed over before are not settled.
  bool Hand();
  // Whether rows handed over wait for Settle.
  bool handed() const { return handed_out_; }
  // Waits until the rows handed over are written and meets their refusals as Flush does.
  void Settle(const RefusalHandler& on_refusal);
  // Forgets the kept rows without writing them.
  void Drop() { Forget(kept_); }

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
  struct Rows {
    std::vector<TableRows> tables;
    std::vector<std::size_t> order;  // the table of each kept row, in the order of adding
  };

  // The room of the next row of `table`, whose values are put there.
  std::span<Value> Room(std::string_view table, const std::vector<std::string>& columns,
                        const std::string& insert_sql, std::size_t width);
  Status Write(const Rows& rows);
  // After `rows` were refused together: adds each again alone, in the order of adding.
  void AddOneByOne(const Rows& rows, const Status& refused, const RefusalHandler& on_refusal);
  static void Forget(Rows& rows);

  Database* db_;
  bool holding_ = false;
  Rows kept_;
  Rows handed_;  // written aside; only the thread aside touches them until Settle
  bool handed_out_ = false;
  Status handed_status_;
};

}  // namespace tavir
