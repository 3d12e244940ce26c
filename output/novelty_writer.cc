#include "output/novelty_writer.h"

#include <cmath>
#include <span>

#include "state/run_records.h"

namespace tavir {

bool NoveltyPayable(const NvnRecord& n) {
  return n.VALOR > 0 && std::isfinite(n.VALOR) && std::isfinite(n.HORAS);
}

void ShowNoveltyRefusal(RunState& rs, App& app, const Status& refusal) {
  app.boxes.Show("", "Error " + refusal.text + " - " + std::to_string(refusal.code));
  // Said here and counted, so that every refused novelty is reported in one pass and the run
  // then takes back the others instead of completing without them.
  if (rs.failed_novelties++ == 0) rs.failed_novelty_fault = refusal.fault;
}

namespace {

// Adds the novelty of the NVN buffer, from `row` when its values were made ahead.
void AddNovelty(RunState& rs, App& app, const std::span<Value>* row) {
  auto& nvn = app.t.NVN;
  const NvnRecord& n = nvn.rec;
  if (!NoveltyPayable(n)) return;
  if (app.writes_withheld) {
    // A dry run on a database that cannot be written: counted as the add it would be.
    if (app.observer) app.observer->NoveltyAdded(n);
  } else if (Status e = row != nullptr ? nvn.AddValues(*row) : nvn.Add(); !e.ok()) {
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

}  // namespace

void WriteNovelty(RunState& rs, App& app) {
  if (app.capture) {
    app.capture->Novelty(rs, app);
    return;
  }
  AddNovelty(rs, app, nullptr);
}

void WriteNovelty(RunState& rs, App& app, std::span<Value> row) {
  AddNovelty(rs, app, &row);
}

}  // namespace tavir
