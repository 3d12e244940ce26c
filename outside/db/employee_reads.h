// The rows of the per-employee tables, read one of two ways with the same result. Statement by
// statement: each read of an employee is one statement. By blocks: the run names the employees of
// a block ahead (StartBlock), each read the run makes then fetches the rows of the whole block in
// one statement (the reads it made in earlier blocks are all sent together at the block's start),
// and each employee's read is answered from those rows. A read's rows come in its ORDER BY, ties
// broken by the order the rows were added, on both ways. A block statement that is refused leaves
// the block to statement-by-statement reads, which then meet the refusal where they always did.
// Tables that do not depend on the employee are read once per run when reading by blocks. A read
// whose order is the exact reverse of another's (the same rows, every term and its NULLs the other
// way round, ties by the order of adding) is answered by blocks from the other's rows, backwards.
// A block read ahead goes to the database's snapshot readers (Database::SnapshotReaders), which
// read what the run transaction reads: its employees split in parts, one part per reader, each
// on its own connection and thread, and the parts' rows joined into the block's, each
// employee's rows as the part that read it gave them, so the rows and their order are the same
// whatever the number of readers. Where none can be had, the block is read ahead on the run's
// own connection, as the same reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

struct HeldRows;

// One read of an employee's rows:
//   SELECT <columns> FROM <table> WHERE <key> = ?<filter> ORDER BY <order>, <added order>
struct EmployeeQuery {
  std::string table;          // "HSL"
  std::string key;            // the employee's column, "HSL.Empleado"
  std::string columns = "*";  // "*" or a list of columns of the table
  std::string filter;         // more conditions with their own marks: " AND VAC.ESTADO >= ?"
  std::vector<Value> filter_values;
  std::string order;              // "HSL.F_AUMENTO"
  bool added_descending = false;  // ties in the reverse order of adding
};

class EmployeeReads {
 public:
  // Reads by blocks of `block_size` employees; 1 or less reads statement by statement.
  EmployeeReads(Database& db, std::size_t block_size);
  ~EmployeeReads();
  EmployeeReads(const EmployeeReads&) = delete;
  EmployeeReads& operator=(const EmployeeReads&) = delete;

  bool by_blocks() const { return block_size_ > 1; }
  // The snapshot readers that read a block ahead, at most; 0 (the default): as many as help on
  // this machine (DefaultReaders).
  void SetReaders(std::size_t readers) { readers_wanted_ = readers; }
  // The readers of the default: a fourth of the processors this process may use, up to 4, and
  // at least 1 on SQLite, where each reader's work is a thread's, and 2 on PostgreSQL, where it
  // is mostly its own server process's, which runs beside the run whatever processors the run
  // may use.
  static std::size_t DefaultReaders(bool postgres);
  // Employees per block (1 when reading statement by statement).
  std::size_t block_size() const { return by_blocks() ? block_size_ : 1; }
  bool is_postgres() const { return postgres_; }

  // The employees of the next block (their codes); the rows of the reads made so far are fetched
  // for all of them, or taken from ReadAhead when it sent for this block.
  void StartBlock(const std::vector<std::string>& employees);

  // Whether the rows of the block after the current one are read while this one is worked, by
  // blocks: on PostgreSQL the server's work then overlaps the run's; on SQLite a thread of its
  // own reads them, where the process may use a second processor.
  bool reads_ahead() const { return by_blocks() && (postgres_ || aside_); }
  // Sends the reads made so far for the employees of the block after the current one; StartBlock
  // takes their rows when that block starts. Anything else sent to the database meanwhile first
  // waits for them. Before any read was made (the run's first block), they are sent at the first
  // Poll after one.
  void ReadAhead(const std::vector<std::string>& employees);
  // Takes in what has arrived of the rows read ahead, without waiting, or sends those asked for.
  void Poll();

  // The rows of `query` for `employee`; a refusal names the query's table.
  Status Read(const EmployeeQuery& query, std::string_view employee, std::unique_ptr<Cursor>& rows);
  // The rows of a statement of `table` that does not depend on the employee: read once per run
  // by blocks, every time otherwise. A refusal names the table.
  Status ReadRunWide(const std::string& sql, std::unique_ptr<Cursor>& rows, std::string_view table);

  Database& db() { return *db_; }

  // ", <added-order column>" to break ties in `table` by the order of adding; empty when the
  // table has no such column (a view).
  std::string TieBreak(const std::string& table);

  struct Rows;  // rows read ahead (employee_reads.cc)

  // The rows at hand now, for reading on other threads: the current block's rows of every read
  // made so far whose block statement has been answered, the rows read once per run, and the
  // tie-break answers. The snapshot never changes; a new one is made when more is at hand (its
  // generation then grows). Reading by blocks only (null otherwise).
  std::shared_ptr<const HeldRows> Held();
  // From now on this object answers from `held` alone, as the one that made it would for the
  // block's employees: Read and ReadRunWide give the held rows and refuse (kNotAtHand) a read
  // whose rows are not held, which that object would have sent to its database; TieBreak gives
  // what is known ("" otherwise). Used by a worker thread whose database answers nothing.
  void Adopt(std::shared_ptr<const HeldRows> held);
  // The code of the refusal of a read whose rows are not held.
  static constexpr int kNotAtHand = -7001;

