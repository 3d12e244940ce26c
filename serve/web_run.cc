#include "serve/web_run.h"

#include <algorithm>

#include "outside/base/files.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// A run nobody has looked at for this long stops waiting for answers.
constexpr std::chrono::seconds kUnwatched{120};

}  // namespace

WebRun::WebRun(int id, PeriodRequest period, RunOptions options, std::string device_kind,
               std::string folder)
    : id_(id),
      period_(std::move(period)),
      options_(std::move(options)),
      device_kind_(std::move(device_kind)),
      folder_(std::move(folder)) {
  view_.id = id_;
  view_.period = period_;
  view_.dry_run = options_.dry_run;
  view_.device = device_kind_;
  view_.can_cancel = true;
}

void WebRun::Changed() {
  ++view_.version;
  cv_.notify_all();
}

template <class Done>
bool WebRun::WaitForAnswer(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (abandoned_) return false;
    if (std::chrono::steady_clock::now() - last_seen_ > kUnwatched) return false;
    cv_.wait_for(lock, std::chrono::seconds(1));
  }
  return true;
}

bool WebRun::ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request, std::string& error) {
  // The page's form made the choice: nobody is asked again.
  return O_GETDEV(dvx, request, nullptr, nullptr, error);
}

void WebRun::Boxes_::Show(std::string_view caption, std::string_view text) {
  WebRun& r = *run_;
  std::unique_lock lock(r.mu_);
  WebMessage m;
  m.number = static_cast<int>(r.view_.messages.size()) + 1;
  m.caption = std::string(caption);
  m.text = std::string(text);
  r.view_.messages.push_back(m);
  r.view_.pending = m;
  const WebRunPhase before = r.view_.phase;
  r.view_.phase = WebRunPhase::kMessage;
  r.Changed();
  // A cancelled run goes on to its end without waiting for more answers.
  r.WaitForAnswer(lock, [&] { return !r.view_.pending || r.cancel_asked_; });
  r.view_.pending.reset();
  r.view_.phase = before;
  r.Changed();
}

void WebRun::Progress_::Open() {
  std::lock_guard lock(run_->mu_);
  run_->progress_open_ = true;
  run_->Changed();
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
  if (run_->cancel_asked_ && run_->progress_open_) throw RunCancelled();
  run_->Changed();
}

void WebRun::Progress_::Close() {
  std::lock_guard lock(run_->mu_);
  if (!run_->progress_open_) return;
  run_->progress_open_ = false;
  // The employees are done, or the run ended early: either way it can no longer be cancelled.
  run_->view_.can_cancel = false;
  run_->Changed();
}

bool WebRun::Preview(const PreviewReport& report) {
  const bool copied = LinkOrCopyFile(report.pdf_path, ReportPath());
  std::unique_lock lock(mu_);
  // The preview comes only after every employee was processed and the novelties committed.
  view_.percent = 100;
  view_.page_count = copied ? report.page_count : 0;
  view_.has_report = copied;
  view_.has_lines = !report.lines_csv.empty();
  view_.phase = WebRunPhase::kPreview;
  view_.can_cancel = false;
  print_answer_.reset();
  Changed();
  const bool answered = WaitForAnswer(lock, [&] { return print_answer_.has_value(); });
  const bool print = answered && *print_answer_;
  view_.printed = print;
  Changed();
  return print;
}

void WebRun::Finish(int outcome, const std::string& closing) {
  std::lock_guard lock(mu_);
  view_.outcome = outcome;
  view_.closing = closing;
  view_.phase = WebRunPhase::kFinished;
  view_.can_cancel = false;
  view_.pending.reset();
  ended_ = std::chrono::steady_clock::now();
  Changed();
}

WebRunView WebRun::View() const {
  std::lock_guard lock(mu_);
  last_seen_ = std::chrono::steady_clock::now();
  WebRunView v = view_;
  const auto until = view_.phase == WebRunPhase::kFinished ? ended_ : last_seen_;
  v.elapsed_seconds = std::chrono::duration<double>(until - started_).count();
  if (view_.phase == WebRunPhase::kFinished || view_.phase == WebRunPhase::kPreview) {
    v.remaining_seconds = 0;
  } else if (!progress_open_) {
    v.remaining_seconds = -1;
  } else if (v.total > 0 && v.done > 0) {
    v.remaining_seconds = v.elapsed_seconds * (v.total - v.done) / v.done;
  }
  return v;
}

std::uint64_t WebRun::WaitForChange(std::uint64_t version, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu_);
  last_seen_ = std::chrono::steady_clock::now();
  cv_.wait_for(lock, limit, [&] { return view_.version != version || abandoned_; });
  return view_.version;
}

bool WebRun::Cancel() {
  std::lock_guard lock(mu_);
  if (!view_.can_cancel) return false;
  cancel_asked_ = true;
  view_.can_cancel = false;
  Changed();
  return true;
}

bool WebRun::Acknowledge(int number) {
  std::lock_guard lock(mu_);
  if (!view_.pending || view_.pending->number != number) return false;
  view_.pending.reset();
  Changed();
  return true;
}

bool WebRun::AnswerPrint(bool print) {
  std::lock_guard lock(mu_);
  if (view_.phase != WebRunPhase::kPreview || print_answer_) return false;
  print_answer_ = print;
  Changed();
  return true;
}

void WebRun::Abandon() {
  std::lock_guard lock(mu_);
  abandoned_ = true;
  cancel_asked_ = cancel_asked_ || view_.can_cancel;
  Changed();
}

}  // namespace tavir
