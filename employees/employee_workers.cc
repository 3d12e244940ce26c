#include "employees/employee_workers.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "employees/procesar_concepto.h"
#include "employees/procesar_empleado.h"
#include "output/detail_line.h"
#include "output/lines_csv.h"
#include "output/novelty_writer.h"
#include "output/report_layout.h"
#include "outside/base/process.h"
#include "outside/base/text.h"
#include "outside/db/table.h"
#include "outside/report/field_texts.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// A worker thread's database: it answers nothing, since a worker reads only the rows at hand,
// but it is of the run's own kind, which the reads and sums depend on.
class NoDatabase : public Database {
 public:
  explicit NoDatabase(Database& run)
      : kind_(run.Kind()), added_(run.AddedOrderColumn()), concat_(run.ConcatOperator()) {}
  Status Query(std::string_view, std::span<const Value>, std::unique_ptr<Cursor>&) override {
    return NotAtHand();
  }
  Status AddRows(std::span<const RowBatch>) override { return NotAtHand(); }
  Status Execute(std::string_view, std::span<const Value>) override { return NotAtHand(); }
  Status ExecuteScript(std::string_view) override { return NotAtHand(); }
  Status Begin() override { return NotAtHand(); }
  Status Commit() override { return NotAtHand(); }
  Status Rollback() override { return NotAtHand(); }
  void SetLockWait(int, std::function<void(const std::string&)>) override {}
  bool TryLockPeriod(std::string_view) override { return false; }
  std::string AddedOrderColumn() const override { return added_; }
  std::string ConcatOperator() const override { return concat_; }
  std::string Kind() const override { return kind_; }
  std::string DisplayName() const override { return {}; }

 private:
  static Status NotAtHand() { return Status(EmployeeReads::kNotAtHand, "not at hand"); }
  std::string kind_, added_, concat_;
};

// The position of SECUENCIA among the values of an NVN row: the novelty's number, which only the
// run's own thread knows.
std::size_t SequenceColumn() {
  static const std::size_t at = [] {
    const std::vector<std::string>& columns = Table<NvnRecord>::Columns();
    std::size_t i = 0;
    while (i < columns.size() && columns[i] != "SECUENCIA") ++i;
    return i;
  }();
  return at;
}

// What a worker kept of one employee: the events of its steps in order, and what each holds.
struct EmployeeWork {
  enum class Event : std::uint8_t { kStep, kProcessed, kTrace, kNovelty, kLine };
  // Where the slot's employee is: its place in the block and its state, in one value.
  enum State : std::uint64_t { kQueued, kWorking, kDone, kGaveUp };
  static constexpr std::uint64_t Of(std::size_t i, State state) {
    return static_cast<std::uint64_t>(i) << 2 | state;
  }
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

  // A novelty: its row of values, and what the run's own thread counts and records of it.
  struct Novelty {
    std::vector<Value> row;
    double valor = 0, horas = 0;
    std::string operacion, empleado, concepto;
    std::int32_t concept_at = 0;  // W:IdxCpt
  };
  // A detail line: the report row, and its texts in `pool` (the ends of the report's fields
  // from `texts_from` to `texts_to` in `ends`, the export's row from `csv_from` to `csv_to`).
  struct Line {
    RtrRecord rtr;
    std::int32_t concept_at = 0;
    std::size_t texts_from = 0, texts_to = 0;
    std::size_t csv_from = 0, csv_to = 0;
  };

  std::atomic<std::uint64_t> at{kNone};  // Of(employee, state); kNone when free
  std::uint64_t generation = 0;          // of the rows at hand it was worked from
  std::vector<Event> events;
  std::vector<std::string> traces;
  std::size_t traces_used = 0;
  std::vector<Novelty> novelties;
  std::size_t novelties_used = 0;
  std::vector<Line> lines;
  std::size_t lines_used = 0;
  std::string pool;                 // the texts made
  std::vector<std::uint32_t> ends;  // where each text in `pool` ends
  std::string apenmb, break_value;
  std::size_t group_from = 0, group_to = 0;  // the group header's texts in `ends`
  bool group_made = false;
  // The vacation span: the one it was worked from, whether its outcome depends on it, and what
  // the employee's own rows made of it.
  double leave_before = 0, back_before = 0;
  bool needs_span_before = false;
  bool leave_found = false, back_found = false;
  double leave = 0, back = 0;
  std::vector<std::string> bad_dates;  // "TABLE.COLUMN", as the tables note them

