// The database libraries' common complaints at open said in Spanish, with what to do about them,
// and the library's own words kept after them: a file that is not a database, a file that cannot
// be opened or created, a PostgreSQL server that refuses the connection, a wrong password, a
// missing database, an unknown host.
#pragma once

#include <string>

namespace tavir {

// `message` ("No se puede abrir la base de datos X: file is not a database") with the library's
// words explained: "...: el archivo no es una base de datos SQLite; revise la ruta de --db (file
// is not a database)". A message without a known complaint comes back as it is.
std::string ExplainOpenError(const std::string& message);

}  // namespace tavir
