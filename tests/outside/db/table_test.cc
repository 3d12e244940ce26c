/*
 * Checks the table buffer against a database: Add writes the fields of `rec` as a row, while Send
 * with Next, or FetchByKey, brings rows back into that same `rec`. Each case builds its own
 * DbFixture and hands its connection to the table, so no rows pass from one case to another.
 * Because reading and writing share one buffer, many checks turn on what a call changes in `rec`
 * and what it leaves there.
 */
#include "outside/db/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/base/dates.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;
using testing::RowList;

TEST(Tables, AddStoresTextsTrimmedAndCutToWidth) {
  DbFixture f;
  Table<EmpRecord> emp(f.db());
  // The blanks at the end are dropped, so "E1" is stored; the 35 letters of APELLIDO are cut to
  // 30.
  emp.rec.EMPLEADO = "E1   ";
  emp.rec.APELLIDO = std::string(35, 'x');
  // The width counts characters, not bytes. With a cut at 30, as for APELLIDO, five words and a
  // blank remain, and the blank is then trimmed, which leaves 29 characters. A cut at 30 bytes of
  // UTF-8 would split the last letter of the fourth word.
  emp.rec.NOMBRE = "ñandú ñandú ñandú ñandú ñandú ñandú";  // 35 characters, more bytes
  // A field of blanks is stored as an empty text, not as NULL: its length reads back as 0, where
  // the length of a NULL would be NULL.
  emp.rec.Estado = "   ";
  ASSERT_TRUE(emp.Add().ok());
  EXPECT_EQ(f.Rows("SELECT EMPLEADO, length(APELLIDO), NOMBRE, length(Estado) FROM EMP"),
            (RowList{{"E1", "30", "ñandú ñandú ñandú ñandú ñandú", "0"}}));
  EXPECT_EQ(testing::Read(emp.Records()), 1);
  // A second row with the same key is refused with the database's code and text.
  Status dup = emp.Add();
  // The first Add left the key in `rec`, so the second call sent "E1" again.
  EXPECT_NE(dup.code, 0);
  EXPECT_NE(dup.text.find("UNIQUE"), std::string::npos) << dup.text;
}

// In `rec` a date is a day number and 0 means no date; in the database it is a text such as
// 2001-03-31, and 0 goes in as NULL.
TEST(Tables, DatesGoBothWays) {
  DbFixture f;
  Table<EmpRecord> emp(f.db());
  emp.rec.EMPLEADO = "E1";
  emp.rec.F_ANTIGUEDAD = ToDayNumber(2001, 3, 31);
  emp.rec.F_CAMBIO = 0;
  ASSERT_TRUE(emp.Add().ok());
  EXPECT_EQ(f.Rows("SELECT F_ANTIGUEDAD, F_CAMBIO FROM EMP"), (RowList{{"2001-03-31", "NULL"}}));

  // This row is written past the table, to bring in an empty text, which must read as 0 just as a
  // NULL does.
  f.Exec("INSERT INTO EMP (EMPLEADO, F_ANTIGUEDAD, F_CAMBIO) VALUES ('E2', '', '2024-02-29')");
  ASSERT_TRUE(emp.Send("SELECT * FROM EMP ORDER BY EMPLEADO").ok());
  ASSERT_TRUE(testing::Read(emp.Next()));
  EXPECT_EQ(emp.rec.F_ANTIGUEDAD, ToDayNumber(2001, 3, 31));
  EXPECT_EQ(emp.rec.F_CAMBIO, 0);
  ASSERT_TRUE(testing::Read(emp.Next()));
  EXPECT_EQ(emp.rec.EMPLEADO, "E2");
  EXPECT_EQ(emp.rec.F_ANTIGUEDAD, 0);
  EXPECT_EQ(emp.rec.F_CAMBIO, ToDayNumber(2024, 2, 29));
  EXPECT_FALSE(testing::Read(emp.Next()));
  // Asked again after the end, Next must still answer false and not start the statement over.
  EXPECT_FALSE(testing::Read(emp.Next()));
  // A missing date is not a bad one: neither the NULL nor the empty text is noted.
  EXPECT_TRUE(emp.bad_dates().empty());
}