  void Reset() {
    events.clear();
    traces_used = novelties_used = lines_used = 0;
    pool.clear();
    ends.clear();
    group_made = false;
    needs_span_before = leave_found = back_found = false;
    bad_dates.clear();
  }
  std::string_view Text(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(pool).substr(from, ends[i] - from);
  }
};

class Worker;

}  // namespace

struct EmployeeWorkers::Pool : public SideWork {
  Pool(RunState& run_rs, App& run_app) : rs(run_rs), app(run_app) {}
  ~Pool() override;

  // Employees a worker may be ahead of the run's thread, each in a slot of its own (employee i
  // in slot i % kWindow): memory bounded, whatever the block. Room is made by so many at once.
  static constexpr std::size_t kWindow = 256, kRoom = 64;

  RunState& rs;
  App& app;
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::unique_ptr<EmployeeWork>> slots;
  const std::vector<EmpRecord>* block = nullptr;

  std::mutex mutex;
  std::condition_variable wake;            // work to take, or stopping
  std::condition_variable idle;            // no worker in a task
  std::size_t next = 0;                    // the next employee of the block no worker took
  std::size_t done = 0;                    // the employees the run's thread has given
  std::size_t room_at = 0;                 // `done` when the workers were last told of room
  std::deque<std::size_t> again;           // employees to work again, first
  std::deque<std::function<void()>> side;  // work for any thread, ahead of the employees
  std::shared_ptr<const HeldRows> latest;  // the rows at hand now
  int busy = 0;
  bool stopping = false;

  // The run's own thread's: the texts of the line it gives.
  std::vector<std::string_view> group_views, detail_views;
  std::int32_t concept_shown = -1;

  void Post(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      side.push_back(std::move(task));
    }
    wake.notify_one();
  }
  // Makes `held` the rows at hand the workers read from.
  void Publish(std::shared_ptr<const HeldRows> held) {
    std::lock_guard<std::mutex> lock(mutex);
    latest = std::move(held);
  }
  EmployeeWork& SlotOf(std::size_t i) { return *slots[i % kWindow]; }
  // Whether a worker has an employee to take (under the mutex).
  bool WorkToTake() const {
    return !again.empty() || (block != nullptr && next < block->size() && next < done + kWindow);
  }
  // Works `i` again from the rows at hand now, and with it every later employee of the block
  // whose worker gave up on fewer rows.
  void Again(std::size_t i, std::shared_ptr<const HeldRows> held);
  // The run's thread has given employee `i`: its slot is free.
  void Given(std::size_t i);
  void Replay(EmployeeWork& w);
};

namespace {

class Worker : public EmployeeCapture {
 public:
  Worker(EmployeeWorkers::Pool& pool, const RunState& run_rs, App& run_app)
      : pool_(pool),
        db_(run_app.db),
        app_(db_, run_app.options, nullptr, null_, null_, false),
        rs_(run_rs),
        csv_(run_rs.lines != nullptr) {
    app_.GLO = run_app.GLO;
    app_.DVX = run_app.DVX;
#define TAVIR_COPY(NAME, Record) app_.t.NAME.rec = run_app.t.NAME.rec;
    TAVIR_RUN_TABLES(TAVIR_COPY)
#undef TAVIR_COPY
    app_.rules.CopyParametersOf(run_app.rules);
    app_.journal_run = run_app.journal_run;
    app_.capture = this;
    rs_.report = nullptr;
    rs_.progress = nullptr;
    rs_.lines = nullptr;
    rs_.kept_lines = nullptr;
    rs_.RTR_PARAMS.clear();
    layout_ = MakeRetroReportLayout(rs_, app_);
    group_texts_ = std::make_unique<report::FieldTexts>(layout_.group_header);
    detail_texts_ = std::make_unique<report::FieldTexts>(layout_.detail);
    thread_ = std::thread([this] { Loop(); });
  }
  ~Worker() override {
    if (thread_.joinable()) thread_.join();
  }

