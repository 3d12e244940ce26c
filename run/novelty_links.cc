#include "run/novelty_links.h"

#include <memory>
#include <string>
#include <vector>

#include "outside/base/text.h"
#include "outside/db/table.h"

namespace tavir {

Status HighestNoveltyId(Database& db, std::int64_t& last_id) {
  last_id = 0;
  std::unique_ptr<Cursor> rows;
  if (Status e = db.Query("SELECT MAX(ID) FROM NVN", {}, rows); !e.ok()) return e;
  if (rows->Next()) last_id = table_detail::ValueToWhole(rows->Get(0));
  return rows->error();
}

Status LinkNovelties(Database& db, std::int64_t run, std::int64_t last_id,
                     const PayrollPeriod& period, std::int64_t count) {
  const std::vector<Value> params = {Value(run),
                                     Value(last_id),
                                     Value(RTrim(period.tipo)),
                                     Value(RTrim(period.clase)),
                                     Value(RTrim(period.ano)),
                                     Value(RTrim(period.mes)),
                                     Value(RTrim(period.prd))};
  // Keys above the highest one at the start are this run's: an older range reaching there
  // names rows that were deleted before their keys were used again.
  const std::vector<Value> trim = {Value(run), Value(last_id)};
  const std::vector<Value> cut = {Value(last_id), Value(run), Value(last_id)};
  for (const auto& [sql, values] :
       {std::pair{"DELETE FROM JNV WHERE RUN <> ? AND FIRST_ID > ?", &trim},
        std::pair{"UPDATE JNV SET LAST_ID = ? WHERE RUN <> ? AND LAST_ID > ?", &cut}}) {
    if (Status e = db.Execute(sql, *values); !e.ok()) return e;
  }
  // The run's novelties as ranges of consecutive keys. When the keys above the start's highest
  // are exactly as many as the run added, they are all the run's: one range, found by two key
  // lookups (always so on SQLite, whose writer is alone). Otherwise another connection added
  // novelties meanwhile, and the run's own are picked out by their period.
  const std::string mine =
      " FROM NVN WHERE ID > ? AND TIPO_NOM = ? AND CLASE_NOM = ? AND ANO = ? AND MES = ? AND PRD = "
      "?";
  std::unique_ptr<Cursor> rows;
  std::int64_t first = 0, last = 0;
  // Each bound in a subquery of its own: SQLite looks a lone MIN or MAX up by the key, but
  // reads the whole range for the two together (at a million employees, nine million rows
  // through the run's write-ahead log).
  if (Status e = db.Query(
          "SELECT (SELECT MIN(ID) FROM NVN WHERE ID > ?), (SELECT MAX(ID) FROM NVN WHERE ID > ?)",
          std::vector<Value>{Value(last_id), Value(last_id)}, rows);
      !e.ok()) {
    return e;
  }
  if (rows->Next()) {
    first = table_detail::ValueToWhole(rows->Get(0));
    last = table_detail::ValueToWhole(rows->Get(1));
  }
  if (Status e = rows->error(); !e.ok()) return e;
  rows.reset();
  if (first == 0 || count == 0) return Status::Ok();  // nothing added
  if (last - first + 1 == count) {
    return db.Execute("INSERT INTO JNV (RUN, FIRST_ID, LAST_ID) VALUES (?, ?, ?)",
                      std::vector<Value>{Value(run), Value(first), Value(last)});
  }
  return db.Execute(
      "INSERT INTO JNV (RUN, FIRST_ID, LAST_ID) SELECT CAST(? AS BIGINT), MIN(ID), MAX(ID)"
      " FROM (SELECT ID, ID - ROW_NUMBER() OVER (ORDER BY ID) AS G" +
          mine + ") r GROUP BY G",
      params);
}

}  // namespace tavir
