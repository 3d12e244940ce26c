#include "employees/seleccionar_empleados.h"

#include <exception>
#include <unordered_set>

#include "employees/employee_workers.h"
#include "employees/procesar_empleado.h"
#include "output/novelty_writer.h"
#include "outside/base/stop.h"
#include "outside/desk/clipboard.h"
#include "state/run_reads.h"
#include "state/trace_labels.h"
#include "state/trace_log.h"

namespace tavir {
namespace {

// An explanation processes its one employee only; every other candidate is passed over.
bool PassedOver(const App& app) {
  return !app.options.only_employee.empty() &&
         !SameText(app.t.EMP.rec.EMPLEADO, app.options.only_employee);
}

// The selected employees in blocks: read ahead, their rows fetched together (app.reads), worked
// one after another, and the rows the block added written at its end (app.writes). With a block
// of one employee this is the plain loop over the employees, statement by statement. Where the
// database works aside (a second processor), a block's rows are written there while the next
// block is worked; what their writing has to say (refused rows) is said before anything the next
// block says.
class EmployeeBlocks {
 public:
  EmployeeBlocks(RunState& rs, App& app) : rs_(rs), app_(app) {
    limit_ = app.reads.block_size();
    app_.writes.Hold(app.reads.by_blocks());
    workers_ = EmployeeWorkers::For(rs, app);
    if (workers_ && rs_.kept_lines) rs_.kept_lines->WorkAside(&workers_->Side());
  }
  ~EmployeeBlocks() {
    // What the journal handed to the workers is done before they go.
    if (workers_ && rs_.kept_lines) rs_.kept_lines->WorkAside(nullptr);
    app_.boxes.BeforeNextShow(nullptr);
    // A run that ends here otherwise (cancelled) takes its rows back: none is left on its way.
    app_.writes.Settle({});
    app_.writes.Hold(false);
  }
  EmployeeBlocks(const EmployeeBlocks&) = delete;
  EmployeeBlocks& operator=(const EmployeeBlocks&) = delete;

  // Works every employee that `next` puts into the EMP buffer, block after block. An employee
  // that cannot be read stops the run after the employees read before it were worked, as when
  // they are worked one at a time. Where the reads go ahead, the next block's employees are read
  // and their rows sent for before this block is worked.
  template <class Next>
  void Run(Next next) {
    const bool ahead = app_.reads.reads_ahead();
    write_aside_ = ahead && app_.db.WorksAside();
    std::exception_ptr stop;
    bool more = true;
    // Reads employees into `block` until it is full or they end (or one cannot be read).
    auto fill = [&](std::vector<EmpRecord>& block) {
      try {
        while (more && block.size() < limit_ && (more = next())) block.push_back(app_.t.EMP.rec);
      } catch (const RunStopped&) {
        stop = std::current_exception();
        more = false;
      }
      after_ = app_.t.EMP.rec;
    };
    fill(block_);
    while (!block_.empty()) {
      app_.reads.StartBlock(Codes(block_));
      // The workers take the block's employees while this thread reads the next block.
      if (workers_) workers_->Start(block_);
      // The connection is free here: the rows the last block handed aside are written.
      Settle(true);
      if (ahead) {
        fill(next_);
        HandRows();
        app_.reads.ReadAhead(Codes(next_));
      }
      Process();
      if (ahead) {
        block_.swap(next_);
      } else {
        fill(block_);
      }
    }
    Settle(true);
    Flush(true);
    if (stop) std::rethrow_exception(stop);
  }

 private:
  static std::vector<std::string> Codes(const std::vector<EmpRecord>& block) {
    std::vector<std::string> codes;
    codes.reserve(block.size());
    for (const EmpRecord& e : block) codes.push_back(e.EMPLEADO);
    return codes;
  }

  // Works the block's employees (StartBlock has fetched their rows); the block is empty
  // afterwards. A stop still writes the rows the block added before it (the trace rows explain
  // the stop).
  void Process() {
    try {
      for (std::size_t i = 0; i < block_.size(); ++i) {
        app_.t.EMP.rec = block_[i];
        if (workers_) {
          workers_->Work(i);
        } else {
          ProcesarEmpleado(rs_, app_);
        }
        app_.test_pause.AfterEmployee(rs_.report);
        app_.reads.Poll();
      }
    } catch (const RunStopped&) {
      Settle(false);
      try {
        BlockEnds();
      } catch (const RunStopped&) {
        // The run stops already, and its journal goes with it.
      }
      Flush(false);
      throw;
    }
    BlockEnds();
    if (workers_) workers_->Finish();
    // Written aside, the rows go when the next block starts; otherwise now.
    if (!write_aside_) Flush(true);
    block_.clear();
    // The buffer ends as reading the employees left it.
    app_.t.EMP.rec = after_;
  }

  // The journal's blocks that were full during the block join its rows.
  void BlockEnds() {
    if (rs_.kept_lines) rs_.kept_lines->BlockEnds();
  }

  // Hands the rows of the block just worked to the database's thread aside; until they are
  // settled, the next message first says what their writing had to say.
  void HandRows() {
    if (!write_aside_ || !app_.writes.Hand()) return;
    app_.boxes.BeforeNextShow([this] { Settle(true); });
  }