  void Step() override { work_->events.push_back(EmployeeWork::Event::kStep); }
  void Processed() override { work_->events.push_back(EmployeeWork::Event::kProcessed); }
  void Trace(const std::string& line) override {
    EmployeeWork& w = *work_;
    if (w.traces_used == w.traces.size()) w.traces.emplace_back();
    w.traces[w.traces_used++].assign(line);
    w.events.push_back(EmployeeWork::Event::kTrace);
  }
  void Novelty(const RunState& rs, const App& app) override {
    const NvnRecord& n = app.t.NVN.rec;
    // An amount that is not paid adds nothing, counts nothing.
    if (!NoveltyPayable(n)) return;
    EmployeeWork& w = *work_;
    if (w.novelties_used == w.novelties.size()) w.novelties.emplace_back();
    EmployeeWork::Novelty& made = w.novelties[w.novelties_used++];
    Table<NvnRecord>::Values(n, made.row);
    made.valor = n.VALOR;
    made.horas = n.HORAS;
    made.operacion.assign(n.OPERACION);
    made.empleado.assign(n.EMPLEADO);
    made.concepto.assign(n.CONCEPTO);
    made.concept_at = rs.W.IdxCpt;
    w.events.push_back(EmployeeWork::Event::kNovelty);
  }
  void Line(const RunState& rs, const App& app) override {
    EmployeeWork& w = *work_;
    if (!w.group_made) {
      // The group header shows the employee: the same for each of its lines.
      w.group_made = true;
      w.break_value = layout_.break_value ? layout_.break_value() : std::string();
      w.group_from = w.ends.size();
      group_texts_->Append(w.pool, w.ends);
      w.group_to = w.ends.size();
    }
    if (w.lines_used == w.lines.size()) w.lines.emplace_back();
    EmployeeWork::Line& line = w.lines[w.lines_used++];
    line.rtr = rs.RTR;
    line.concept_at = rs.W.IdxCpt;
    line.texts_from = w.ends.size();
    detail_texts_->Append(w.pool, w.ends);
    line.texts_to = w.ends.size();
    line.csv_from = line.csv_to = w.pool.size();
    if (csv_) {
      AppendLinesCsvRow(w.pool, app.t.EMP.rec.EMPLEADO, rs);
      line.csv_to = w.pool.size();
      // Ends too: the next text starts after it.
      w.ends.push_back(static_cast<std::uint32_t>(line.csv_to));
    }
    w.events.push_back(EmployeeWork::Event::kLine);
  }
  void VacationSpan(bool shown, bool applied, bool leave_found, bool back_found) override {
    EmployeeWork& w = *work_;
    w.leave_found |= leave_found;
    w.back_found |= back_found;
    // The span the trace shows, or the window takes, is the employee's own only once its rows
    // gave it.
    if ((shown && !(w.leave_found && w.back_found)) || (applied && !w.leave_found)) {
      w.needs_span_before = true;
    }
  }

 private:
  void Loop() {
    while (true) {
      std::size_t i = 0;
      std::shared_ptr<const HeldRows> held;
      const std::vector<EmpRecord>* block = nullptr;
      std::function<void()> side;
      {
        std::unique_lock<std::mutex> lock(pool_.mutex);
        pool_.wake.wait(
            lock, [this] { return pool_.stopping || pool_.WorkToTake() || !pool_.side.empty(); });
        if (!pool_.side.empty()) {
          side = std::move(pool_.side.front());
          pool_.side.pop_front();
        } else if (pool_.stopping) {
          return;
        }
      }
      if (side) {
        side();
        continue;
      }
      {
        std::unique_lock<std::mutex> lock(pool_.mutex);
        if (pool_.stopping) return;
        if (!pool_.again.empty()) {
          i = pool_.again.front();
          pool_.again.pop_front();
        } else if (pool_.WorkToTake()) {
          i = pool_.next++;
        } else {
          continue;
        }
        ++pool_.busy;
        held = pool_.latest;
        block = pool_.block;
        pool_.SlotOf(i).at.store(EmployeeWork::Of(i, EmployeeWork::kWorking),
                                 std::memory_order_relaxed);
      }
      Work((*block)[i], i, std::move(held));
      std::lock_guard<std::mutex> lock(pool_.mutex);
      if (--pool_.busy == 0) pool_.idle.notify_all();
    }
  }

  // Works employee `i` of the block from `held`, again from newer rows at hand while its worker
  // gives up on these.
  void Work(const EmpRecord& employee, std::size_t i, std::shared_ptr<const HeldRows> held) {
    EmployeeWork& w = pool_.SlotOf(i);
    EmployeeWork::State outcome = EmployeeWork::kGaveUp;
    while (true) {
      if (WorkOn(employee, w, held)) {
        outcome = EmployeeWork::kDone;
        break;
      }
      std::lock_guard<std::mutex> lock(pool_.mutex);
      if (pool_.latest == held || pool_.stopping) break;
      held = pool_.latest;
    }
    w.at.store(EmployeeWork::Of(i, outcome), std::memory_order_release);
    w.at.notify_all();
  }

