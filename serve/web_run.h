// One run started from the web page, and the desk its dialogs go through. The run's own thread
// calls the desk (device choice, progress, message boxes, preview) and publishes a snapshot of
// what a page shows: at most ten times a second while the employees go by, at once when the phase
// changes. The web server's threads read the last snapshot, wait for the next one and give the
// person's answers: the OK of a message box, Print or Do not print, Cancel. Readers never take
// the lock the run's thread works under, so any number of watching pages costs the run nothing
// but the snapshots. A message box or the print question keeps the run waiting until
// it is answered, as at a terminal, or until nobody has watched the run for a while (then the
// message counts as read and the report as not printed), so a closed tab never holds a period;
// the run's clock stops while it waits. A report to "disco" is written without the question: the
// page downloads it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "outside/desk/run_desk.h"
#include "run/run_period.h"
#include "state/context.h"

namespace tavir {

enum class WebRunPhase { kRunning, kMessage, kPreview, kFinished };

struct WebMessage {
  int number = 0;  // from 1, in the order shown
  std::string caption, text;
};

// What a page shows of a run at one moment.
struct WebRunView {
  int id = 0;
  std::uint64_t version = 0;  // grows with every change
  WebRunPhase phase = WebRunPhase::kRunning;
  PeriodRequest period;
  bool dry_run = false;
  std::string device;  // the device kind as the page named it
  std::string title, employee;
  int percent = 0, done = 0, total = 0;
  double elapsed_seconds = 0;
  double remaining_seconds = -1;  // -1: not known yet
  double run_seconds = -1;        // from the start to the report (or the end); -1 until then
  bool can_cancel = false;
  std::optional<WebMessage> pending;  // the message box waiting for its OK
  std::vector<WebMessage> messages;   // every message shown so far
  int page_count = 0;                 // the report's pages, once the preview is up
  bool has_report = false, has_lines = false;
  bool printed = false;
  bool asking = false;  // the print question waits for its answer
  int outcome = -1;     // the run's exit status once finished
  std::string closing;
  std::string said;  // what the run said on its output: files written, printer and job
  // Its number in the run journal, once its row is open (a dry run's once it has ended; 0: none
  // yet). The page names the run by it.
  std::int64_t journal_run = 0;
  std::int64_t reprint_of = 0;  // the journal's run it prints again (0: a run of the period)
  // The run's clock leaves out the waits for a person's answer (message boxes, the print
  // question): seconds waited so far, and while one waits, the clock's reading when it began.
  double waited_seconds = 0;
  double stopped_at = -1;  // -1: not waiting
};

class WebRun : public RunDesk {
 public:
  // folder: the run's own folder (report, pages, lines export).
  // reprint_of: the journal's run this one prints again (0: a run of the period).
  WebRun(int id, PeriodRequest period, RunOptions options, std::string device_kind,
         std::string folder, std::int64_t reprint_of = 0);

  int Id() const { return id_; }
  std::int64_t ReprintOf() const { return reprint_of_; }
  const PeriodRequest& Period() const { return period_; }
  const RunOptions& Options() const { return options_; }
  const std::string& Folder() const { return folder_; }
  std::string ReportPath() const { return folder_ + "/report.pdf"; }
  std::string LinesPath() const { return options_.lines_csv; }

  // The run's own number in the journal, read by the run's thread whenever it tells the desk
  // something (so only that thread reads it): App::journal_run of the run's application.
  void FollowJournalNumber(const std::int64_t* journal_run) { journal_number_ = journal_run; }

  // The desk, called by the run's thread.
  Status ChooseDevice(DeviceGlobals& dvx, const DeviceRequest& request) override;
  MessageBoxes& Boxes() override { return boxes_; }
  ProgressDisplay& Progress() override { return progress_; }
  PreviewAnswer Preview(const PreviewReport& report) override;
  // The run has ended with this exit status, closing summary and what it said on its output, as
  // run `journal_run` of the journal (0: none).
  void Finish(int outcome, const std::string& closing, const std::string& said = "",
              std::int64_t journal_run = 0);

  // The web side, called by the server's threads.
  WebRunView View() const;
  // Waits until the view's version passes `version` or the time is up; the current version.
  std::uint64_t WaitForChange(std::uint64_t version, std::chrono::milliseconds limit) const;
  // False when the run can no longer be cancelled (its novelties are committed or it ended).
  bool Cancel();
  // The OK of message `number`; false when it is not the message waiting.
  bool Acknowledge(int number);
  // The print question's answer; false when the question is not being asked.
  bool AnswerPrint(bool print);
  // Releases every wait of the run at once: the server is closing.
  void Abandon();

 private:
  class Boxes_ : public MessageBoxes {
   public:
    explicit Boxes_(WebRun& run) : run_(&run) {}
    void Present(std::string_view caption, std::string_view text) override;
    // Listed with the messages without a dialog: the run does not wait.
    void Inform(std::string_view caption, std::string_view text) override;

   private:
    WebRun* run_;
  };
  class Progress_ : public ProgressDisplay {
   public:
    explicit Progress_(WebRun& run) : run_(&run) {}
    void Open() override;
    void SetTitle(std::string_view title) override;
    void SetUserString(std::string_view text) override;
    void SetThermometer(int percent) override;
    void SetCount(int done, int total) override;
    void Display() override;
    void Yield() override { Display(); }
    void Close() override;

   private:
    WebRun* run_;
  };

  using Clock = std::chrono::steady_clock;

  // Waits on the lock until `done` holds, the run is abandoned or nobody has watched it for a
  // while. True when `done` holds.
  template <class Done>
  bool WaitForAnswer(std::unique_lock<std::mutex>& lock, Done done);
  // Under mu_: publishes view_ as the new snapshot; unless `now`, only when the last one is at
  // least a tenth of a second old.
  void Publish(bool now = true);
  // Under mu_, on the run's thread: the journal's number into the view.
  void NoteJournalNumber();
  // Under mu_: the run's clock stops while a person is asked, and goes on after the answer.
  void StopClock();
  void StartClock();
  double Elapsed() const;
  void Seen() const;
  bool Unwatched() const;

  const int id_;
  const PeriodRequest period_;
  const RunOptions options_;
  const std::string device_kind_;
  const std::string folder_;
  const std::int64_t reprint_of_;
  const Clock::time_point started_ = Clock::now();
  Boxes_ boxes_{*this};
  Progress_ progress_{*this};

  // The run's working state: the run's thread and the answers.
  std::mutex mu_;
  std::condition_variable answered_;
  WebRunView view_;
  bool progress_open_ = false;
  const std::int64_t* journal_number_ = nullptr;
  std::optional<bool> print_answer_;
  Clock::time_point published_at_{};
  std::atomic<bool> cancel_asked_{false};
  std::atomic<bool> abandoned_{false};
  // When a page last looked at the run, as steady clock ticks.
  mutable std::atomic<Clock::rep> last_seen_{Clock::now().time_since_epoch().count()};

  // The last snapshot, for the readers.
  mutable std::mutex snapshot_mu_;
  mutable std::condition_variable published_;
  std::shared_ptr<const WebRunView> snapshot_;
};

}  // namespace tavir
