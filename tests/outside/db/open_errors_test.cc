// The database libraries' common complaints at open, through the real libraries: each said in
// Spanish with what to do, the library's own words kept after it, and never the password.
#include "outside/db/open_errors.h"

#include <gtest/gtest.h>

#include "outside/db/database.h"
#include "support/scratch.h"

namespace tavir {
namespace {

using testing::ScratchDir;
using testing::WriteWholeFile;

TEST(OpenErrors, EachCommonComplaintIsExplainedWithTheLibrarysWordsAfterIt) {
  ScratchDir dir;
  WriteWholeFile(dir.File("not-a-db.db"), "hola, no soy una base de datos\n");
  struct Case {
    std::string target;
    bool create;
    std::string meaning, library;
  };
  const Case kCases[] = {
      {dir.File("not-a-db.db"), false,
       "el archivo no es una base de datos SQLite (o está dañado); revise la ruta de --db",
       "(file is not a database)"},
      {dir.File("no-folder/x.db"), true,
       "no se puede abrir ni crear el archivo; revise que su carpeta exista y que se pueda "
       "escribir en ella",
       "(unable to open database file)"},
      {dir.File("missing.db"), false,
       "el archivo no existe; revise la ruta de --db, o cree la base de datos con tavir init-db",
       ""},
      // Nothing listens on port 1.
      {"postgresql://clerk:s3cret@127.0.0.1:1/payroll", false,
       "el servidor PostgreSQL no acepta conexiones; revise que esté en marcha y que la URI "
       "nombre su equipo y su puerto",
       "(connection to server at \"127.0.0.1\", port 1 failed: Connection refused"},
  };
  for (const auto& c : kCases) {
    Status status;
    auto db = OpenDatabase(c.target, c.create, status);
    EXPECT_EQ(db, nullptr) << c.target;
    EXPECT_EQ(status.text.rfind("No se puede abrir la base de datos ", 0), 0u) << status.text;
    EXPECT_NE(status.text.find(": " + c.meaning), std::string::npos) << status.text;
    EXPECT_NE(status.text.find(c.library), std::string::npos) << status.text;
    EXPECT_EQ(status.text.find("s3cret"), std::string::npos) << status.text;
  }
}

TEST(OpenErrors, OtherMessagesStayAsTheyAre) {
  for (const char* text : {"No se puede abrir la base de datos x: algo raro", ""}) {
    EXPECT_EQ(ExplainOpenError(text), text);
  }
  EXPECT_EQ(ExplainOpenError("No se puede abrir la base de datos postgresql://h/d: connection to "
                             "server at \"h\" (10.0.0.1), port 5432 failed: FATAL:  password "
                             "authentication failed for user \"ana\""),
            "No se puede abrir la base de datos postgresql://h/d: el servidor PostgreSQL rechazó "
            "el usuario o la contraseña; revise la URI, PGPASSWORD o el archivo de contraseñas "
            "(~/.pgpass) (connection to server at \"h\" (10.0.0.1), port 5432 failed: FATAL:  "
            "password authentication failed for user \"ana\")");
}

}  // namespace
}  // namespace tavir
