/*
 * Working state changes under mu_, and Publish copies it into an immutable snapshot that the
 * page's threads read under snapshot_mu_. A change not followed by Publish stays unseen until a
 * later one carries it along. Two conditions link the sides: published_ wakes pages waiting for a
 * newer version, and answered_ wakes the run when a page acknowledges, answers, cancels or the
 * server closes. Where both locks are held, mu_ is taken first and snapshot_mu_ inside it, an
 * order new code must keep.
 */
#include "serve/web_run.h"

#include <algorithm>

#include "outside/base/files.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// A run nobody has looked at for this long stops waiting for answers.
constexpr std::chrono::seconds kUnwatched{120};
// While the employees go by, a new snapshot at most this often.
constexpr std::chrono::milliseconds kPublishEvery{100};

}  // namespace

WebRun::WebRun(int id, PeriodRequest period, RunOptions options, std::string device_kind,
               std::string folder, std::int64_t reprint_of)
    : id_(id),
      period_(std::move(period)),
      options_(std::move(options)),
      device_kind_(std::move(device_kind)),
      folder_(std::move(folder)),
      reprint_of_(reprint_of) {
  view_.id = id_;
  view_.period = period_;
  view_.dry_run = options_.dry_run;
  view_.device = device_kind_;
  // A reprint writes nothing: there is nothing to cancel.
  view_.can_cancel = reprint_of == 0;
  view_.reprint_of = reprint_of;
  // Publishing here gives snapshot_ a value before a page can ask: View and WaitForChange
  // dereference it without a null check.
  std::lock_guard lock(mu_);
  Publish();
}

void WebRun::Publish(bool now) {
  const Clock::time_point at = Clock::now();
  // A skipped call leaves the version as it was; the changes stay in view_ for the next publish.
  if (!now && at - published_at_ < kPublishEvery) return;
  published_at_ = at;
  ++view_.version;
  // The copy is made before snapshot_mu_ is taken, so readers wait for no more than a pointer
  // swap. A reader still holding the previous snapshot keeps it alive.
  auto snapshot = std::make_shared<const WebRunView>(view_);
  {
    std::lock_guard lock(snapshot_mu_);
    snapshot_ = std::move(snapshot);
  }
  published_.notify_all();
}

void WebRun::NoteJournalNumber() {
  if (journal_number_ != nullptr) view_.journal_run = *journal_number_;
}

double WebRun::Elapsed() const {
  return std::chrono::duration<double>(Clock::now() - started_).count();
}

// Stopping twice keeps the first reading. With 5 s already waited, a stop 30 s after the start
// records 25.
void WebRun::StopClock() {
  if (view_.stopped_at < 0) view_.stopped_at = Elapsed() - view_.waited_seconds;
}

// The total wait is recomputed, not added to: resuming at 50 s with stopped_at 25 gives 25 s
// waited, so the clock again reads 50 - 25 = 25.
void WebRun::StartClock() {
  if (view_.stopped_at < 0) return;
  view_.waited_seconds = Elapsed() - view_.stopped_at;
  view_.stopped_at = -1;
}

void WebRun::Seen() const {
  last_seen_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool WebRun::Unwatched() const {
  const Clock::time_point seen{Clock::duration(last_seen_.load(std::memory_order_relaxed))};
  return Clock::now() - seen > kUnwatched;
}

template <class Done>
bool WebRun::WaitForAnswer(std::unique_lock<std::mutex>& lock, Done done) {
  // The condition is tested first, so an answer already given counts even if the run was abandoned
  // meanwhile.
  while (!done()) {
    if (abandoned_ || Unwatched()) return false;
    // Waiting releases mu_, which the answering threads need. The one-second limit is there
    // because nothing notifies when the last page goes away; Unwatched has to be polled.
    answered_.wait_for(lock, std::chrono::seconds(1));
  }
  return true;
}

Status WebRun::ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request) {
  // The page's form made the choice: nobody is asked again.
  return O_GETDEV(dvx, request, nullptr, nullptr);
}

