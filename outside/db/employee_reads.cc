#include "outside/db/employee_reads.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "outside/base/process.h"
#include "outside/base/text.h"

namespace tavir {

// Rows read ahead: column names and values, row after row, with the rows of each employee.
struct EmployeeReads::Rows {
  std::vector<std::string> names;
  std::uint64_t shape = 0;  // of rows read once per run
  std::size_t width = 0;
  std::vector<Value> cells;
  std::vector<std::uint32_t> all;                                           // every row
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_employee;  // by trimmed code
};

namespace {

// Block statements compare many codes at once; the statement holds one mark per employee.
constexpr std::size_t kMaxBlock = 5000;
// Shapes of rows read ahead stay apart from the backends' own statement numbers.
constexpr std::uint64_t kShapeBase = 1ull << 62;
// Snapshot readers of one block, at most: past a few, the parts are small and the run's own work
// is the bound.
constexpr std::size_t kMaxReaders = 8;

// The marks of a statement's list of codes.
std::string Marks(std::size_t n) {
  std::string marks;
  marks.reserve(3 * n);
  for (std::size_t i = 0; i < n; ++i) marks += i == 0 ? "?" : ", ?";
  return marks;
}

// Rows read ahead, as a cursor: the chosen rows, from column `skip` on, first to last or last to
// first.
class HeldCursor : public Cursor {
 public:
  HeldCursor(std::shared_ptr<const EmployeeReads::Rows> rows,
             const std::vector<std::uint32_t>* pick, std::size_t skip, std::uint64_t shape,
             bool backwards = false)
      : rows_(std::move(rows)), pick_(pick), skip_(skip), shape_(shape), backwards_(backwards) {}
  bool Next() override {
    if (pick_ == nullptr) return false;
    return ++at_ < pick_->size();
  }
  int ColumnCount() const override { return static_cast<int>(rows_->width - skip_); }
  std::string ColumnName(int column) const override {
    return rows_->names[skip_ + static_cast<std::size_t>(column)];
  }
  Value Get(int column) const override { return Ref(column); }
  const Value& Ref(int column) const override {
    static const Value kNull;
    if (pick_ == nullptr || at_ >= pick_->size() || column < 0 || column >= ColumnCount()) {
      return kNull;
    }
    const std::uint32_t row = (*pick_)[backwards_ ? pick_->size() - 1 - at_ : at_];
    return rows_->cells[row * rows_->width + skip_ + static_cast<std::size_t>(column)];
  }
  Status error() const override { return {}; }
  std::uint64_t Shape() const override { return shape_; }

