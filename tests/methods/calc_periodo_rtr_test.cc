// The payment window and the retro window's day counts in calendar and commercial days, through
// the real binary.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

class Windows : public E2eTest {};

// Retro window 31 Jan 2023 (81118) - 31 March 2023 (81177), change 1 March 2023 (E1 moved there,
// counted through "Frt:SinFAum" "S"; Ant 100, Act 120 a day). Type "DD" values the increase over
// the days before (20 x DA), "CW" over the days after (20 x DD).
//   "C" (commercial): DA = 30 x 2 + (1 - 31) = 30, DD = 30 x 0 + (31 - 1) + 1 = 31.
//   "c" is not commercial: DA = 1 March - 31 Jan = 29 days (2023), DD = 31.
TEST_P(Windows, CommercialDayCounts) {
  struct Case {
    const char* tipcld;
    const char* dd_total;  // "DD": 20 x DA
    const char* cw_total;  // "CW": 20 x DD
  };
  for (const Case& c : {Case{"C", "600", "620"}, Case{"c", "580", "620"}}) {
    SCOPED_TRACE(c.tipcld);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(R"sql(
      UPDATE EMP SET F_CAMBIO = '2023-03-01';
      DELETE FROM HSL;
      INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
        ('E1', '2022-01-01', 3000), ('E1', '2023-03-01', 3600);
      UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
      INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('A1', 'Antes', 1), ('A2', 'Despues', 1);
      INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'A1'), ('GRT', 'A2');
    )sql");
    db.Exec(RunParams({{"Frt:SinFAum", "S"}}));
    for (const auto& [cpt, code] : {std::pair{"A1", "DD"}, std::pair{"A2", "CW"}}) {
      db.Exec(ConceptParams(cpt, {{"Frt:TpRtr", code},
                                  {"Frt:TipCld", c.tipcld},
                                  {"Frt:FIniRtr", "81118"},
                                  {"Frt:FFinRtr", "81177"}}));
    }
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    RowList values = db.Rows("SELECT CONCEPTO, VALOR FROM NVN ORDER BY ID");
    EXPECT_EQ(values, (RowList{{"A1", c.dd_total}, {"A2", c.cw_total}}));
  }
}

// The payment window of "Frt:AgrPago" (group PAG: B001), seen through type "PV" (total
// 120 x Pag / 100 = 1.2 Pag, adjustment 0.2 Pag). ACU B001: 17 May 1000, 15 June 300,
// 16 June 500; the change is 16 June 2024.
TEST_P(Windows, PaymentWindow) {
  struct Case {
    const char* name;
    ParamList params;
    const char* setup;
    const char* paid;
    const char* ret;
  };
  const Case cases[] = {
      // Default 30 days ending on the change: 18 May - 16 June: 300 + 500 = 800; 0.2 x 800.
      {"Default", {}, "", "800", "160"},
      // Commercial: 30 commercial days back from 16 June is 16 May: 1800; 0.2 x 1800.
      {"Commercial", {{"Frt:TipCld", "C"}}, "", "1800", "360"},
      // "Frt:DiasPago" 1: the end day alone: 500.
      {"OneDay", {{"Frt:DiasPago", "1"}}, "", "500", "100"},
      // "Frt:FPagoCpr" "s": the report range 1 - 30 June: 800, even with 1 day configured.
      {"ReportRange", {{"Frt:DiasPago", "1"}, {"Frt:FPagoCpr", "s"}}, "", "800", "160"},
      // Hired 16 June 2024: the window starts on the hire date: 500.
      {"HireDateClamp", {}, "UPDATE EMP SET F_ANTIGUEDAD = '2024-06-16';", "500", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E2eDb db(GetParam());
    db.Exec(kBasePayroll);
    db.Exec(R"sql(
      INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('PAG', 'B001');
      INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES
        ('E1', 'Q', '1', 'B001', '2024-05-17', 1000, 80),
        ('E1', 'Q', '1', 'B001', '2024-06-15', 300, 24),
        ('E1', 'Q', '1', 'B001', '2024-06-16', 500, 40);
    )sql");
    db.Exec(c.setup);
    ParamList p = {{"Frt:TpRtr", "PV"}, {"Frt:AgrPago", "PAG"}};
    p.insert(p.end(), c.params.begin(), c.params.end());
    db.Exec(ConceptParams("R100", p));
    RunResult r = RunPeriod(db);
    ASSERT_EQ(r.status, 0) << r.err;
    auto recs = ReadLinesCsv(r.lines_csv).Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["VLRPGDCPT"], c.paid);
    EXPECT_EQ(recs[0]["VLRRETCPT"], c.ret);
  }
}

TAVIR_E2E_BACKENDS(Windows);

}  // namespace
}  // namespace tavir::testing