TEST(Tables, BadStoredDateReadsZeroAndIsNoted) {
  DbFixture f;
  // Two ways to be bad: a well-formed text for a day that does not exist, and a number where a
  // date text belongs. Neither stops the reading; the rest of the row still arrives, as SALARIO
  // shows.
  f.Exec(
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', '2001-02-30', 10);"
      "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES ('E1', 37000, 20);");
  Table<HslRecord> hsl(f.db());
  ASSERT_TRUE(hsl.Send("SELECT * FROM HSL ORDER BY SALARIO").ok());
  ASSERT_TRUE(testing::Read(hsl.Next()));
  EXPECT_EQ(hsl.rec.F_AUMENTO, 0);
  EXPECT_EQ(hsl.rec.SALARIO, 10);
  ASSERT_TRUE(testing::Read(hsl.Next()));
  EXPECT_EQ(hsl.rec.F_AUMENTO, 0);
  // Both rows held a bad date, yet the column is noted once, as table and field.
  EXPECT_EQ(hsl.bad_dates(), std::vector<std::string>{"HSL.F_AUMENTO"});
}

TEST(Tables, NullsReadBlankOrZero) {
  DbFixture f;
  f.Exec("INSERT INTO HSL (Empleado) VALUES ('E1')");
  Table<HslRecord> hsl(f.db());
  // Values left in the buffer beforehand, so that the zeros below can come only from reading the
  // row and not from a fresh `rec`.
  hsl.rec.SALARIO = 99;
  hsl.rec.F_AUMENTO = 99;
  ASSERT_TRUE(hsl.Send("SELECT * FROM HSL").ok());
  ASSERT_TRUE(testing::Read(hsl.Next()));
  EXPECT_EQ(hsl.rec.SALARIO, 0);
  EXPECT_EQ(hsl.rec.F_AUMENTO, 0);

  // A NULL text (here from the statement itself) reads as blank; a column the statement does not
  // name leaves its field cleared.
  Table<EmpRecord> emp(f.db());
  emp.rec.ATRIB1 = "stale";
  ASSERT_TRUE(emp.Send("SELECT 'E9  ' AS EMPLEADO, NULL AS apellido").ok());
  ASSERT_TRUE(testing::Read(emp.Next()));
  // Blanks at the end are dropped on reading too, not just by Add.
  EXPECT_EQ(emp.rec.EMPLEADO, "E9");
  EXPECT_EQ(emp.rec.APELLIDO, "");
  EXPECT_EQ(emp.rec.ATRIB1, "");
}

TEST(Tables, FetchByKeyFindsTheRowOfTheKeyFields) {
  DbFixture f;
  f.Exec(
      "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PRD, F_INICIO, F_FIN, CODNOV) VALUES"
      " ('N', 'Q', '2024', '3', '1', '2024-03-01', '2024-03-15', 'A'),"
      " ('N', 'Q', '2024', '3', '2', '2024-03-16', '2024-03-31', 'B');");
  Table<CprRecord> cpr(f.db());
  cpr.rec.TIPO_NOM = "N";
  // The stored value is 'Q'; the blanks after it in the key field must not keep the row from being
  // found.
  cpr.rec.CLASE_NOM = "Q   ";
  cpr.rec.ANO = "2024";
  cpr.rec.MES = "3";
  // The two stored rows agree in the other key fields set here, so PRD alone decides between them.
  cpr.rec.PRD = "2";
  ASSERT_TRUE(testing::Read(cpr.FetchByKey()));
  EXPECT_EQ(cpr.rec.F_INICIO, ToDayNumber(2024, 3, 16));
  EXPECT_EQ(cpr.rec.CODNOV, "B");
  // No row has this key: the answer is false, not an error.
  cpr.rec.PRD = "3";
  EXPECT_FALSE(testing::Read(cpr.FetchByKey()));
}

TEST(Tables, FetchByKeyKeepsTheOpenStatement) {
  DbFixture f;
  f.Exec(
      "INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('001', 'Sueldo', 1),"
      " ('002', 'Horas extra', 1.5), ('003', 'Bono', 2)");
  Table<CptRecord> cpt(f.db());
  ASSERT_TRUE(cpt.Send("SELECT * FROM CPT ORDER BY CONCEPTO").ok());
  ASSERT_TRUE(testing::Read(cpt.Next()));
  EXPECT_EQ(cpt.rec.CONCEPTO, "001");
  // The lookup takes its key from the same buffer Next has just filled, and its row then replaces
  // the one read there. A caller that still needs the first row must copy it before.
  cpt.rec.CONCEPTO = "003";
  ASSERT_TRUE(testing::Read(cpt.FetchByKey()));
  EXPECT_EQ(cpt.rec.DESCRIPCION, "Bono");
  ASSERT_TRUE(testing::Read(cpt.Next()));
  // The open statement goes on from 001 to 002, although the lookup had loaded 003 in between.
  EXPECT_EQ(cpt.rec.CONCEPTO, "002");
  EXPECT_EQ(cpt.rec.FCTBSC, 1.5);
}