 private:
  std::shared_ptr<const EmployeeReads::Rows> rows_;
  const std::vector<std::uint32_t>* pick_;
  std::size_t skip_;
  std::uint64_t shape_;
  bool backwards_;
  std::size_t at_ = static_cast<std::size_t>(-1);
};

// An employee code as the comparisons of both backends see it: without trailing blanks.
std::string CodeKey(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return std::string(RTrimmed(*s));
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  return std::string();
}

// Reads every row of a cursor; false when a row cannot be read.
bool ReadAll(Cursor& cursor, EmployeeReads::Rows& rows, bool keyed) {
  rows.width = static_cast<std::size_t>(cursor.ColumnCount());
  for (std::size_t c = 0; c < rows.width; ++c) {
    rows.names.push_back(cursor.ColumnName(static_cast<int>(c)));
  }
  std::uint32_t n = 0;
  // The rows come by employee: the rows of one employee go together without looking them up.
  std::string last_code;
  std::vector<std::uint32_t>* last = nullptr;
  while (cursor.Next()) {
    for (std::size_t c = 0; c < rows.width; ++c) {
      rows.cells.push_back(cursor.Get(static_cast<int>(c)));
    }
    if (keyed && rows.width > 0) {
      std::string code = CodeKey(rows.cells[n * rows.width]);
      if (last == nullptr || code != last_code) {
        last = &rows.by_employee[code];
        last_code = std::move(code);
      }
      last->push_back(n);
    } else {
      rows.all.push_back(n);
    }
    ++n;
  }
  return cursor.error().ok();
}

// One read's rows of every part of a block, as one: the parts' rows one after another, each
// employee's as the part that read it gave them (the first part's, should two have read one).
std::shared_ptr<const EmployeeReads::Rows> JoinParts(
    std::vector<std::shared_ptr<EmployeeReads::Rows>>& parts) {
  if (parts.size() == 1) return std::move(parts.front());
  auto all = std::make_shared<EmployeeReads::Rows>();
  EmployeeReads::Rows& first = *parts.front();
  all->names = std::move(first.names);
  all->width = first.width;
  all->shape = first.shape;
  std::size_t cells = 0, employees = 0;
  for (const auto& p : parts) {
    cells += p->cells.size();
    employees += p->by_employee.size();
  }
  all->cells.reserve(cells);
  all->by_employee.reserve(employees);
  for (auto& p : parts) {
    const auto offset =
        static_cast<std::uint32_t>(all->width > 0 ? all->cells.size() / all->width : 0);
    std::move(p->cells.begin(), p->cells.end(), std::back_inserter(all->cells));
    while (!p->by_employee.empty()) {
      auto node = p->by_employee.extract(p->by_employee.begin());
      for (std::uint32_t& row : node.mapped()) row += offset;
      (void)all->by_employee.insert(std::move(node));
    }
    p.reset();
  }
  return all;
}

std::string ValuesKey(const std::vector<Value>& values) {
  std::string key;
  for (const Value& v : values) {
    key += static_cast<char>('0' + v.index());
    if (const auto* s = std::get_if<std::string>(&v)) key += *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) key += std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) key += std::to_string(*d);
    key.push_back('\0');
  }
  return key;
}

// The terms of an ORDER BY list, each as "<EXPRESSION> <A|D><F|L>": its direction and where its
// NULLs go, NULLs being the smallest values unless `nulls_large` (as on PostgreSQL). Empty when
// the list holds a quote or parenthesis, or a term without an expression.
std::vector<std::string> OrderTerms(std::string_view order, bool nulls_large) {
  if (order.find_first_of("'\"()") != std::string_view::npos) return {};
  std::vector<std::string> terms;
  while (true) {
    const std::size_t comma = order.find(',');
    std::string term = Upper(order.substr(0, comma));
    auto trim = [&term] {
      term.erase(0, std::min(term.find_first_not_of(' '), term.size()));
      term.resize(term.find_last_not_of(' ') + 1);
    };
    // Takes `word` off the term's end, and the blanks before it.
    auto take = [&](std::string_view word) {
      trim();
      if (term.size() <= word.size() || !term.ends_with(word) ||
          term[term.size() - word.size() - 1] != ' ') {
        return false;
      }
      term.resize(term.size() - word.size());
      return true;
    };
    // 1 first, -1 last, 0 where the direction puts them.
    const int nulls = take("NULLS FIRST") ? 1 : take("NULLS LAST") ? -1 : 0;
    const bool desc = take("DESC");
    if (!desc) (void)take("ASC");
    trim();
    if (term.empty()) return {};
    const bool nulls_first = nulls != 0 ? nulls > 0 : desc == nulls_large;
    terms.push_back(term + ' ' + (desc ? 'D' : 'A') + (nulls_first ? 'F' : 'L'));
    if (comma == std::string_view::npos) return terms;
    order.remove_prefix(comma + 1);
  }
}

}  // namespace

EmployeeReads::EmployeeReads(Database& db, std::size_t block_size)
    : db_(&db),
      block_size_(std::min(block_size, kMaxBlock)),
      postgres_(db.Kind() == "postgresql"),
      aside_(!postgres_ && db.WorksAside()),
      added_(db.AddedOrderColumn()) {}

