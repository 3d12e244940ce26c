#include "outside/report/page_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "outside/base/process.h"

namespace tavir::report {
namespace {

// Pages in hand at once: the one being filled, those being made and written and those waiting
// between them. The first pages also become preview images, which take the writer about a
// hundred pages' time (a tenth of a second), so the run may go that far ahead instead of
// waiting; a page in hand is some tens of kilobytes. Past the previews the makers are the faster,
// so the pages waiting at the run's end are few.
constexpr std::size_t kPagesInHand = 128;

// Threads that make pages (PageMaker) beside the one that writes them in order: a fourth of the
// processors, from 1 to 4; each makes a whole page (its PDF stream compressed, its metafile
// written), and the writer only appends the made pages to the PDF.
int MakerThreads() { return std::clamp(UsableProcessors() / 4, 1, 4); }

// A page with what the sinks' makers made of it.
struct Slot : PageJob {
  int number = 0;                               // from 1, in the order handed over
  std::vector<std::unique_ptr<MadePage>> made;  // per sink; null: drawn in its turn
  bool ready = false;                           // made (or nothing to make)
};

}  // namespace

struct PagePipeline::State {
  std::vector<PageSink*> sinks;
  bool threaded = false;
  // Per maker thread, a maker per sink (null for a sink that draws its pages in its turn).
  std::vector<std::vector<std::unique_ptr<PageMaker>>> makers;
  std::vector<std::unique_ptr<Slot>> pages;  // every page ever made (at most kPagesInHand)
  std::mutex mutex;
  // Each told only what concerns it, so that a page handed over wakes one maker, not them all.
  std::condition_variable to_maker;   // a page to make, or the end
  std::condition_variable to_writer;  // the next page to write is made, or the end
  std::condition_variable to_run;     // a page was written (room for another, or drained)
  std::deque<Slot*> to_make;          // handed over, not taken by a maker yet
  std::deque<Slot*> order;            // handed over, not written yet, in their order
  std::vector<Slot*> free;            // written, ready to be filled again
  bool writing = false;               // the writer holds a page
  bool stop = false;
  int handed = 0;  // pages handed over
  Status error;
  std::vector<std::thread> threads;

  void Note(const Status& e) {
    if (error.ok()) error = e;
  }

  // The page made by every sink that has a maker on thread `t`.
  void Make(Slot& page, std::size_t t) {
    page.made.resize(sinks.size());
    const std::span<const PlacedText> texts(page.texts.data(), page.used);
    for (std::size_t s = 0; s < sinks.size(); ++s) {
      page.made[s].reset();
      PageMaker* maker = t < makers.size() ? makers[t][s].get() : nullptr;
      if (maker == nullptr) continue;
      try {
        page.made[s] = maker->Make(page.number, page.geometry, page.font, texts);
      } catch (const std::exception&) {
        page.made[s].reset();  // drawn in its turn, which says what fails
      }
    }
  }

  // Every sink's page, in its turn: what a maker made is written, the rest drawn as the report
  // would draw it at once (begun, each text, ended).
  Status Write(Slot& page) {
    Status first;
    auto note = [&](Status e) {
      if (first.ok()) first = std::move(e);
    };
    try {
      for (std::size_t s = 0; s < sinks.size(); ++s) {
        PageSink* sink = sinks[s];
        if (s < page.made.size() && page.made[s]) {
          note(sink->WriteMade(*page.made[s]));
          page.made[s].reset();
          continue;
        }
        note(sink->BeginPage(page.geometry, page.font));
        for (std::size_t i = 0; i < page.used; ++i) sink->Text(page.texts[i]);
        note(sink->EndPage());
      }
    } catch (const std::exception& e) {
      note(Status::Failure(std::string("the page could not be written: ") + e.what()));
    }
    return first;
  }

  void MakerLoop(std::size_t t) {
    std::unique_lock lock(mutex);
    for (;;) {
      to_maker.wait(lock, [&] { return stop || !to_make.empty(); });
      if (to_make.empty()) return;
      Slot* page = to_make.front();
      to_make.pop_front();
      lock.unlock();
      Make(*page, t);
      lock.lock();
      page->ready = true;
      if (page == order.front()) to_writer.notify_one();
    }
  }

  void WriterLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
      to_writer.wait(lock, [&] {
        return (!order.empty() && order.front()->ready) || (stop && order.empty());
      });
      if (order.empty()) return;  // stopped with nothing left to write
      Slot* page = order.front();
      order.pop_front();
      writing = true;
      lock.unlock();
      Status e = Write(*page);
      lock.lock();
      Note(e);
      writing = false;
      free.push_back(page);
      to_run.notify_all();
    }
  }

  void StartThreads() {
    for (std::size_t t = 0; t < makers.size(); ++t) {
      threads.emplace_back([this, t] { MakerLoop(t); });
    }
    threads.emplace_back([this] { WriterLoop(); });
  }
};

PagePipeline::PagePipeline(std::vector<PageSink*> sinks, bool threaded)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.sinks = std::move(sinks);
  s.threaded = threaded;
  if (!threaded) return;
  // Makers only where some sink has them; otherwise the writer draws each page, as one thread.
  for (int t = 0, n = MakerThreads(); t < n; ++t) {
    std::vector<std::unique_ptr<PageMaker>> per_sink;
    bool any = false;
    for (PageSink* sink : s.sinks) {
      per_sink.push_back(sink->NewMaker());
      any = any || per_sink.back() != nullptr;
    }
    if (!any) break;
    s.makers.push_back(std::move(per_sink));
  }
}

PagePipeline::~PagePipeline() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.stop = true;
  }
  s.to_maker.notify_all();
  s.to_writer.notify_all();
  for (std::thread& t : s.threads) t.join();
}

PageJob& PagePipeline::Fresh() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  if (s.free.empty() && s.pages.size() < kPagesInHand) {
    s.pages.push_back(std::make_unique<Slot>());
    s.free.push_back(s.pages.back().get());
  }
  s.to_run.wait(lock, [&] { return !s.free.empty(); });
  Slot* page = s.free.back();
  s.free.pop_back();
  page->used = 0;
  return *page;
}

void PagePipeline::Submit(PageJob& job) {
  State& s = *state_;
  Slot& page = static_cast<Slot&>(job);
  if (!s.threaded) {
    page.number = ++s.handed;
    page.made.clear();
    Status e = s.Write(page);
    std::lock_guard lock(s.mutex);
    s.Note(e);
    s.free.push_back(&page);
    return;
  }
  bool to_make = false;
  {
    std::lock_guard lock(s.mutex);
    page.number = ++s.handed;
    page.ready = s.makers.empty();
    to_make = !page.ready;
    if (to_make) s.to_make.push_back(&page);
    s.order.push_back(&page);
    if (s.threads.empty()) s.StartThreads();
  }
  if (to_make) {
    s.to_maker.notify_one();
  } else {
    s.to_writer.notify_one();
  }
}

void PagePipeline::Drain() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.to_run.wait(lock, [&] { return s.order.empty() && !s.writing; });
}

Status PagePipeline::TakeError() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  Status e = std::move(s.error);
  s.error = Status::Ok();
  return e;
}

}  // namespace tavir::report
