/*
 * Turns a failure to open a database into Spanish advice. A fixed table is searched for words that
 * occur in the message; the text before the library's part stays, and the advice takes that part's
 * place. A message that no row matches comes back unchanged.
 */
#include "outside/db/open_errors.h"

#include <string_view>

namespace tavir {
namespace {

struct Complaint {
  std::string_view words;    // what the library says
  std::string_view starts;   // where the library's text starts, at or before `words`
  std::string_view meaning;  // the clerk's words, with what to do
};

// The first match wins, so a message holding the words of two rows gets the earlier one's meaning.
constexpr Complaint kComplaints[] = {
    {"file is not a database", "file is not a database",
     "el archivo no es una base de datos SQLite (o está dañado); revise la ruta de --db"},
    {"unable to open database file", "unable to open database file",
     "no se puede abrir ni crear el archivo; revise que su carpeta exista y que se pueda escribir "
     "en ella"},
    {"Is the server running", "connection to server",
     "el servidor PostgreSQL no acepta conexiones; revise que esté en marcha y que la URI nombre "
     "su equipo y su puerto"},
    {"password authentication failed", "connection to server",
     "el servidor PostgreSQL rechazó el usuario o la contraseña; revise la URI, PGPASSWORD o el "
     "archivo de contraseñas (~/.pgpass)"},
    {"no password supplied", "connection to server",
     "el servidor PostgreSQL pide una contraseña; désela en PGPASSWORD o en el archivo de "
     "contraseñas (~/.pgpass)"},
    {"does not exist", "connection to server",
     "el servidor PostgreSQL no tiene esa base de datos o ese usuario; revise sus nombres en la "
     "URI"},
    {"could not translate host name", "could not translate host name",
     "no se encuentra el equipo del servidor; revise su nombre en la URI"},
    {"el archivo no existe", "el archivo no existe",
     "el archivo no existe; revise la ruta de --db, o cree la base de datos con tavir init-db"},
};

}  // namespace

std::string ExplainOpenError(const std::string& message) {
  for (const Complaint& c : kComplaints) {
    const std::size_t at = message.find(c.words);
    if (at == std::string::npos) continue;
    // Searches backwards from the match: in "X: connection to server at h failed: no password
    // supplied" the cut falls before "connection", and only "X: " stays in front.
    std::size_t start = message.rfind(c.starts, at);
    // Without that opening text, the cut falls at the matched words.
    if (start == std::string::npos) start = at;
    // These words are already Spanish, so they are not repeated in parentheses.
    if (c.words == "el archivo no existe") return message.substr(0, start) + std::string(c.meaning);
    return message.substr(0, start) + std::string(c.meaning) + " (" + message.substr(start) + ")";
  }
  return message;
}

}  // namespace tavir
