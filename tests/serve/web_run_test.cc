// The web desk's dialogs: a message box waits for its OK while what the run only tells is listed
// without waiting, a cancel asked while the employees are processed stops the run through the
// progress display and is refused once they are all done, and the print question takes one
// answer while it is asked; the run's clock leaves out the wait for that answer; a report to
// "disco" is written without the question; the view names the run by its journal number as soon
// as the run has one.
#include "serve/web_run.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavir {
namespace {

WebRun MakeRun() {
  return WebRun(1, PeriodRequest{{"01", "01", "2024", "07", "01"}, "", ""}, {}, "pantalla",
                "/nonexistent");
}

TEST(WebRun, MessageBoxWaitsForItsOk) {
  WebRun run = MakeRun();
  std::thread shower(
      [&] { run.Boxes().Show("En Parametros", "Debe Definir Agrupacion o Concepto "); });
  WebRunView v;
  for (int i = 0; i < 500 && !(v = run.View()).pending; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(v.pending.has_value());
  EXPECT_EQ(v.phase, WebRunPhase::kMessage);
  EXPECT_EQ(v.pending->caption, "En Parametros");
  EXPECT_FALSE(run.Acknowledge(v.pending->number + 1));
  EXPECT_TRUE(run.Acknowledge(v.pending->number));
  shower.join();
  v = run.View();
  EXPECT_FALSE(v.pending.has_value());
  ASSERT_EQ(v.messages.size(), 1u);
  EXPECT_EQ(v.messages[0].text, "Debe Definir Agrupacion o Concepto ");
}

TEST(WebRun, WhatTheRunTellsIsListedWithoutWaiting) {
  WebRun run = MakeRun();
  run.Boxes().Tell("", "Esperando un bloqueo de la base de datos");
  const WebRunView v = run.View();
  EXPECT_FALSE(v.pending.has_value());
  ASSERT_EQ(v.messages.size(), 1u);
  EXPECT_EQ(v.messages[0].text, "Esperando un bloqueo de la base de datos");
  EXPECT_EQ(run.Boxes().last(), "Esperando un bloqueo de la base de datos");
}

TEST(WebRun, CancelStopsTheRunningRunAndNotAFinishedOne) {
  struct Case {
    bool close_first;
    bool cancel_taken;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    WebRun run = MakeRun();
    ProgressDisplay& p = run.Progress();
    p.Open();
    p.SetCount(10, 100);
    p.Display();
    if (c.close_first) p.Close();
    EXPECT_EQ(run.Cancel(), c.cancel_taken);
    if (c.cancel_taken) {
      EXPECT_THROW(p.Display(), RunCancelled);
    } else {
      EXPECT_FALSE(run.View().can_cancel);
    }
  }
}

TEST(WebRun, PrintAnswerOnlyWhileAsked) {
  WebRun run = MakeRun();
  EXPECT_FALSE(run.AnswerPrint(true));
  run.Finish(2, "");
  EXPECT_FALSE(run.AnswerPrint(true));
  EXPECT_EQ(run.View().phase, WebRunPhase::kFinished);
  EXPECT_EQ(run.View().outcome, 2);
}

TEST(WebRun, ClockLeavesOutTheWaitForThePrintAnswer) {
  WebRun run = MakeRun();
  PreviewReport report;
  report.pdf_path = "/nonexistent/report.pdf";
  report.page_count = 1;
  std::thread previewer([&] { (void)run.Preview(report); });
  WebRunView v;
  for (int i = 0; i < 500 && !(v = run.View()).asking; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(v.asking);
  const double at_question = v.elapsed_seconds;
  // The question waits; the clock stands where it was asked.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(run.View().elapsed_seconds, at_question);
  EXPECT_TRUE(run.AnswerPrint(false));
  previewer.join();
  run.Finish(0, "");
  v = run.View();
  EXPECT_FALSE(v.asking);
  EXPECT_GE(v.waited_seconds, 0.6);
  EXPECT_LT(v.elapsed_seconds, at_question + 0.6);
}

TEST(WebRun, DiskReportIsWrittenWithoutTheQuestion) {
  WebRun run(1, PeriodRequest{{"01", "01", "2024", "07", "01"}, "", ""}, {}, "disco",
             "/nonexistent");
  PreviewReport report;
  report.pdf_path = "/nonexistent/report.pdf";
  const PreviewAnswer answer = run.Preview(report);
  EXPECT_TRUE(answer.print);
  const WebRunView v = run.View();
  EXPECT_FALSE(v.asking);
  EXPECT_TRUE(v.printed);
  EXPECT_FALSE(run.AnswerPrint(false));
}

TEST(WebRun, ViewNamesTheRunByItsJournalNumberOnceItHasOne) {
  WebRun run = MakeRun();
  std::int64_t journal_run = 0;
  run.FollowJournalNumber(&journal_run);
  ProgressDisplay& p = run.Progress();
  p.Open();
  p.Display();
  EXPECT_EQ(run.View().journal_run, 0);
  journal_run = 7;  // the run's journal row is open
  p.Close();
  EXPECT_EQ(run.View().journal_run, 7);
  run.FollowJournalNumber(nullptr);
  run.Boxes().Tell("", "La corrida sigue");
  EXPECT_EQ(run.View().journal_run, 7);
}

}  // namespace
}  // namespace tavir
