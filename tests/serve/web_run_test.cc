// The web desk's dialogs: a message box waits for its OK while what the run only tells is listed
// without waiting, a cancel asked while the employees are processed stops the run through the
// progress display and is refused once they are all done, and the print question takes one
// answer while it is asked.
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

}  // namespace
}  // namespace tavir
