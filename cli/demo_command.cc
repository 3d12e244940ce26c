/*
 * Builds a sample payroll database in a folder, runs one payroll run on it through RunCommand and
 * prints where the results lie. The order of steps matters: a sample that another connection holds
 * is refused before its files are removed, and only then are the tables created and filled.
 * BuildDemoDatabase hands back the period it filled, and that period becomes the run's. If the
 * folder, the tables or the data cannot be made, the command ends with 1; a failed run passes on
 * its own status.
 */
#include "cli/demo_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/command_help.h"
#include "cli/run_command.h"
#include "demo/demo_data.h"
#include "outside/db/database.h"
#include "outside/db/schema.h"

namespace tavir {

namespace {

// Whether another connection has the database open: SQLite leaves its WAL mode only when no other
// connection uses the file, and reports the mode it kept otherwise.
bool InUseByAnother(const std::string& path) {
  Status opened;
  auto db = OpenDatabase(path, false, opened);
  // A file that cannot be opened counts as free, so DemoCommand goes on to replace it.
  if (!db) return false;
  db->SetLockWait(1000, nullptr);
  std::unique_ptr<Cursor> rows;
  // A refused change of mode is itself the sign of another user, so every error here counts as in
  // use.
  if (!db->Query("PRAGMA journal_mode=DELETE", {}, rows).ok()) return true;
  // SQLite answers with one row naming the mode now in force. No row, or a value that is not text,
  // leaves `text` null and also counts as in use.
  const Value mode = rows->Next() ? rows->Get(0) : Value();
  const auto* text = std::get_if<std::string>(&mode);
  return text == nullptr || *text != "delete";
}

}  // namespace

int DemoCommand(const DemoRequest& request, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(request.dir, ec);
  if (ec) {
    err << "No se puede crear la carpeta " << request.dir << ": " << ec.message() << '\n';
    return 1;
  }
  // Makes the printed paths independent of the working directory: "./tavir-demo" started from /tmp
  // becomes /tmp/tavir-demo.
  const fs::path dir = fs::absolute(request.dir, ec).lexically_normal();
  const std::string db_path = (dir / "tavir-demo.db").string();
  // A fresh sample every time: the demo's database is its own, never a user's. But a program
  // that has the sample open (tavir serve on it) would go on writing to the files removed under
  // it: its runs would be lost without a word.
  if (fs::exists(db_path) && InUseByAnother(db_path)) {
    err << "La base de datos de muestra " << db_path
        << " está abierta en otro programa (por ejemplo tavir serve): deténgalo antes de crear la "
           "muestra de nuevo, o use otra carpeta (--carpeta)\n";
    return 1;
  }
  // The empty suffix is the database itself. The other two are SQLite's side files, which belong
  // to the old database and must not stay beside a new one. Removing a file that does not exist is
  // no error.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db_path + suffix, ec);

  {
    Status opened;
    auto db = OpenDatabase(db_path, true, opened);
    if (!db) {
      err << opened.text << '\n';
      return 1;
    }
    if (Status e = CreateTables(*db); !e.ok()) {
      err << "No se pudieron crear las tablas: " << e.text << '\n';
      return 1;
    }
    DemoSize size;
    size.employees = request.employees;
    DemoPeriod period;
    if (Status e = BuildDemoDatabase(*db, size, &period); !e.ok()) {
      err << "No se pudo llenar la base de datos de muestra: " << e.text << '\n';
      return 1;
    }
    RunRequest run;
    run.db = db_path;
    run.tipo = period.tipo;
    run.clase = period.clase;
    run.ano = period.ano;
    run.mes = period.mes;
    run.prd = period.prd;
    run.empresa = "Empresa de Muestra S.A.";
    run.usuario = "demo";
    run.options.device.device = "disk=" + (dir / "novedades-retroactividad.pdf").string();
    run.options.print_answer = true;
    run.options.preview_dir = (dir / "preview").string();
    run.options.lines_csv = (dir / "lineas.csv").string();
    run.options.quiet = request.quiet;
    run.style = request.style;
    // Closes this command's connection before RunCommand gets the path, so the run does not share
    // the file with a handle left open here.
    db.reset();

    out << "Base de datos de muestra: " << db_path << '\n'
        << "Corrida: tipo " << run.tipo << ", clase " << run.clase << ", período " << run.ano << "/"
        << run.mes << "/" << run.prd << '\n';
    fs::create_directories(run.options.preview_dir, ec);
    int status = RunCommand(run, out, err);
    if (status != 0) return status;
    out << "Reporte (PDF): " << (dir / "novedades-retroactividad.pdf").string() << '\n'
        << "Líneas del reporte (CSV): " << run.options.lines_csv << '\n';
    return 0;
  }
}

CommandAction AddDemoCommand(CLI::App& d) {
  // Parsing writes into this object after the function has returned; the copy of the pointer in
  // the returned action keeps it alive until then.
  auto demo = std::make_shared<DemoRequest>();
  d.add_option("--carpeta,--dir", demo->dir,
               "Carpeta de la base de datos y el reporte de muestra (por omisión ./tavir-demo)")
      ->default_val("./tavir-demo")
      ->type_name("CARPETA");
  d.add_option("--empleados,--employees", demo->employees, "Empleados de la nómina de muestra")
      ->check(CLI::Range(1, 10000000).description(""))
      ->type_name("N");
  d.add_flag("--silencio,--quiet", demo->quiet, "Sin indicador de progreso");
  AddStyleOption(d, demo->style);
  return [demo](std::ostream& out, std::ostream& err) { return DemoCommand(*demo, out, err); };
}

}  // namespace tavir
