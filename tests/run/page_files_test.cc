// The report's page files are written only where they are asked for: page metafiles for the
// metafile destination alone, at their names as the pages are finished (in the run's private
// folder only where a name is taken by an earlier run's copy, which is replaced at the end); the
// preview's first pages as PNG images; and no folder of pages anywhere else. Looked at midway
// through a run (the test hook stops it with its pages written) and after its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "support/background_run.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kEmployees = 300;

// The files under `dir` whose names end with `suffix`.
std::vector<std::string> FilesEndingIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> found;
  if (!fs::exists(dir)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && path.ends_with(suffix)) found.push_back(path);
  }
  return found;
}

class PageFiles : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (IsSkipped()) return;
    DemoSize size;
    size.employees = kEmployees;
    Status e = BuildDemoDatabase(db().db(), size, &period_);
    ASSERT_TRUE(e.ok()) << e.text;
  }
  std::vector<std::string> Args(const std::string& device, const std::string& preview) {
    return {"run",       "--db",        db().uri(),  "--tipo",        period_.tipo,
            "--clase",   period_.clase, "--ano",     period_.ano,     "--mes",
            period_.mes, "--prd",       period_.prd, "--quiet",       "--device",
            device,      "--no-print",  "--again",   "--preview-dir", preview};
  }
  DemoPeriod period_;
};

TEST_P(PageFiles, MetafilesOnlyForTheMetafileDestinationAndNoFolderOfPages) {
  const std::string out = db().dir() + "/out";
  fs::create_directories(out);
  const std::string base = out + "/NOV";
  struct Case {
    std::string name;
    std::string device;
    bool metafiles;       // the destination asks for metafiles
    bool earlier_copies;  // an earlier run's copies hold the metafiles' names
  };
  const Case kCases[] = {
      {"preview", "preview", false, false},
      {"disk", "disk=" + out + "/reporte.pdf", false, false},
      {"metafiles at free names", "metafile=" + base, true, false},
      {"metafiles over an earlier run's copies", "metafile=" + base, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    const std::string preview = db().dir() + "/preview-" + std::to_string(&c - kCases);
    if (!c.earlier_copies) {
      for (const std::string& f : FilesEndingIn(out, ".wmf")) fs::remove(f);
    }
    const std::vector<std::string> earlier = FilesEndingIn(out, ".wmf");
    ASSERT_EQ(earlier.empty(), !c.earlier_copies);
    for (const std::string& f : earlier) WriteWholeFile(f, "an earlier run's page");

    BackgroundRun run(Args(c.device, preview), kEmployees - 10, db().dir());
    ASSERT_TRUE(run.WaitUntilPaused()) << run.Err();
    // Midway, with the pages so far written: the preview's first pages in the run's own folder,
    // and metafiles only at the destination's names or, where those are taken, in that folder.
    EXPECT_EQ(FilesEndingIn(tmp.path(), ".png").size(), 3u);
    const std::vector<std::string> private_pages = FilesEndingIn(tmp.path(), ".wmf");
    if (!c.metafiles) {
      EXPECT_TRUE(FilesEndingIn(out, ".wmf").empty());
      EXPECT_TRUE(private_pages.empty()) << private_pages.front();
      EXPECT_TRUE(FilesEndingIn(preview, ".wmf").empty());
    } else if (!c.earlier_copies) {
      EXPECT_GT(FilesEndingIn(out, ".wmf").size(), 10u);
      EXPECT_TRUE(private_pages.empty()) << private_pages.front();
    } else {
      // The earlier copies stay as they were until the run has ended.
      for (const std::string& f : earlier) EXPECT_EQ(ReadWholeFile(f), "an earlier run's page");
      EXPECT_EQ(FilesEndingIn(out, ".wmf").size(), earlier.size());
      EXPECT_GT(private_pages.size(), 10u);
    }
    run.Continue();
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Err();
    // At the end: the preview's pages, the copies (replaced where there were earlier ones), and
    // nothing left aside.
    EXPECT_EQ(FilesEndingIn(preview, ".png").size(), 3u);
    if (c.metafiles) {
      const std::vector<std::string> copies = FilesEndingIn(out, ".wmf");
      EXPECT_GT(copies.size(), 10u);
      for (const std::string& f : copies) EXPECT_NE(ReadWholeFile(f), "an earlier run's page");
      EXPECT_TRUE(fs::exists(base + ".wsy"));
    } else {
      EXPECT_TRUE(FilesEndingIn(out, ".wmf").empty());
    }
    EXPECT_TRUE(FilesEndingIn(tmp.path(), ".wmf").empty());
  }
}

TAVIR_E2E_BACKENDS(PageFiles);

}  // namespace
}  // namespace tavir::testing