 private:
  struct Known {
    std::string statement_sql;  // the per-statement text
    std::string block_sql;
    std::vector<Value> filter_values;
    std::uint64_t shape = 0;
    std::shared_ptr<const Rows> rows;  // this block's; null when not read or refused
    bool tried = false;                // this block's statement was sent
    // The same rows as `select` (the query up to its ORDER BY, with its values) in the order of
    // `order` (each term with where its NULLs go, ties included); empty when not understood.
    std::string select;
    std::vector<std::string> order;
    Known* backwards_of = nullptr;  // whose block rows, backwards, answer this read
    // The block statement's text up to its marks and after them: the statement of a part of a
    // block has fewer marks.
    std::string block_head, block_tail;
    std::string part_sql;  // for part_marks marks
    std::size_t part_marks = 0;
  };

  // The block statements of the known reads for one block, in the order of `reads`: one per
  // read that fetches its own rows (a read answered backwards from another's sends none).
  struct Batch {
    std::vector<Known*> reads;
    std::vector<std::vector<Value>> values;
    std::vector<Database::QueryText> queries;
  };

  Known& Learn(const EmployeeQuery& query);
  // The read learned before `k` whose order is the exact reverse of k's; null when none.
  Known* ReverseOf(const Known& k);
  // The block's codes, padded to block_size_ with the last one.
  std::vector<std::string> Padded(const std::vector<std::string>& employees) const;
  static std::vector<Value> BlockValues(const std::vector<std::string>& block, const Known& k);
  void Keep(Known& k, Status status, std::unique_ptr<Cursor> cursor);
  // The block statements of the known reads for `block` (of `marks` codes; a part of a block
  // when fewer than block_size_).
  void Collect(const std::vector<std::string>& block, Batch& batch);
  void Collect(const std::vector<std::string>& block, std::size_t marks, Batch& batch);
  // Keeps each read's result of `batch`, as Keep does.
  void KeepAll(const Batch& batch, const std::vector<Status>& statuses,
               std::vector<std::unique_ptr<Cursor>>& rows);
  // Takes the rows read ahead when they are for `block`; false otherwise.
  bool TakeAhead(const std::vector<std::string>& block);
  // Sends the reads known for ahead_block_.
  void SendAhead();
  // Sends them to the snapshot readers, a part of the block to each; false when none is had.
  bool SendToReaders();
  // The reads sent ahead, run and read whole (on the connection's thread aside).
  void ReadAheadRows();

  // A snapshot reader reading a part of the block read ahead: on its thread, or sent ahead on its
  // connection (StartBatch) where it has no thread, its rows then read when the block starts.
  struct Lane {
    std::shared_ptr<Database> db;
    std::vector<std::string> part;  // its employees, padded to the part's marks
    Batch batch;
    std::vector<std::shared_ptr<Rows>> rows;  // each read's, once read
    bool aside = false;
    bool read = false;  // every read's rows were read whole
  };
  // Reads the lane's batch whole; false when a read was refused or its rows could not be read.
  static bool ReadLane(Lane& lane);
  // The lanes' rows of each read joined into one (on the thread of the lane that ends last, or
  // at FinishLanes), into joined_; nothing when a lane could not read its part.
  void JoinLanes();
  // Waits for what the lanes read ahead, joined; false when any of them could not read its part.
  bool FinishLanes();
  std::size_t ReadersWanted() const;
  Status ReadHeld(const EmployeeQuery& query, std::string_view employee,
                  std::unique_ptr<Cursor>& rows) const;

  Database* db_;
  std::size_t block_size_;
  bool postgres_;
  bool aside_;  // reads ahead on a thread aside (SQLite)
  std::string added_;
  std::vector<std::string> block_;  // the block's employees, padded to block_size_
  std::unordered_set<std::string> in_block_;
  std::map<std::string, Known, std::less<>> known_;  // by per-statement text and values
  std::map<std::string, std::shared_ptr<const Rows>, std::less<>> run_wide_;
  std::map<std::string, bool> has_added_order_;  // by table
  std::unordered_map<const EmployeeQuery*, Known*> by_address_;
  // The reads sent ahead: for which block, which reads, with what values.
  bool ahead_sent_ = false;
  bool ahead_asked_ = false;  // asked for before any read was known, not sent yet
  std::vector<std::string> ahead_block_;
  Batch ahead_;
  // Read aside: each read's rows, null when refused, and whether they were read.
  std::vector<std::shared_ptr<const Rows>> ahead_rows_;
  bool ahead_read_ = false;
  std::size_t readers_wanted_ = 0;
  std::vector<Lane> lanes_;  // the readers of the block sent ahead (none: the run's connection)
  std::atomic<std::size_t> lanes_reading_{0};        // lanes on their threads that have not ended
  std::vector<std::shared_ptr<const Rows>> joined_;  // each read's rows of all the lanes
  // The snapshot Held gave last, and whether what is at hand changed since; an adopted snapshot
  // when this object answers from one.
  std::shared_ptr<const HeldRows> held_;
  bool held_stale_ = true;
  std::shared_ptr<const HeldRows> adopted_;
  std::shared_ptr<const std::unordered_set<std::string>> held_block_;  // in_block_, shared
};

// What EmployeeReads::Held gives (see there).
struct HeldRows {
  std::uint64_t generation = 0;
  bool postgres = false;
  std::string added;  // the added-order column
  // The reads at hand, by the query the run reads with (the steps' queries are constants).
  struct Read {
    std::shared_ptr<const EmployeeReads::Rows> rows;
    std::uint64_t shape = 0;
    bool backwards = false;
  };
  std::unordered_map<const EmployeeQuery*, Read> reads;
  std::map<std::string, std::shared_ptr<const EmployeeReads::Rows>, std::less<>> run_wide;
  std::map<std::string, bool, std::less<>> has_added_order;
  std::shared_ptr<const std::unordered_set<std::string>> block;  // the block's codes, trimmed
};

}  // namespace tavir
