// The run's observer sees what the run reports, in the run's order: every trace line (the same
// lines RRU gets, unless the observer keeps the trace, when RRU gets none), every novelty added
// (the NVN rows), every printed line (the lines export's rows) and one formula per valued concept.
// The run is called in-process on the base payroll with three concepts on both backends.
#include "state/run_observer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output/lines_csv.h"
#include "outside/base/text.h"
#include "run/run_period.h"
#include "run/tavir.h"
#include "state/context.h"
#include "state/run_state.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

class Recorder : public RunObserver {
 public:
  explicit Recorder(bool keeps) : keeps_(keeps) {}
  bool KeepsTrace() const override { return keeps_; }
  void TraceLine(const std::string& line) override { trace.push_back(line); }
  void NoveltyAdded(const NvnRecord& n) override {
    events.push_back("novelty " + RTrim(n.CONCEPTO));
    novelties.push_back(n);
  }
  void LinePrinted(const std::string& empleado, const RunState& rs) override {
    events.push_back("line " + RTrim(rs.RTR.CONCEPTO));
    lines.push_back(RTrim(empleado) + " " + RTrim(rs.RTR.CONCEPTO));
  }
  void FormulaApplied(const FormulaUsed& f) override { events.push_back("formula " + f.concepto); }

  std::vector<std::string> trace, lines, events;
  std::vector<NvnRecord> novelties;

 private:
  bool keeps_;
};

class RunObserverTest : public E2eTest {
 protected:
  // Concepts R100 (DS), R200 (DD) and R300 (V, nothing paid for lack of a vacation), with both
  // trace switches on.
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    db().Exec(kBasePayroll);
    db().Exec(
        "UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';"
        "INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('R200', 'Dos', 1), "
        "('R300', 'Tres', 1);"
        "INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'R100'), ('GRT', 'R200'), "
        "('GRT', 'R300');" +
        ConceptParams("R100", {{"Frt:TpRtr", "DS"}, {"Frt:Debug", "1"}}) +
        ConceptParams("R200", {{"Frt:TpRtr", "DD"}, {"Frt:Debug", "1"}}) +
        ConceptParams("R300", {{"Frt:TpRtr", "V"}, {"Frt:Debug", "1"}}) +
        RunParams({{"Frt:Debug", "1"}}));
  }

  RunOutcome RunWith(Recorder& recorder) {
    RunOptions options;
    options.quiet = true;
    options.preview_dir = db().dir() + "/preview";
    options.device.device = "preview";
    std::ostringstream out, err;
    App app(db().db(), options, nullptr, out, err, false);
    app.observer = &recorder;
    PeriodRequest period;
    period.tipo = "Q";
    period.clase = "1";
    period.ano = "2024";
    period.mes = "07";
    period.prd = "1";
    EXPECT_TRUE(PositionPeriod(app, period).ok());
    const RunOutcome outcome = TAVIR(app);
    EXPECT_EQ(outcome, RunOutcome::kCompleted) << err.str();
    return outcome;
  }
};

TEST_P(RunObserverTest, SeesWhatTheRunReportsInItsOrder) {
  Recorder recorder(false);
  RunWith(recorder);
  // The trace lines are those of RRU, in their order (RRU keeps texts without trailing blanks).
  EXPECT_FALSE(recorder.trace.empty());
  std::vector<std::string> trimmed;
  for (const std::string& line : recorder.trace) trimmed.push_back(RTrim(line));
  EXPECT_EQ(trimmed, TraceLines(db()));
  // R100 and R200 are valued, printed and paid; R300 is valued and has nothing to pay (no
  // vacation: no day counts). Each formula comes before its line, the line before its novelty.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"formula R100", "line R100", "novelty R100", "formula R200",
                                      "line R200", "novelty R200", "formula R300"}));
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"E1 R100", "E1 R200"}));
  ASSERT_EQ(recorder.novelties.size(), 2u);
  EXPECT_EQ(NoveltyShort(db()).size(), 2u);
  EXPECT_EQ(recorder.novelties[0].VALOR, 600);
  EXPECT_EQ(recorder.novelties[1].VALOR, 300);
}

TEST_P(RunObserverTest, AnObserverThatKeepsTheTraceLeavesNoTraceRows) {
  Recorder recorder(true);
  RunWith(recorder);
  EXPECT_FALSE(recorder.trace.empty());
  EXPECT_EQ(db().One("SELECT COUNT(*) FROM RRU"), "0");
  EXPECT_EQ(NoveltyShort(db()).size(), 2u);
}

TAVIR_E2E_BACKENDS(RunObserverTest);

}  // namespace
}  // namespace tavir::testing
