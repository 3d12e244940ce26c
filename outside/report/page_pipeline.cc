#include "outside/report/page_pipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tavir::report {
namespace {

// Pages in hand at once: the one being filled, the one being drawn and those waiting between
// them. The first pages also become preview images, which take the writer about a hundred pages'
// time (a tenth of a second), so the run may go that far ahead instead of waiting; a page in
// hand is some tens of kilobytes. Past the previews the writer is the faster of the two, so the
// pages waiting at the run's end are few.
constexpr std::size_t kPagesInHand = 128;

}  // namespace

struct PagePipeline::State {
  std::vector<PageSink*> sinks;
  bool threaded = false;
  std::vector<std::unique_ptr<PageJob>> pages;  // every page ever made (at most kPagesInHand)
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<PageJob*> waiting;  // handed over, not drawn yet
  std::vector<PageJob*> free;    // drawn, ready to be filled again
  bool drawing = false;          // the writer holds a page
  bool stop = false;
  Status error;
  std::thread writer;

  void Note(const Status& e) {
    if (error.ok()) error = e;
  }

  // Every sink's page, as the report would draw it at once: begun in every sink, each text in
  // every sink, ended in every sink.
  Status Draw(const PageJob& page) {
    Status first;
    auto note = [&](Status e) {
      if (first.ok()) first = std::move(e);
    };
    try {
      for (PageSink* sink : sinks) note(sink->BeginPage(page.geometry, page.font));
      for (std::size_t i = 0; i < page.used; ++i) {
        for (PageSink* sink : sinks) sink->Text(page.texts[i]);
      }
      for (PageSink* sink : sinks) note(sink->EndPage());
    } catch (const std::exception& e) {
      note(Status::Failure(std::string("the page could not be written: ") + e.what()));
    }
    return first;
  }

  void WriterLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || !waiting.empty(); });
      if (waiting.empty()) return;  // stopped with nothing left to draw
      PageJob* page = waiting.front();
      waiting.pop_front();
      drawing = true;
      lock.unlock();
      Status e = Draw(*page);
      lock.lock();
      Note(e);
      drawing = false;
      free.push_back(page);
      changed.notify_all();
    }
  }
};

PagePipeline::PagePipeline(std::vector<PageSink*> sinks, bool threaded)
    : state_(std::make_unique<State>()) {
  state_->sinks = std::move(sinks);
  state_->threaded = threaded;
}

PagePipeline::~PagePipeline() {
  State& s = *state_;
  if (s.writer.joinable()) {
    {
      std::lock_guard lock(s.mutex);
      s.stop = true;
    }
    s.changed.notify_all();
    s.writer.join();
  }
}

PageJob& PagePipeline::Fresh() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  if (s.free.empty() && s.pages.size() < kPagesInHand) {
    s.pages.push_back(std::make_unique<PageJob>());
    s.free.push_back(s.pages.back().get());
  }
  s.changed.wait(lock, [&] { return !s.free.empty(); });
  PageJob* page = s.free.back();
  s.free.pop_back();
  page->used = 0;
  return *page;
}

void PagePipeline::Submit(PageJob& page) {
  State& s = *state_;
  if (!s.threaded) {
    Status e = s.Draw(page);
    std::lock_guard lock(s.mutex);
    s.Note(e);
    s.free.push_back(&page);
    return;
  }
  {
    std::lock_guard lock(s.mutex);
    s.waiting.push_back(&page);
  }
  if (!s.writer.joinable()) s.writer = std::thread([&s] { s.WriterLoop(); });
  s.changed.notify_all();
}

void PagePipeline::Drain() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&] { return s.waiting.empty() && !s.drawing; });
}

Status PagePipeline::TakeError() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  Status e = std::move(s.error);
  s.error = Status::Ok();
  return e;
}

}  // namespace tavir::report
