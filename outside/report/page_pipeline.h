// Internal to the report engine (outside/report/).
// Hands the report's finished pages to the page sinks. Where the process may use more than one
// processor, threads of their own make the pages of the sinks that can have them made apart
// (PageSink::NewMaker: the PDF's compressed streams, the metafiles' files), several pages at
// once, and a writer thread writes them in order and draws the pages of the other sinks (the
// preview's images), while the run goes on with the next pages; otherwise each page is drawn when
// it is handed over. Pages reach every sink in order with exactly the bytes they would have drawn
// at once, and at most a few pages are on their way at any time, so memory stays that of a few
// pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/report/page_sink.h"

namespace tavir::report {

// One finished page: its size, its font and its texts in drawing order.
struct PageJob {
  PageGeometry geometry;
  PageFont font;
  // The first `used` entries are the page's texts; the rest keep their room for later pages.
  std::vector<PlacedText> texts;
  std::size_t used = 0;
  // The next text to fill in.
  PlacedText& NextText() {
    if (used == texts.size()) texts.emplace_back();
    return texts[used++];
  }
};

class PagePipeline {
 public:
  // The sinks are drawn into in the given order; they must outlive the pipeline. `threaded` false
  // draws every page in the caller's thread.
  PagePipeline(std::vector<PageSink*> sinks, bool threaded);
  ~PagePipeline();
  PagePipeline(const PagePipeline&) = delete;
  PagePipeline& operator=(const PagePipeline&) = delete;

  // An empty page to fill in (waits while the pages on their way fill the queue).
  PageJob& Fresh();
  // Hands over the page Fresh gave.
  void Submit(PageJob& page);
  // Waits until every page handed over is drawn and written.
  void Drain();
  // The first failure a sink gave since the last call (after a Drain, every page's).
  Status TakeError();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavir::report