void WebRun::Boxes_::Present(std::string_view caption, std::string_view text) {
  WebRun& r = *run_;
  std::unique_lock lock(r.mu_);
  WebMessage m;
  // Inform numbers from the same list, so a number identifies one message across both kinds.
  m.number = static_cast<int>(r.view_.messages.size()) + 1;
  m.caption = std::string(caption);
  m.text = std::string(text);
  r.view_.messages.push_back(m);
  r.view_.pending = m;
  const WebRunPhase before = r.view_.phase;
  r.view_.phase = WebRunPhase::kMessage;
  r.NoteJournalNumber();
  r.StopClock();
  r.Publish();
  // A cancelled run goes on to its end without waiting for more answers.
  r.WaitForAnswer(lock, [&] { return !r.view_.pending || r.cancel_asked_; });
  // Acknowledge has already cleared this; the reset matters when the wait ended by cancellation,
  // abandonment or lack of watchers, and makes a late OK return false.
  r.view_.pending.reset();
  r.view_.phase = before;
  r.StartClock();
  r.Publish();
}

void WebRun::Boxes_::Inform(std::string_view caption, std::string_view text) {
  WebRun& r = *run_;
  std::lock_guard lock(r.mu_);
  WebMessage m;
  m.number = static_cast<int>(r.view_.messages.size()) + 1;
  m.caption = std::string(caption);
  m.text = std::string(text);
  r.view_.messages.push_back(m);
  r.NoteJournalNumber();
  r.Publish();
}

void WebRun::Progress_::Open() {
  std::lock_guard lock(run_->mu_);
  run_->progress_open_ = true;
  run_->Publish();
}

void WebRun::Progress_::SetTitle(std::string_view title) {
  std::lock_guard lock(run_->mu_);
  run_->view_.title = RTrim(title);
}

void WebRun::Progress_::SetUserString(std::string_view text) {
  std::lock_guard lock(run_->mu_);
  run_->view_.employee = RTrim(text);
}

void WebRun::Progress_::SetThermometer(int percent) {
  std::lock_guard lock(run_->mu_);
  run_->view_.percent = std::clamp(percent, 0, 100);
}

void WebRun::Progress_::SetCount(int done, int total) {
  std::lock_guard lock(run_->mu_);
  run_->view_.done = done;
  run_->view_.total = total;
}

void WebRun::Progress_::Display() {
  std::lock_guard lock(run_->mu_);
  // A cancellation takes effect here, on the run's own thread, by unwinding out of the progress
  // call. One asked before Open stays set until the first Display after it.
  if (run_->cancel_asked_ && run_->progress_open_) throw RunCancelled();
  run_->NoteJournalNumber();
  run_->Publish(false);
}

void WebRun::Progress_::Close() {
  std::lock_guard lock(run_->mu_);
  if (!run_->progress_open_) return;
  run_->progress_open_ = false;
  // The employees are done, or the run ended early: either way it can no longer be cancelled.
  run_->view_.can_cancel = false;
  run_->NoteJournalNumber();
  run_->Publish();
}

PreviewAnswer WebRun::Preview(const PreviewReport& report) {
  // Done before taking mu_, so file work does not hold up pages giving answers. On failure the
  // question is still asked, but the view shows no report and 0 pages.
  const bool copied = LinkOrCopyFile(report.pdf_path, ReportPath());
  std::unique_lock lock(mu_);
  // The preview comes only after every employee was processed and the novelties committed.
  view_.percent = 100;
  view_.page_count = copied ? report.page_count : 0;
  view_.has_report = copied;
  view_.has_lines = !report.lines_csv.empty();
  view_.phase = WebRunPhase::kPreview;
  view_.can_cancel = false;
  view_.run_seconds = Elapsed() - view_.waited_seconds;
  NoteJournalNumber();
  PreviewAnswer answer;
  answer.kept = copied;
  if (device_kind_ == "disco") {
    // The clerk asked for the file: it is written at once, and the page downloads it.
    answer.print = true;
    view_.printed = true;
    Publish();
    return answer;
  }
  // Drops any earlier answer, which would otherwise satisfy the wait below at once.
  print_answer_.reset();
  view_.asking = true;
  StopClock();
  Publish();
  const bool answered = WaitForAnswer(lock, [&] { return print_answer_.has_value(); });
  view_.asking = false;
  StartClock();
  // Without an answer the optional is empty; testing `answered` first avoids reading it and leaves
  // the report unprinted.
  answer.print = answered && *print_answer_;
  answer.asked = answered;
  view_.printed = answer.print;
  Publish();
  return answer;
}