  bool WorkOn(const EmpRecord& employee, EmployeeWork& w,
              const std::shared_ptr<const HeldRows>& held) {
    app_.reads.Adopt(held);
    w.Reset();
    w.generation = held->generation;
    w.leave_before = rs_.W.FchSalVac;
    w.back_before = rs_.W.FchRegVac;
#define TAVIR_FORGET(NAME, Record) app_.t.NAME.ForgetBadDates();
    TAVIR_RUN_TABLES(TAVIR_FORGET)
#undef TAVIR_FORGET
    app_.t.EMP.rec = employee;
    work_ = &w;
    try {
      ProcesarEmpleado(rs_, app_);
    } catch (...) {
      // A read not at hand or a stop: the run's own thread works this employee itself.
      work_ = nullptr;
      return false;
    }
    work_ = nullptr;
    w.apenmb.assign(rs_.LOC.APENMB);
    w.leave = rs_.W.FchSalVac;
    w.back = rs_.W.FchRegVac;
#define TAVIR_NOTED(NAME, Record) \
  for (const std::string& name : app_.t.NAME.bad_dates()) w.bad_dates.push_back(name);
    TAVIR_RUN_TABLES(TAVIR_NOTED)
#undef TAVIR_NOTED
    return true;
  }

  EmployeeWorkers::Pool& pool_;
  std::ostream null_{nullptr};
  NoDatabase db_;
  App app_;
  RunState rs_;
  bool csv_;
  report::Layout layout_;
  std::unique_ptr<report::FieldTexts> group_texts_, detail_texts_;
  EmployeeWork* work_ = nullptr;
  std::thread thread_;
};

// Both bit for bit the same.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

EmployeeWorkers::Pool::~Pool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    again.clear();
  }
  wake.notify_all();
  workers.clear();  // joins them
}

void EmployeeWorkers::Pool::Again(std::size_t i, std::shared_ptr<const HeldRows> held) {
  std::lock_guard<std::mutex> lock(mutex);
  latest = held;
  // Ahead of the employees not worked yet: the run's thread waits for the first of them.
  for (std::size_t j = i; j < next; ++j) {
    EmployeeWork& w = SlotOf(j);
    if (w.at.load(std::memory_order_acquire) == EmployeeWork::Of(j, EmployeeWork::kGaveUp) &&
        w.generation < held->generation) {
      w.at.store(EmployeeWork::Of(j, EmployeeWork::kQueued), std::memory_order_relaxed);
      again.push_back(j);
    }
  }
  wake.notify_all();
}

void EmployeeWorkers::Pool::Given(std::size_t i) {
  bool room = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = i + 1;
    // The workers are told of free slots by so many at once, not one by one.
    if (done >= room_at + kRoom && next < block->size()) {
      room_at = done;
      room = true;
    }
  }
  if (room) wake.notify_all();
}

void EmployeeWorkers::Pool::Replay(EmployeeWork& w) {
  RunState& r = rs;
  r.at_employee = RTrim(app.t.EMP.rec.EMPLEADO);
  r.LOC.APENMB = w.apenmb;
  CountEmployeeRead(r, app);
  std::size_t trace = 0, novelty = 0, line = 0;
  concept_shown = -1;
  // Where a stop would say the run was.
  auto at_concept = [&](std::int32_t at) {
    if (at == concept_shown || at < 1 || static_cast<std::size_t>(at) > r.RTR_LIST.size()) return;
    concept_shown = at;
    r.at_concept = RTrim(r.RTR_LIST[static_cast<std::size_t>(at - 1)].CONCEPTO);
  };
  for (const EmployeeWork::Event event : w.events) {
    switch (event) {
      case EmployeeWork::Event::kStep:
        YieldStep(r);
        break;
      case EmployeeWork::Event::kProcessed:
        CountEmployeeProcessed(r, app);
        break;
      case EmployeeWork::Event::kTrace:
        WriteTrace(app, w.traces[trace++]);
        break;
      case EmployeeWork::Event::kNovelty: {
        EmployeeWork::Novelty& made = w.novelties[novelty++];
        at_concept(made.concept_at);
        NvnRecord& n = app.t.NVN.rec;
        n.SECUENCIA = r.W.NumNov;
        n.VALOR = made.valor;
        n.HORAS = made.horas;
        n.OPERACION.assign(made.operacion);
        n.EMPLEADO.assign(made.empleado);
        n.CONCEPTO.assign(made.concepto);
        made.row[SequenceColumn()] = n.SECUENCIA;
        WriteNovelty(r, app, made.row);
        break;
      }
      case EmployeeWork::Event::kLine: {
        const EmployeeWork::Line& made = w.lines[line++];
        at_concept(made.concept_at);
        r.RTR = made.rtr;
        group_views.clear();
        for (std::size_t t = w.group_from; t < w.group_to; ++t) group_views.push_back(w.Text(t));
        detail_views.clear();
        for (std::size_t t = made.texts_from; t < made.texts_to; ++t) {
          detail_views.push_back(w.Text(t));
        }
        MadeLine texts;
        texts.report.break_value = w.break_value;
        texts.report.group_header = group_views;
        texts.report.detail = detail_views;
        texts.csv_row = std::string_view(w.pool).substr(made.csv_from, made.csv_to - made.csv_from);
        PrintDetailLine(r, app, texts);
        break;
      }
    }
  }
  if (w.leave_found) r.W.FchSalVac = w.leave;
  if (w.back_found) r.W.FchRegVac = w.back;
  for (const std::string& name : w.bad_dates) {
    const std::span<const std::string> one(&name, 1);
#define TAVIR_MERGE(NAME, Record) \
  if (name.starts_with(std::string(Record::kTable) + ".")) app.t.NAME.AddBadDates(one);
    TAVIR_RUN_TABLES(TAVIR_MERGE)
#undef TAVIR_MERGE
  }
  r.at_concept.clear();
  r.at_employee.clear();
}