EmployeeReads::~EmployeeReads() {
  // The threads aside fill this object's rows.
  if (ahead_sent_ && !lanes_.empty()) (void)FinishLanes();
  if (ahead_sent_ && aside_) db_->FinishAside();
}

std::size_t EmployeeReads::DefaultReaders(bool postgres) {
  return std::clamp<std::size_t>(static_cast<std::size_t>(UsableProcessors()) / 4, postgres ? 2 : 1,
                                 4);
}

std::size_t EmployeeReads::ReadersWanted() const {
  return std::min(readers_wanted_ > 0 ? readers_wanted_ : DefaultReaders(postgres_), kMaxReaders);
}

std::string EmployeeReads::TieBreak(const std::string& table) {
  if (adopted_) {
    auto held = adopted_->has_added_order.find(table);
    return held != adopted_->has_added_order.end() && held->second ? ", " + added_
                                                                     : std::string();
  }
  auto found = has_added_order_.find(table);
  if (found == has_added_order_.end()) {
    std::unique_ptr<Cursor> probe;
    const bool ok =
        db_->QuerySmall("SELECT " + added_ + " FROM " + table + " WHERE 1 = 0", {}, probe).ok();
    found = has_added_order_.emplace(table, ok).first;
    held_stale_ = true;
  }
  return found->second ? ", " + added_ : std::string();
}

EmployeeReads::Known& EmployeeReads::Learn(const EmployeeQuery& q) {
  // The steps' queries are constants: each is worked out once.
  auto seen = by_address_.find(&q);
  if (seen != by_address_.end()) return *seen->second;
  held_stale_ = true;
  std::string tie = TieBreak(q.table);
  if (!tie.empty() && q.added_descending) tie += " DESC";
  const std::string select =
      "SELECT " + q.columns + " FROM " + q.table + " WHERE " + q.key + " = ?" + q.filter;
  const std::string values = ValuesKey(q.filter_values);
  std::string sql = select + " ORDER BY " + q.order + tie;
  std::string id = sql + '\0' + values;
  auto found = known_.find(id);
  if (found != known_.end()) return *(by_address_[&q] = &found->second);
  Known k;
  k.statement_sql = std::move(sql);
  k.filter_values = q.filter_values;
  k.shape = kShapeBase + known_.size() + 1;
  // Ties broken by the order of adding make the order total, so that its reverse is exact.
  if (!tie.empty()) {
    k.select = select + '\0' + values;
    k.order = OrderTerms(q.order + tie, postgres_);
    k.backwards_of = ReverseOf(k);
  }
  k.block_head = "SELECT " + q.key + " AS TAVIR_EMPLEADO, " +
                 (q.columns == "*" ? q.table + ".*" : q.columns) + " FROM " + q.table + " WHERE " +
                 q.key + " IN (";
  k.block_tail = ")" + q.filter + " ORDER BY " + q.key + ", " + q.order + tie;
  k.block_sql = k.block_head + Marks(block_size_) + k.block_tail;
  Known& kept = known_.emplace(std::move(id), std::move(k)).first->second;
  by_address_[&q] = &kept;
  return kept;
}

EmployeeReads::Known* EmployeeReads::ReverseOf(const Known& k) {
  if (k.order.empty()) return nullptr;
  std::vector<std::string> reverse;
  for (const std::string& term : k.order) {
    std::string t = term;
    t[t.size() - 2] = t[t.size() - 2] == 'A' ? 'D' : 'A';
    t[t.size() - 1] = t[t.size() - 1] == 'F' ? 'L' : 'F';
    reverse.push_back(std::move(t));
  }
  for (auto& [id, other] : known_) {
    if (other.backwards_of == nullptr && other.select == k.select && other.order == reverse) {
      return &other;
    }
  }
  return nullptr;
}

std::vector<std::string> EmployeeReads::Padded(const std::vector<std::string>& employees) const {
  std::vector<std::string> block;
  block.reserve(block_size_);
  for (const std::string& e : employees) block.emplace_back(RTrimmed(e));
  // Every block statement has the same text: the last code fills the marks left over.
  while (!block.empty() && block.size() < block_size_) block.push_back(block.back());
  return block;
}

