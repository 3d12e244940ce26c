// Texts and repeated runs through the real binary: quotes in an employee code, non-ASCII and
// over-long names, a description that needs CSV quoting, novelties already in NVN, a second run,
// a dry run, and the per-concept skips "Frt:Npag" and an average without its group.
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tavir::testing {
namespace {

// E1 gets a long surname: "Fernandez de la Concepcion" + " " + "Maria Jose" is 37 characters,
// cut to 30: "Fernandez de la Concepcion Mar". E'2 Muñoz José (a quote in the code, UTF-8 name), as
// E1: 3000 -> 3600 on 16 June, "DS" 600. The concept's description holds a comma and quotes.
const char kTexts[] = R"sql(
UPDATE EMP SET APELLIDO = 'Fernandez de la Concepcion', NOMBRE = 'Maria Jose';
UPDATE CPT SET DESCRIPCION = 'Retroactivo, "Salario"';
INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, F_ANTIGUEDAD, F_CAMBIO) VALUES
  ('E''2', 'Muñoz', 'José', 'Q', '1', '2020-01-01', '2024-06-16');
INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES
  ('E''2', '2023-01-01', 3000), ('E''2', '2024-06-16', 3600);
INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ANO, MES, PRD, EMPLEADO, CONCEPTO, VALOR, HORAS,
                 OPERACION)
  VALUES ('Q', '1', 7, '2024', '06', '2', 'OLD', 'R100', 5, 1, '');
)sql";

class TextsAndReruns : public E2eTest {};

TEST_P(TextsAndReruns, QuotesNamesAndNumbering) {
  db().Exec(kBasePayroll);
  db().Exec(kTexts);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  // The raw CSV: the description quoted with its quotes doubled, names as UTF-8.
  const std::string csv = ReadWholeFile(r.lines_csv);
  EXPECT_NE(csv.find("E1,Fernandez de la Concepcion Mar,R100,\"Retroactivo, \"\"Salario\"\"\",1,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("E'2,Muñoz José,R100,"), std::string::npos) << csv;
  // Numbering starts at 1 whatever NVN already holds; the old row stays.
  RowList first = {{"OLD", "R100", "7", "5", "1", ""},
                   {"E1", "R100", "1", "600", "240", ""},
                   {"E'2", "R100", "2", "600", "240", ""}};
  EXPECT_EQ(NoveltyShort(db()), first);

  // A second run of the same period told to add its novelties again (--again, the procedure's
  // own behaviour) adds them again, numbered from 1 again.
  RunResult again = RunPeriod(db(), {"--again"});
  ASSERT_EQ(again.status, 0) << again.err;
  RowList both = first;
  both.push_back({"E1", "R100", "1", "600", "240", ""});
  both.push_back({"E'2", "R100", "2", "600", "240", ""});
  EXPECT_EQ(NoveltyShort(db()), both);
}

// A dry run computes and prints everything and writes nothing: no novelty, no trace row.
TEST_P(TextsAndReruns, DryRunWritesNothing) {
  db().Exec(kBasePayroll);
  db().Exec(ConceptParams("R100", {{"Frt:TpRtr", "DS"}, {"Frt:Debug", "1"}}));
  db().Exec(RunParams({{"Frt:Debug", "1"}}));
  RunResult r = RunPeriod(db(), {"--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadLinesCsv(r.lines_csv).rows.size(), 1u);
  EXPECT_TRUE(NoveltyShort(db()).empty());
  EXPECT_TRUE(TraceLines(db()).empty());
  EXPECT_NE(r.out.find("Novedades calculadas: 1  Valor: 600  Horas: 240.00  (prueba"),
            std::string::npos)
      << r.out;
}

// Per-concept skips (mode 3): A1 "Frt:Npag" "s" is settled; A2 "Frt:Npag" "S" is not; A3 asks
// for an average ("Frt:promedio" "S") without "Frt:Agrpromedio" and is dropped. Only A1: 600.
TEST_P(TextsAndReruns, ConceptSkips) {
  db().Exec(kBasePayroll);
  db().Exec(R"sql(
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES
      ('A1', 'Primero', 1), ('A2', 'Segundo', 1), ('A3', 'Tercero', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'A1'), ('GRT', 'A2'), ('GRT', 'A3');
  )sql");
  db().Exec(ConceptParams("A1", {{"Frt:TpRtr", "DS"}, {"Frt:Npag", "s"}}) +
            ConceptParams("A2", {{"Frt:TpRtr", "DS"}, {"Frt:Npag", "S"}}) +
            ConceptParams("A3", {{"Frt:TpRtr", "DS"}, {"Frt:promedio", "S"}}));
  RunResult r = RunPeriod(db());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadLinesCsv(r.lines_csv).rows.size(), 1u);
  EXPECT_EQ(NoveltyShort(db()), (RowList{{"E1", "A1", "1", "600", "240", ""}}));
}

TAVIR_E2E_BACKENDS(TextsAndReruns);

}  // namespace
}  // namespace tavir::testing