// Statements whose columns come in other orders, sent in turn (again with other quoted values),
// each fill the buffer by column name.
TEST(Tables, EachStatementMapsItsOwnColumns) {
  DbFixture f;
  f.Exec(
      "INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES ('001', 'Sueldo', 1),"
      " ('002', 'Horas extra', 1.5)");
  Table<CptRecord> cpt(f.db());
  // The rounds ask for 001, 002 and 001 again, so the last one repeats the texts of the first
  // after other statements have run.
  for (int round = 0; round < 3; ++round) {
    const char* code = round % 2 == 0 ? "'001'" : "'002'";
    ASSERT_TRUE(
        cpt.Send(std::string("SELECT CONCEPTO, DESCRIPCION, FCTBSC FROM CPT WHERE CONCEPTO = ") +
                 code)
            .ok());
    ASSERT_TRUE(testing::Read(cpt.Next()));
    EXPECT_EQ(cpt.rec.DESCRIPCION, round % 2 == 0 ? "Sueldo" : "Horas extra");
    // CONCEPTO moves from first to second place and FCTBSC from third to first. Positions kept
    // from the statement before would put the number into CONCEPTO.
    ASSERT_TRUE(
        cpt.Send(std::string("SELECT FCTBSC, CONCEPTO FROM CPT WHERE CONCEPTO = ") + code).ok());
    ASSERT_TRUE(testing::Read(cpt.Next()));
    EXPECT_EQ(cpt.rec.CONCEPTO, round % 2 == 0 ? "001" : "002");
    EXPECT_EQ(cpt.rec.FCTBSC, round % 2 == 0 ? 1 : 1.5);
    EXPECT_EQ(cpt.rec.DESCRIPCION, "");  // not a column of this statement
  }
}

TEST(Tables, RefusedSendAndCounts) {
  DbFixture f;
  Table<OgrRecord> ogr(f.db());
  Status e = ogr.Send("SELECT * FROM OGR WHERE NOSUCH = 1");
  EXPECT_NE(e.code, 0);
  EXPECT_EQ(e.text, "no such column: NOSUCH");
  // After a refused Send there is no row to read, but the table stays usable: the count and the
  // Adds below work.
  EXPECT_FALSE(testing::Read(ogr.Next()));
  EXPECT_EQ(testing::Read(ogr.Records()), 0);
  ogr.rec.AGRUPACION = "G";
  ogr.rec.EMPLEADO = "E1";
  ASSERT_TRUE(ogr.Add().ok());
  // Unlike EMP, this table takes the same row twice.
  ASSERT_TRUE(ogr.Add().ok());
  // No statement was sent since the refused one, so the count is of the table's rows and not of a
  // result.
  EXPECT_EQ(testing::Read(ogr.Records()), 2);
  ogr.Clear();
  EXPECT_EQ(ogr.rec.AGRUPACION, "");
}

// The case never sets an ID; the database numbers the rows 1 and 2 in the order they are added.
TEST(Tables, NoveltyRowsGetTheirIdFromTheDatabase) {
  DbFixture f;
  Table<NvnRecord> nvn(f.db());
  nvn.rec.EMPLEADO = "E1";
  nvn.rec.VALOR = 1234;
  nvn.rec.FECHA1 = ToDayNumber(2024, 3, 31);
  ASSERT_TRUE(nvn.Add().ok());
  // Only the employee changes. Add leaves `rec` as it was, so VALOR and FECHA1 go into the second
  // row as well.
  nvn.rec.EMPLEADO = "E2";
  ASSERT_TRUE(nvn.Add().ok());
  EXPECT_EQ(f.Rows("SELECT ID, EMPLEADO, VALOR, FECHA1, FECHA2 FROM NVN ORDER BY ID"),
            (RowList{{"1", "E1", "1234", "2024-03-31", "NULL"},
                     {"2", "E2", "1234", "2024-03-31", "NULL"}}));
}

}  // namespace
}  // namespace tavir