std::vector<Value> EmployeeReads::BlockValues(const std::vector<std::string>& block,
                                              const Known& k) {
  std::vector<Value> values;
  values.reserve(block.size() + k.filter_values.size());
  for (const std::string& code : block) values.emplace_back(code);
  values.insert(values.end(), k.filter_values.begin(), k.filter_values.end());
  return values;
}

void EmployeeReads::Keep(Known& k, Status status, std::unique_ptr<Cursor> cursor) {
  held_stale_ = true;
  k.tried = true;
  k.rows.reset();
  if (!status.ok() || !cursor) return;
  auto rows = std::make_shared<Rows>();
  if (ReadAll(*cursor, *rows, true)) k.rows = std::move(rows);
}

void EmployeeReads::StartBlock(const std::vector<std::string>& employees) {
  ahead_asked_ = false;
  held_stale_ = true;
  held_block_.reset();
  block_.clear();
  in_block_.clear();
  for (auto& [id, k] : known_) {
    k.rows.reset();
    k.tried = false;
  }
  if (!by_blocks() || employees.empty()) return;
  block_ = Padded(employees);
  in_block_.insert(block_.begin(), block_.end());
  // The reads learned after those sent ahead are fetched when first made.
  if (TakeAhead(block_)) return;
  if (known_.empty()) return;
  Batch batch;
  Collect(block_, batch);
  std::vector<std::unique_ptr<Cursor>> rows;
  std::vector<Status> statuses;
  db_->QueryBatch(batch.queries, rows, statuses);
  KeepAll(batch, statuses, rows);
}

void EmployeeReads::Collect(const std::vector<std::string>& block, Batch& batch) {
  Collect(block, block_size_, batch);
}

void EmployeeReads::Collect(const std::vector<std::string>& block, std::size_t marks,
                            Batch& batch) {
  batch.reads.clear();
  batch.values.clear();
  batch.queries.clear();
  // The queries point into the values: no value list may move once taken.
  batch.values.reserve(known_.size());
  for (auto& [id, k] : known_) {
    if (k.backwards_of != nullptr) continue;
    batch.values.push_back(BlockValues(block, k));
    if (marks != block_size_ && k.part_marks != marks) {
      k.part_sql = k.block_head + Marks(marks) + k.block_tail;
      k.part_marks = marks;
    }
    batch.queries.push_back({marks == block_size_ ? k.block_sql : k.part_sql, batch.values.back()});
    batch.reads.push_back(&k);
  }
}

void EmployeeReads::KeepAll(const Batch& batch, const std::vector<Status>& statuses,
                            std::vector<std::unique_ptr<Cursor>>& rows) {
  for (std::size_t i = 0; i < batch.reads.size(); ++i) {
    Keep(*batch.reads[i], i < statuses.size() ? statuses[i] : Status::Failure("not run"),
         i < rows.size() ? std::move(rows[i]) : nullptr);
  }
}

bool EmployeeReads::TakeAhead(const std::vector<std::string>& block) {
  if (!ahead_sent_) return false;
  ahead_sent_ = false;
  if (!lanes_.empty()) {
    const bool read = FinishLanes();
    if (!read || block != ahead_block_) {
      lanes_.clear();
      return false;
    }
    const Batch& first = lanes_.front().batch;
    for (std::size_t i = 0; i < first.reads.size(); ++i) {
      first.reads[i]->tried = true;
      first.reads[i]->rows = std::move(joined_[i]);
    }
    lanes_.clear();
    joined_.clear();
    return true;
  }
  if (aside_) {
    db_->FinishAside();
    if (!ahead_read_ || block != ahead_block_) return false;
    held_stale_ = true;
    for (std::size_t i = 0; i < ahead_.reads.size(); ++i) {
      ahead_.reads[i]->tried = true;
      ahead_.reads[i]->rows = std::move(ahead_rows_[i]);
    }
    return true;
  }
  std::vector<std::unique_ptr<Cursor>> rows;
  std::vector<Status> statuses;
  if (!db_->FinishBatch(ahead_.queries, rows, statuses) || block != ahead_block_) return false;
  KeepAll(ahead_, statuses, rows);
  return true;
}

