// The page pipeline draws every page into every sink in order, the same with a writer thread as
// without one, and reports the sinks' first error.
#include "outside/report/page_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavir::report {
namespace {

// A sink that logs what it receives; it can refuse the end of one page.
class LoggingSink : public PageSink {
 public:
  LoggingSink(std::string name, int refused_page)
      : name_(std::move(name)), refused_(refused_page) {}
  Status BeginPage(const PageGeometry& g, const PageFont& f) override {
    ++page_;
    log_.push_back("begin " + std::to_string(page_) + " " + std::to_string(g.width) + " " +
                   f.family);
    return Status::Ok();
  }
  void Text(const PlacedText& t) override {
    log_.push_back(t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.baseline));
  }
  Status EndPage() override {
    log_.push_back("end " + std::to_string(page_));
    if (page_ != refused_) return Status::Ok();
    return Status::Failure(name_ + " refused page " + std::to_string(page_));
  }
  Status Finish() override { return Status::Ok(); }
  const std::vector<std::string>& Files() const override { return log_; }

 private:
  std::string name_;
  int refused_;
  int page_ = 0;
  std::vector<std::string> log_;
};

struct Outcome {
  std::vector<std::string> first, second;
  std::string error;
};

Outcome DrawPages(bool threaded, int pages) {
  LoggingSink a("a", 7), b("b", 5);
  Outcome out;
  {
    PagePipeline pipeline({&a, &b}, threaded);
    for (int p = 1; p <= pages; ++p) {
      PageJob& page = pipeline.Fresh();
      EXPECT_EQ(page.used, 0u);
      page.geometry.width = 1000 + p;
      page.font.family = "Mono";
      // Later pages have fewer texts than earlier ones: no leftover of a reused page shows.
      for (int t = 0; t < 40 - p % 30; ++t) {
        PlacedText& text = page.NextText();
        text.text = "p" + std::to_string(p) + "t" + std::to_string(t);
        text.x = t;
        text.baseline = p;
      }
      pipeline.Submit(page);
    }
    pipeline.Drain();
    out.error = pipeline.TakeError().text;
    EXPECT_TRUE(pipeline.TakeError().ok());
  }
  out.first = a.Files();
  out.second = b.Files();
  return out;
}

TEST(PagePipeline, ThreadedDrawsExactlyWhatInlineDraws) {
  const Outcome inline_pages = DrawPages(false, 60);
  const Outcome threaded = DrawPages(true, 60);
  ASSERT_EQ(inline_pages.first.size(), threaded.first.size());
  EXPECT_EQ(inline_pages.first, threaded.first);
  EXPECT_EQ(inline_pages.second, threaded.second);
  EXPECT_EQ(inline_pages.first.front(), "begin 1 1001 Mono");
  EXPECT_EQ(inline_pages.first.back(), "end 60");
  // The second sink refused page 5 before the first refused page 7.
  EXPECT_EQ(inline_pages.error, "b refused page 5");
  EXPECT_EQ(threaded.error, "b refused page 5");
}

TEST(PagePipeline, PagesLeftAtTheEndAreStillWritten) {
  LoggingSink a("a", 0);
  {
    PagePipeline pipeline({&a}, true);
    for (int p = 0; p < 10; ++p) pipeline.Submit(pipeline.Fresh());
  }  // no Drain: going away writes what was handed over
  EXPECT_EQ(a.Files().size(), 20u);
  EXPECT_EQ(a.Files().back(), "end 10");
}

}  // namespace
}  // namespace tavir::report
