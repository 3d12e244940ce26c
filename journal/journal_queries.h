// The journal's readers: the runs on record, one run, its printed lines, what of its novelties NVN
// still holds and which later run replaced or reverted it. Every reader says a refused read as a
// failure, never as "none".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/lines_csv.h"
#include "outside/base/status.h"
#include "outside/base/status_or.h"
#include "outside/db/database.h"
#include "run/journal_rows.h"

namespace tavir {

struct RunListFilter {
  std::string tipo, clase, ano, mes, prd;  // blank: any
  std::string status;                      // a JRN.STATUS value, or blank
  int limit = 50;
};

// The runs newest first; a failure says why the journal cannot be read.
Status ListRuns(Database& db, const RunListFilter& filter, std::vector<JournalRun>& runs);
// One run by number into `run`; false when there is none.
[[nodiscard]] StatusOr<bool> LoadRun(Database& db, std::int64_t id, JournalRun& run);
// The same, as a failure when there is none: "No hay una corrida N en el diario de corridas".
Status LoadKnownRun(Database& db, std::int64_t id, JournalRun& run);
// The printed lines of a completed run, in print order. False when its blocks cannot be read.
bool LoadLines(Database& db, std::int64_t id, std::vector<PrintedLine>& lines);
// The same as the lines export's rows (no header), as the run wrote them.
bool LoadLinesCsv(Database& db, std::int64_t id, std::string& csv);
// How many of the novelties run `id` added are still in NVN.
[[nodiscard]] StatusOr<std::int64_t> HeldNovelties(Database& db, std::int64_t id);
// What of run `id` a reversal would take back: its novelties still in NVN, their value and hours.
struct HeldTotals {
  std::int64_t count = 0;
  double value = 0, hours = 0;
};
[[nodiscard]] StatusOr<HeldTotals> HeldNoveltyTotals(Database& db, std::int64_t id);
// The run that replaced `id` (0 when none).
[[nodiscard]] StatusOr<std::int64_t> ReplacedBy(Database& db, std::int64_t id);
// The reversal of `id` (0 when none).
[[nodiscard]] StatusOr<std::int64_t> RevertedBy(Database& db, std::int64_t id);

}  // namespace tavir