std::unique_ptr<EmployeeWorkers> EmployeeWorkers::For(RunState& rs, App& app) {
  const int threads = app.options.threads > 0 ? app.options.threads : UsableProcessors();
  if (threads <= 1 || !app.reads.by_blocks() || app.observer != nullptr || app.capture != nullptr) {
    return nullptr;
  }
  auto pool = std::make_unique<Pool>(rs, app);
  for (int i = 0; i < threads; ++i) {
    pool->workers.push_back(std::make_unique<Worker>(*pool, rs, app));
  }
  return std::unique_ptr<EmployeeWorkers>(new EmployeeWorkers(std::move(pool)));
}

EmployeeWorkers::EmployeeWorkers(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}

EmployeeWorkers::~EmployeeWorkers() = default;

void EmployeeWorkers::Start(const std::vector<EmpRecord>& block) {
  Pool& p = *pool_;
  std::shared_ptr<const HeldRows> held = p.app.reads.Held();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.block = &block;
  p.latest = std::move(held);
  p.next = p.done = p.room_at = 0;
  p.again.clear();
  while (p.slots.size() < Pool::kWindow) p.slots.push_back(std::make_unique<EmployeeWork>());
  for (auto& slot : p.slots) slot->at.store(EmployeeWork::kNone, std::memory_order_relaxed);
  p.wake.notify_all();
}

void EmployeeWorkers::Work(std::size_t i) {
  Pool& p = *pool_;
  EmployeeWork& w = p.SlotOf(i);
  const std::uint64_t done = EmployeeWork::Of(i, EmployeeWork::kDone);
  const std::uint64_t gave_up = EmployeeWork::Of(i, EmployeeWork::kGaveUp);
  std::uint64_t at = w.at.load(std::memory_order_acquire);
  while (true) {
    while (at != done && at != gave_up) {
      w.at.wait(at, std::memory_order_acquire);
      at = w.at.load(std::memory_order_acquire);
    }
    if (at == gave_up) {
      // Rows that came to hand since (an employee before it read them) may be all it lacked.
      std::shared_ptr<const HeldRows> held = p.app.reads.Held();
      if (held->generation > w.generation) {
        p.Again(i, std::move(held));
        at = w.at.load(std::memory_order_acquire);
        continue;
      }
    }
    break;
  }
  const bool span_ok = !w.needs_span_before || (Same(w.leave_before, p.rs.W.FchSalVac) &&
                                                Same(w.back_before, p.rs.W.FchRegVac));
  if (at == done && span_ok) {
    p.Replay(w);
  } else {
    ProcesarEmpleado(p.rs, p.app);
    // What it read is at hand for the employees after it.
    p.Publish(p.app.reads.Held());
  }
  p.Given(i);
}

SideWork& EmployeeWorkers::Side() { return *pool_; }

void EmployeeWorkers::Finish() {
  Pool& p = *pool_;
  std::unique_lock<std::mutex> lock(p.mutex);
  p.again.clear();
  p.block = nullptr;
  p.idle.wait(lock, [&p] { return p.busy == 0; });
}

}  // namespace tavir