  // The rows handed aside, written: their refusals are met as Flush meets them. A refused block
  // of the journal's lines stops the run as if the block after them had not begun: the rows that
  // block added are forgotten.
  void Settle(bool stop_on_journal) {
    if (!app_.writes.handed()) return;
    app_.boxes.BeforeNextShow(nullptr);
    Status journal;
    app_.writes.Settle(Refusals(journal));
    if (stop_on_journal && !journal.ok()) {
      app_.writes.Drop();
      StopOnRefusal(journal, JlnRecord::kTable);
    }
  }

  // Writes the rows the block added. Each refused novelty is shown and the run goes on, so that
  // every one is reported; a refused block of the journal's lines stops the run once the block's
  // rows are written, unless the run is stopping already.
  void Flush(bool stop_on_journal) {
    Status journal;
    app_.writes.Flush(Refusals(journal));
    if (stop_on_journal && !journal.ok()) StopOnRefusal(journal, JlnRecord::kTable);
  }

  // What a refused row means: a novelty is shown and counted, the first refused journal block
  // is kept in `journal`.
  RowQueue::RefusalHandler Refusals(Status& journal) {
    return [this, &journal](std::string_view table, const Status& refusal) {
      if (table == NvnRecord::kTable) ShowNoveltyRefusal(rs_, app_, refusal);
      if (table == JlnRecord::kTable && journal.ok()) journal = refusal;
    };
  }

  RunState& rs_;
  App& app_;
  std::size_t limit_;
  bool write_aside_ = false;
  std::vector<EmpRecord> block_;
  std::vector<EmpRecord> next_;  // the block read ahead
  EmpRecord after_;              // the buffer as reading the employees last left it
  // Declared after the blocks: the workers are gone before the blocks they read.
  std::unique_ptr<EmployeeWorkers> workers_;
};

void SelectByPayroll(RunState& rs, App& app) {
  const PrtRecord& prt = app.t.PRT.rec;
  std::string& filter = rs.LOC.FILTER;
  SqlStatement statement;
  statement
      .Text(" SELECT * FROM EMP  WHERE  EMP.TIPO_NOM " + RTrim(app.GLO.DRIVERPEGAR) +
            "  EMP.CLASE_NOM = ")
      .Param(prt.Nomina);
  if (Upper(rs.RUN.IncRet) != "S") statement.TrimEnd().Text(" And EMP.Estado = ").Param(" ");
  statement.TrimEnd().Text(" ORDER BY EMP.APELLIDO").CutTo(kFilterWidth);
  filter = statement.shown();
  if (rs.RUN.Debug) WriteTrace(app, trace::kLocFilter + RTrim(filter));
  auto& emp = app.t.EMP;
  statement.TrimEnd();
  if (Status e = emp.Send(statement); !e.ok()) {
    std::string where = PutOnClipboard(statement.shown());
    app.boxes.Show("", where);
    StopOnRefusal(e, "EMP", statement.shown());
  }
  EmployeeBlocks(rs, app).Run([&] {
    while (NextRow(emp)) {
      if (!PassedOver(app)) return true;
    }
    return false;
  });
}

void SelectByGrouping(RunState& rs, App& app) {
  const PrtRecord& prt = app.t.PRT.rec;
  SqlStatement statement;
  statement.Text(" SELECT * FROM OGR  WHERE  OGR.AGRUPACION = ")
      .Param(prt.AGRUPACION)
      .Text(" And  OGR.DATO = ")
      .Param(prt.DATO)
      .Text(" ORDER BY OGR.OFICIO")
      .CutTo(kFilterWidth);
  rs.LOC.FILTER = statement.shown();
  auto& ogr = app.t.OGR;
  if (Status e = ogr.Send(statement.TrimEnd()); !e.ok()) {
    StopOnRefusal(e, "OGR");
  }
  // A member listed twice is processed once, at its first row: paying it twice would be wrong.
  std::unordered_set<std::string> seen;
  auto& emp = app.t.EMP;
  // The next member to work, into the EMP buffer; false after the last one.
  auto next_member = [&] {
    while (NextRow(ogr)) {
      std::string member = RTrim(ogr.rec.EMPLEADO);
      if (!seen.insert(member).second) continue;
      emp.Clear();
      emp.rec.EMPLEADO = ogr.rec.EMPLEADO;
      if (!FetchRow(emp)) continue;
      if (!SameText(RTrim(emp.rec.TIPO_NOM) + RTrim(emp.rec.CLASE_NOM), prt.Nomina)) continue;
      if (Upper(rs.RUN.IncRet) != "S" && !IsBlank(emp.rec.Estado)) continue;
      if (PassedOver(app)) continue;
      return true;
    }
    return false;
  };
  EmployeeBlocks(rs, app).Run(next_member);
}

}  // namespace

void SeleccionarEmpleados(RunState& rs, App& app) {
  if (SameCode(rs.LOC.TPFIL, "Empleado")) {
    SelectByPayroll(rs, app);
  } else if (SameCode(rs.LOC.TPFIL, "Agrupacion")) {
    SelectByGrouping(rs, app);
  }
}

}  // namespace tavir