void EmployeeReads::ReadAhead(const std::vector<std::string>& employees) {
  ahead_asked_ = false;
  if (!reads_ahead() || employees.empty()) return;
  if (ahead_sent_) {
    // Rows sent for a block that did not start are not needed.
    std::vector<std::unique_ptr<Cursor>> rows;
    std::vector<Status> statuses;
    if (!lanes_.empty()) {
      (void)FinishLanes();
      lanes_.clear();
    } else if (aside_) {
      db_->FinishAside();
    } else {
      (void)db_->FinishBatch(ahead_.queries, rows, statuses);
    }
    ahead_sent_ = false;
  }
  ahead_block_ = Padded(employees);
  ahead_asked_ = known_.empty();
  if (!ahead_asked_) SendAhead();
}

void EmployeeReads::Poll() {
  if (ahead_asked_ && !known_.empty()) {
    ahead_asked_ = false;
    SendAhead();
  }
  for (Lane& lane : lanes_) {
    if (!lane.aside) lane.db->Poll();
  }
  db_->Poll();
}

void EmployeeReads::SendAhead() {
  if (SendToReaders()) {
    ahead_sent_ = true;
    return;
  }
  Collect(ahead_block_, ahead_);
  if (aside_) {
    ahead_read_ = false;
    ahead_sent_ = db_->StartAside([this] { ReadAheadRows(); });
    return;
  }
  ahead_sent_ = db_->StartBatch(ahead_.queries);
}

bool EmployeeReads::SendToReaders() {
  lanes_.clear();
  std::vector<std::shared_ptr<Database>> readers = db_->SnapshotReaders(ReadersWanted());
  // The employees themselves, not the padding (each part is padded on its own).
  std::size_t employees = ahead_block_.size();
  while (employees > 1 && ahead_block_[employees - 1] == ahead_block_[employees - 2]) --employees;
  const std::size_t count = std::min(readers.size(), employees);
  if (count == 0) return false;
  // Every part has the same number of marks, so each reader prepares one statement per read.
  const std::size_t marks = count == 1 ? block_size_ : (block_size_ + count - 1) / count;
  lanes_.resize(count);
  for (std::size_t r = 0, from = 0; r < count; ++r) {
    Lane& lane = lanes_[r];
    lane.db = readers[r];
    const std::size_t to = std::min(employees, from + marks);
    lane.part.assign(ahead_block_.begin() + static_cast<std::ptrdiff_t>(from),
                     ahead_block_.begin() + static_cast<std::ptrdiff_t>(to));
    // A last block may leave the last parts without employees: those readers are not used.
    if (lane.part.empty()) {
      lanes_.resize(r);
      break;
    }
    while (lane.part.size() < marks) lane.part.push_back(lane.part.back());
    Collect(lane.part, marks, lane.batch);
    from = to;
  }
  joined_.clear();
  lanes_reading_ = lanes_.size();
  for (Lane& lane : lanes_) {
    lane.read = false;
    lane.aside = lane.db->StartAside([this, &lane] {
      lane.read = ReadLane(lane);
      // The last lane to end joins the parts, off the run's thread.
      if (lanes_reading_.fetch_sub(1, std::memory_order_acq_rel) == 1) JoinLanes();
    });
    if (!lane.aside) lanes_reading_.fetch_sub(1, std::memory_order_acq_rel);
    if (!lane.aside && !lane.db->StartBatch(lane.batch.queries)) {
      // Neither a thread nor a batch on its way: the block is read when it starts.
      (void)FinishLanes();
      lanes_.clear();
      return false;
    }
  }
  return true;
}

