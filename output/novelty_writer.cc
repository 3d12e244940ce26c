#include "output/novelty_writer.h"

#include <cmath>

#include "state/run_records.h"

namespace tavir {
namespace {

// Only positive, finite amounts with finite hours are paid.
bool Payable(const NvnRecord& n) {
  return n.VALOR > 0 && std::isfinite(n.VALOR) && std::isfinite(n.HORAS);
}

}  // namespace

void ShowNoveltyRefusal(RunState& rs, App& app, const Status& refusal) {
  app.boxes.Show("", "Error " + refusal.text + " - " + std::to_string(refusal.code));
  // Said here and counted, so that every refused novelty is reported in one pass and the run
  // then takes back the others instead of completing without them.
  if (rs.failed_novelties++ == 0) rs.failed_novelty_fault = refusal.fault;
}

void WriteNovelty(RunState& rs, App& app) {
  auto& nvn = app.t.NVN;
  const NvnRecord& n = nvn.rec;
  if (!Payable(n)) return;
  if (app.writes_withheld) {
    // A dry run on a database that cannot be written: counted as the add it would be.
    if (app.observer) app.observer->NoveltyAdded(n);
  } else if (Status e = nvn.Add(); !e.ok()) {
    ShowNoveltyRefusal(rs, app, e);
  } else {
    // Rows kept for a block count as added; a refusal when the block is written makes the run
    // take back its novelties, journal included.
    if (rs.kept_lines) rs.kept_lines->KeepNovelty(n);
    if (app.observer) app.observer->NoveltyAdded(n);
  }
  app.GLO.NUMERO += 1;
  app.GLO.VALORES += n.VALOR;
  app.GLO.HORAS += n.HORAS;
  if (n.OPERACION == kOperationAccumulation) {
    app.counts.accumulation_novelties += 1;
    app.counts.accumulation_total += n.VALOR;
  }
  rs.W.NumNov += 1;
}

}  // namespace tavir
