// The check made before a run touches the payroll tables: every table the run reads or writes
// exists and has every column of its record. A database made by another tool, or an old one, then
// fails with one clear message naming what is missing instead of a run that stops halfway.
#pragma once

#include "outside/db/database.h"

namespace tavir {

// Ok when every table and column is there; otherwise a failure whose text names the first missing
// table or column, in table order ("Falta la tabla EMP en la base de datos", "Falta la columna
// EMP.F_CAMBIO en la base de datos"). A table that stays locked past the lock wait fails with
// Fault::kLockTimeout and a lost connection with its own refusal. Reads no rows.
Status CheckSchema(Database& db);

}  // namespace tavir