bool EmployeeReads::ReadLane(Lane& lane) {
  lane.rows.assign(lane.batch.queries.size(), nullptr);
  try {
    std::vector<std::unique_ptr<Cursor>> rows;
    std::vector<Status> statuses;
    lane.db->QueryBatch(lane.batch.queries, rows, statuses);
    for (std::size_t i = 0; i < lane.batch.queries.size(); ++i) {
      if (i >= rows.size() || !rows[i] || !statuses[i].ok()) return false;
      auto held = std::make_shared<Rows>();
      if (!ReadAll(*rows[i], *held, true)) return false;
      lane.rows[i] = std::move(held);
    }
    return true;
  } catch (const std::exception&) {
    // Rows that could not be held are read when the block starts, as if never sent.
    return false;
  }
}

void EmployeeReads::JoinLanes() {
  joined_.clear();
  for (const Lane& lane : lanes_) {
    if (!lane.read) return;
  }
  const std::size_t reads = lanes_.front().batch.reads.size();
  for (std::size_t i = 0; i < reads; ++i) {
    std::vector<std::shared_ptr<Rows>> parts;
    parts.reserve(lanes_.size());
    for (Lane& lane : lanes_) parts.push_back(std::move(lane.rows[i]));
    joined_.push_back(JoinParts(parts));
  }
}

bool EmployeeReads::FinishLanes() {
  bool all = true;
  bool pipelined = false;
  for (Lane& lane : lanes_) {
    if (lane.aside) {
      lane.db->FinishAside();
    } else {
      pipelined = true;
      lane.rows.assign(lane.batch.queries.size(), nullptr);
      std::vector<std::unique_ptr<Cursor>> rows;
      std::vector<Status> statuses;
      lane.read = lane.db->FinishBatch(lane.batch.queries, rows, statuses);
      for (std::size_t i = 0; lane.read && i < lane.batch.queries.size(); ++i) {
        auto held = std::make_shared<Rows>();
        lane.read =
            i < rows.size() && rows[i] && statuses[i].ok() && ReadAll(*rows[i], *held, true);
        lane.rows[i] = std::move(held);
      }
    }
    all = all && lane.read;
  }
  // Lanes without a thread are joined here, once all have been read.
  if (all && pipelined) JoinLanes();
  return all && joined_.size() == lanes_.front().batch.reads.size();
}

void EmployeeReads::ReadAheadRows() {
  ahead_rows_.assign(ahead_.queries.size(), nullptr);
  try {
    std::vector<std::unique_ptr<Cursor>> rows;
    std::vector<Status> statuses;
    db_->QueryBatch(ahead_.queries, rows, statuses);
    for (std::size_t i = 0; i < ahead_.queries.size(); ++i) {
      if (i >= rows.size() || !rows[i] || !statuses[i].ok()) continue;
      auto held = std::make_shared<Rows>();
      if (ReadAll(*rows[i], *held, true)) ahead_rows_[i] = std::move(held);
      rows[i].reset();
    }
    ahead_read_ = true;
  } catch (const std::exception&) {
    // Rows that could not be held are read when the block starts, as if never sent.
    ahead_read_ = false;
  }
}

Status EmployeeReads::Read(const EmployeeQuery& query, std::string_view employee,
                           std::unique_ptr<Cursor>& rows) {
  rows.reset();
  if (adopted_) return ReadHeld(query, employee, rows);
  Known& k = Learn(query);
  const std::string code(RTrimmed(employee));
  if (by_blocks() && in_block_.count(code) != 0) {
    Known& from = k.backwards_of != nullptr ? *k.backwards_of : k;
    if (!from.tried) {
      std::vector<Value> values = BlockValues(block_, from);
      std::unique_ptr<Cursor> cursor;
      Status e = db_->QuerySmall(from.block_sql, values, cursor);
      Keep(from, e, std::move(cursor));
    }
    if (from.rows) {
      static const std::vector<std::uint32_t> kNone;
      auto found = from.rows->by_employee.find(code);
      const std::vector<std::uint32_t>* pick =
          found == from.rows->by_employee.end() ? &kNone : &found->second;
      rows = std::make_unique<HeldCursor>(from.rows, pick, 1, k.shape, &from != &k);
      return {};
    }
  }
  std::vector<Value> values;
  values.reserve(1 + k.filter_values.size());
  values.emplace_back(code);
  values.insert(values.end(), k.filter_values.begin(), k.filter_values.end());
  Status e = db_->QuerySmall(k.statement_sql, values, rows);
  if (!e.ok()) e.table = query.table;
  return e;
}

