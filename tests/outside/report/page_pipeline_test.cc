// The page pipeline draws every page into every sink in order, the same with its threads as
// without them, pages made on its threads included, and reports the sinks' first error.
#include "outside/report/page_pipeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tavir::report {
namespace {

// What a logging sink's maker made of a page: the lines the page would have logged.
struct MadeLog : MadePage {
  int number = 0;
  std::vector<std::string> lines;
};

// A sink that logs what it receives; it can refuse the end of one page. With `makes`, its pages
// are made on the pipeline's threads, but for every third, which is drawn in its turn.
class LoggingSink : public PageSink {
 public:
  LoggingSink(std::string name, int refused_page, bool makes = false)
      : name_(std::move(name)), refused_(refused_page), makes_(makes) {}
  std::unique_ptr<PageMaker> NewMaker() override {
    if (!makes_) return nullptr;
    return std::make_unique<Maker>(name_, refused_);
  }
  Status WriteMade(MadePage& made) override {
    auto& page = static_cast<MadeLog&>(made);
    page_ = page.number;
    log_.insert(log_.end(), page.lines.begin(), page.lines.end());
    return page.status;
  }
  Status BeginPage(const PageGeometry& g, const PageFont& f) override {
    ++page_;
    log_.push_back(Begun(page_, g, f));
    return Status::Ok();
  }
  static std::string Begun(int page, const PageGeometry& g, const PageFont& f) {
    return "begin " + std::to_string(page) + " " + std::to_string(g.width) + " " + f.family;
  }
  static std::string Placed(const PlacedText& t) {
    return t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.baseline);
  }
  void Text(const PlacedText& t) override { log_.push_back(Placed(t)); }
  Status EndPage() override {
    log_.push_back("end " + std::to_string(page_));
    if (page_ != refused_) return Status::Ok();
    return Status::Failure(name_ + " refused page " + std::to_string(page_));
  }
  Status Finish() override { return Status::Ok(); }
  const std::vector<std::string>& Files() const override { return log_; }

 private:
  class Maker : public PageMaker {
   public:
    Maker(std::string name, int refused) : name_(std::move(name)), refused_(refused) {}
    std::unique_ptr<MadePage> Make(int number, const PageGeometry& g, const PageFont& f,
                                   std::span<const PlacedText> texts) override {
      if (number % 3 == 0) return nullptr;
      auto made = std::make_unique<MadeLog>();
      made->number = number;
      made->lines.push_back(Begun(number, g, f));
      for (const PlacedText& t : texts) made->lines.push_back(Placed(t));
      made->lines.push_back("end " + std::to_string(number));
      if (number == refused_) {
        made->status = Status::Failure(name_ + " refused page " + std::to_string(number));
      }
      return made;
    }

   private:
    std::string name_;
    int refused_;
  };

  std::string name_;
  int refused_;
  bool makes_;
  int page_ = 0;
  std::vector<std::string> log_;
};

struct Outcome {
  std::vector<std::string> first, second;
  std::string error;
};

Outcome DrawPages(bool threaded, int pages, bool makes = false) {
  LoggingSink a("a", 7, makes), b("b", 5);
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

// Pages made on the pipeline's threads (some drawn in their turn) reach the sink as the same
// bytes in the same order, and the errors come in page order.
TEST(PagePipeline, MadePagesAreWrittenInTheirOrderAsInlineDrawsThem) {
  const Outcome inline_pages = DrawPages(false, 90, true);
  for (int run = 0; run < 5; ++run) {
    const Outcome made = DrawPages(true, 90, true);
    EXPECT_EQ(inline_pages.first, made.first);
    EXPECT_EQ(inline_pages.second, made.second);
    EXPECT_EQ(made.error, "b refused page 5");
  }
  // Page 7 is made, and the first sink's refusal of it comes in its turn.
  LoggingSink a("a", 7, true);
  {
    PagePipeline pipeline({&a}, true);
    for (int p = 0; p < 9; ++p) pipeline.Submit(pipeline.Fresh());
    pipeline.Drain();
    EXPECT_EQ(pipeline.TakeError().text, "a refused page 7");
  }
  EXPECT_EQ(a.Files().back(), "end 9");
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