void WebRun::Finish(int outcome, const std::string& closing, const std::string& said,
                    std::int64_t journal_run) {
  std::lock_guard lock(mu_);
  // Closes a wait still open, so its time is left out of the elapsed figure below.
  StartClock();
  const double elapsed = Elapsed() - view_.waited_seconds;
  view_.outcome = outcome;
  view_.closing = closing;
  view_.said = said;
  view_.journal_run = journal_run;
  view_.phase = WebRunPhase::kFinished;
  view_.can_cancel = false;
  view_.pending.reset();
  view_.asking = false;
  view_.elapsed_seconds = elapsed;
  if (view_.run_seconds < 0) view_.run_seconds = elapsed;
  Publish();
}

WebRunView WebRun::View() const {
  Seen();
  std::shared_ptr<const WebRunView> snapshot;
  {
    std::lock_guard lock(snapshot_mu_);
    snapshot = snapshot_;
  }
  WebRunView v = *snapshot;
  if (v.phase == WebRunPhase::kFinished) {
    v.remaining_seconds = 0;
    return v;
  }
  // Worked out at each reading, so the clock advances between snapshots; while an answer is
  // awaited it stays at stopped_at.
  v.elapsed_seconds = v.stopped_at >= 0 ? v.stopped_at : Elapsed() - v.waited_seconds;
  // The estimate needs at least one employee done, which also avoids dividing by zero: 40 s for 50
  // of 200 gives 40 * 150 / 50 = 120 s. Otherwise the view's -1 stands.
  if (v.phase == WebRunPhase::kPreview) {
    v.remaining_seconds = 0;
  } else if (v.can_cancel && v.total > 0 && v.done > 0) {
    // While the employees go by: the time so far, shared out over the employees still to do.
    v.remaining_seconds = v.elapsed_seconds * (v.total - v.done) / v.done;
  }
  return v;
}

std::uint64_t WebRun::WaitForChange(std::uint64_t version, std::chrono::milliseconds limit) const {
  Seen();
  std::unique_lock lock(snapshot_mu_);
  published_.wait_for(lock, limit, [&] { return snapshot_->version != version || abandoned_; });
  return snapshot_->version;
}

bool WebRun::Cancel() {
  std::lock_guard lock(mu_);
  if (!view_.can_cancel) return false;
  // Besides stopping the employees at the next Display, this releases a message box being waited
  // on. A second call returns false, since can_cancel is now cleared.
  cancel_asked_ = true;
  view_.can_cancel = false;
  Publish();
  answered_.notify_all();
  return true;
}

bool WebRun::Acknowledge(int number) {
  std::lock_guard lock(mu_);
  // Matching the number keeps a repeated or late OK for one box from closing the next.
  if (!view_.pending || view_.pending->number != number) return false;
  view_.pending.reset();
  Publish();
  answered_.notify_all();
  return true;
}

bool WebRun::AnswerPrint(bool print) {
  std::lock_guard lock(mu_);
  if (view_.phase != WebRunPhase::kPreview || !view_.asking || print_answer_) return false;
  print_answer_ = print;
  view_.asking = false;
  Publish();
  answered_.notify_all();
  return true;
}

void WebRun::Abandon() {
  std::lock_guard lock(mu_);
  // Set before Publish, whose notification then lets pages in WaitForChange see it and return.
  abandoned_ = true;
  if (view_.can_cancel) cancel_asked_ = true;
  Publish();
  answered_.notify_all();
}

}  // namespace tavir