Status EmployeeReads::ReadRunWide(const std::string& sql, std::unique_ptr<Cursor>& rows,
                                  std::string_view table) {
  rows.reset();
  auto named = [table](Status e) {
    if (!e.ok()) e.table = std::string(table);
    return e;
  };
  if (adopted_) {
    auto held = adopted_->run_wide.find(sql);
    if (held == adopted_->run_wide.end()) return named(Status(kNotAtHand, "not at hand"));
    rows = std::make_unique<HeldCursor>(held->second, &held->second->all, 0, held->second->shape);
    return {};
  }
  if (!by_blocks()) return named(db_->QuerySmall(sql, {}, rows));
  auto found = run_wide_.find(sql);
  if (found == run_wide_.end()) {
    std::unique_ptr<Cursor> cursor;
    if (Status e = db_->QuerySmall(sql, {}, cursor); !e.ok()) return named(e);
    auto held = std::make_shared<Rows>();
    if (!ReadAll(*cursor, *held, false)) return named(cursor->error());
    held->shape = kShapeBase / 2 + run_wide_.size() + 1;
    found = run_wide_.emplace(sql, std::move(held)).first;
    held_stale_ = true;
  }
  rows = std::make_unique<HeldCursor>(found->second, &found->second->all, 0, found->second->shape);
  return {};
}

std::shared_ptr<const HeldRows> EmployeeReads::Held() {
  if (!by_blocks()) return nullptr;
  if (held_ && !held_stale_) return held_;
  auto held = std::make_shared<HeldRows>();
  held->generation = (held_ ? held_->generation : 0) + 1;
  held->postgres = postgres_;
  held->added = added_;
  for (const auto& [query, k] : by_address_) {
    const Known& from = k->backwards_of != nullptr ? *k->backwards_of : *k;
    if (!from.tried || !from.rows) continue;
    held->reads.emplace(query, HeldRows::Read{from.rows, k->shape, &from != k});
  }
  held->run_wide.insert(run_wide_.begin(), run_wide_.end());
  held->has_added_order.insert(has_added_order_.begin(), has_added_order_.end());
  if (!held_block_) {
    held_block_ = std::make_shared<const std::unordered_set<std::string>>(in_block_);
  }
  held->block = held_block_;
  held_ = std::move(held);
  held_stale_ = false;
  return held_;
}

void EmployeeReads::Adopt(std::shared_ptr<const HeldRows> held) { adopted_ = std::move(held); }

Status EmployeeReads::ReadHeld(const EmployeeQuery& query, std::string_view employee,
                               std::unique_ptr<Cursor>& rows) const {
  const std::string code(RTrimmed(employee));
  auto found = adopted_->reads.find(&query);
  if (found == adopted_->reads.end() || !adopted_->block || adopted_->block->count(code) == 0) {
    Status e(kNotAtHand, "not at hand");
    e.table = query.table;
    return e;
  }
  const HeldRows::Read& read = found->second;
  static const std::vector<std::uint32_t> kNone;
  auto of = read.rows->by_employee.find(code);
  const std::vector<std::uint32_t>* pick = of == read.rows->by_employee.end() ? &kNone : &of->second;
  rows = std::make_unique<HeldCursor>(read.rows, pick, 1, read.shape, read.backwards);
  return {};
}

}  // namespace tavir
