// A payroll file that stays sound: an output a person names that would be one of the database's
// own files (the database, its WAL, shared-memory or journal file, its period lock file) is refused
// before anything is opened, whatever command names it, and the file stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/background_run.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

TEST(SharedFile, OutputsNamingTheDatabaseAreRefusedAndTheFileStaysSound) {
  E2eDb db("sqlite");
  db.Exec(kBasePayroll);
  db.Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  ASSERT_EQ(RunPeriod(db).status, 0);
  const RowList before = NoveltyRows(db);
  const std::string path = db.uri();
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const std::string base = std::filesystem::path(path).replace_extension("").string();
  const std::string period[] = {"--tipo", "Q",     "--clase", "1",     "--ano",
                                "2024",   "--mes", "07",      "--prd", "1"};
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"run", "--db", path};
    args.insert(args.end(), std::begin(period), std::end(period));
    args.insert(args.end(), {"--again", "--quiet", "--preview-dir", dir + "/vista"});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // A second name of the same file is the same file.
  const std::string link = dir + "/enlace.db";
  std::filesystem::create_symlink(path, link);
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"the lines export", run({"--lines-csv", path, "--no-print"})},
      {"the lines export through a link", run({"--lines-csv", link})},
      {"the disk file", run({"--device", "disk=" + path, "--print"})},
      {"the disk file as the WAL", run({"--device", "disk=" + path + "-wal", "--print"})},
      {"the lock file", run({"--lines-csv", path + "-tavir-lock"})},
      {"the metafile list", run({"--device", "metafile=" + base})},
      {"the read log", run({"--record-reads", path + "-shm"})},
      {"show's lines", {"show", "1", "--db", path, "--lines-csv", path}},
      {"diff's file", {"diff", "1", "--dry-run", "--db", path, "--csv", path + "-journal"}},
      {"the reprint's file", {"reprint", "1", "--db", path, "--device", "disk=" + link, "--print"}},
  };
  // The metafile list is BASE.wsy: a database named so.
  std::filesystem::create_symlink(path, base + ".wsy");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = RunTavir(c.args);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("es un archivo de la base de datos de la nómina"), std::string::npos)
        << r.err;
    EXPECT_EQ(db.One("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(NoveltyRows(db), before);
  }
  // A name beside the database is fine.
  RunResult fine = RunTavir(run({"--lines-csv", path + ".csv"}));
  EXPECT_EQ(fine.status, 0) << fine.err;
}

// `tavir demo` makes its sample afresh by removing the old one: never under a program that has it
// open, which would go on writing to the removed files and lose its runs without a word.
TEST(SharedFile, TheDemoIsNotMadeAgainUnderAServerThatHasItOpen) {
  ScratchDir dir;
  const std::string folder = dir.path() + "/muestra";
  ASSERT_EQ(RunTavir({"demo", "--carpeta", folder, "--silencio"}).status, 0);
  const std::string db = folder + "/tavir-demo.db";
  {
    BackgroundRun server({"serve", "--db", db}, "", dir.path());
    // The server has its catalog's connection open once it has printed its address.
    for (int i = 0; i < 200 && server.Out().find("http") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(server.Out().find("http"), std::string::npos) << server.Err();
    RunResult again = RunTavir({"demo", "--carpeta", folder, "--silencio"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("está abierta en otro programa"), std::string::npos) << again.err;
    RunResult runs = RunTavir({"runs", "--db", db});
    EXPECT_EQ(runs.status, 0) << runs.err;
    EXPECT_NE(runs.out.find("completada"), std::string::npos) << runs.out;
  }
  // Once the server is gone, the sample is made again.
  EXPECT_EQ(RunTavir({"demo", "--carpeta", folder, "--silencio"}).status, 0);
}

}  // namespace
}  // namespace tavir::testing
