// The journal's tables for spreadsheets: the runs list shows no figures for a run that wrote
// nothing and a reversal's value and hours as negative, as `runs` does; a comparison's table
// leaves the missing side of an added or removed line blank, marks each figure of a changed line
// that changed and totals the adjustments.
#include "journal/journal_sheets.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

JournalRun JournalRunOf(std::int64_t id, const char* status, const char* action, double value) {
  JournalRun r;
  r.id = id;
  r.rec.STATUS = status;
  r.rec.ACTION = action;
  r.rec.TIPO_NOM = "01";
  r.rec.CLASE_NOM = "01";
  r.rec.ANO = "2024";
  r.rec.MES = "07";
  r.rec.PRD = "01";
  r.rec.STARTED = "2027-01-02 06:54:11";
  r.rec.NOVELTIES = 550;
  r.rec.LINES = 500;
  r.rec.VALUE_TOTAL = value;
  r.rec.HOURS_TOTAL = 239752.92;
  return r;
}

TEST(JournalSheets, RunsShowFiguresAsRunsDoes) {
  std::vector<JournalRun> runs = {JournalRunOf(3, kRunCompleted, kActionRevert, 382322050),
                                  JournalRunOf(2, kRunCancelled, kActionRun, 0),
                                  JournalRunOf(1, kRunCompleted, kActionRun, 382322050)};
  runs[0].rec.REF_RUN = 1;
  runs[1].rec.MESSAGE = "Corrida anterior: ya generada";
  const sheet::Table t = RunsTable(runs);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_TRUE(t.total_label.empty());
  EXPECT_EQ(t.columns[9].header, "Valor");
  EXPECT_EQ(t.rows[0][1].text, "reversión");
  EXPECT_EQ(t.rows[0][9].number, -382322050);
  EXPECT_EQ(t.rows[0][10].number, -239752.92);
  EXPECT_EQ(t.rows[0][11].text, "revierte la corrida 1");
  EXPECT_EQ(t.rows[1][1].text, "cancelada");
  for (std::size_t c = 6; c <= 10; ++c) EXPECT_TRUE(t.rows[1][c].empty) << c;
  EXPECT_EQ(t.rows[1][11].text, "Corrida anterior: ya generada");
  EXPECT_EQ(t.rows[2][9].number, 382322050);
  EXPECT_EQ(t.rows[2][3].text, "2027-01-02 06:54:11");
  EXPECT_EQ(t.rows[2][0].number, 1);
}

PrintedLine Line(const char* emp, const char* cpt, double total, double ret) {
  PrintedLine l;
  l.EMPLEADO = emp;
  l.APENMB = "Nombre";
  l.CONCEPTO = cpt;
  l.DESCRIPCION = "Concepto";
  l.VLRTTLCPT = total;
  l.VLRRETCPT = ret;
  return l;
}

TEST(JournalSheets, ComparisonMarksWhatChanged) {
  const RunDiff diff = DiffLines({Line("E1", "R101", 1000, 100), Line("E2", "R101", 500, 50)},
                                 {Line("E1", "R101", 1100, 200), Line("E3", "R101", 70, 7)});
  const sheet::Table t = DiffTable(diff, "corrida 3", "ahora");
  ASSERT_EQ(t.rows.size(), 3u);
  ASSERT_EQ(t.columns.size(), 5u + 18 + 1);
  EXPECT_EQ(t.columns[21].header, "Reajuste corrida 3");
  EXPECT_EQ(t.columns[22].header, "Reajuste ahora");
  EXPECT_EQ(t.columns[23].header, "Diferencia del reajuste");
  // E1 changed: its total and adjustment are marked on the "after" side; its factor is not.
  EXPECT_EQ(t.rows[0][0].text, "cambiada");
  EXPECT_TRUE(t.rows[0][20].marked);   // Valor total ahora
  EXPECT_FALSE(t.rows[0][19].marked);  // Valor total corrida 3
  EXPECT_TRUE(t.rows[0][22].marked);
  EXPECT_FALSE(t.rows[0][6].marked);  // Factor ahora
  EXPECT_EQ(t.rows[0][23].number, 100);
  // E2 removed: nothing "after"; E3 added: nothing "before".
  EXPECT_EQ(t.rows[1][0].text, "retirada");
  EXPECT_TRUE(t.rows[1][22].empty);
  EXPECT_EQ(t.rows[1][23].number, -50);
  EXPECT_EQ(t.rows[2][0].text, "nueva");
  EXPECT_TRUE(t.rows[2][21].empty);
  EXPECT_EQ(t.rows[2][23].number, 7);
  EXPECT_EQ(sheet::ColumnTotal(t, 23), 57);
  const sheet::Table summary = DiffSummaryTable(diff, "corrida 3", "ahora");
  EXPECT_EQ(summary.columns[1].header, "Corrida 3");
  EXPECT_EQ(summary.rows[1][0].text, "Total reajuste");
  EXPECT_EQ(summary.rows[1][1].number, 150);
  EXPECT_EQ(summary.rows[1][2].number, 207);
  EXPECT_EQ(summary.rows[1][3].number, 57);
}

}  // namespace
}  // namespace tavir
