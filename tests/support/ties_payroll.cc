/*
 * Builds one SQL script by appending to the base payroll: shared setup first, then a block of rows
 * for each of five employees, then the concept and run parameters. Statement order matters,
 * because the setup clears the salary table that the loop refills. Nothing is executed here; the
 * caller gets the text.
 */
#include "support/ties_payroll.h"

#include <iterator>

#include "support/e2e.h"

namespace tavir::testing {

std::string TiesPayroll() {
  std::string sql = kBasePayroll;
  // Emptying HSL leaves the loop's salary rows as the only ones. Two TAG rows start at 4 and
  // differ in HASTA and PORCENTAJE, so the one read first can matter.
  sql += R"sql(
    DELETE FROM HSL;
    UPDATE PRT SET Cpt_Ret = '', Agrup_CPT = 'GRT';
    INSERT INTO CPT (CONCEPTO, DESCRIPCION, FCTBSC) VALUES
      ('S1', 'Antiguedad', 1), ('S3', 'Vacaciones Obase', 1);
    INSERT INTO CAD (AGRUPACION, CONCEPTO) VALUES ('GRT', 'S1'), ('GRT', 'S3'),
      ('OB', 'X001'), ('OB', 'X002'), ('PRO', 'Y001');
    INSERT INTO TAG (TABLA, TIPO_CTL, DESDE, HASTA, PORCENTAJE) VALUES ('ANT', '', 4, 5, 10),
      ('ANT', '', 4, 6, 15), ('ANT', '', 5, 0, 20);
  )sql";
  for (int k = 1; k <= 5; ++k) {
    const std::string e = "'E" + std::to_string(k) + "'";
    // E1 already comes with the base payroll, so only E2 to E5 are inserted.
    if (k > 1) {
      sql +=
          "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, Estado, "
          "F_ANTIGUEDAD, F_CAMBIO) VALUES (" +
          e + ", 'Apellido" + std::to_string(k) +
          "', 'Nombre', 'Q', '1', '', '2020-01-01', '2024-06-16');";
    }
    sql += "INSERT INTO HSL (Empleado, F_AUMENTO, SALARIO) VALUES (" + e +
           ", '2023-01-01', 3000), (" + e + ", '2023-01-01', 3300), (" + e +
           ", '2024-06-16', 3600), (" + e + ", '2024-06-16', 3900);";
    // The vacation that starts later returns earlier, so sorting by F_Sal or by F_Reg gives
    // opposite orders.
    sql += "INSERT INTO VAC (EMPLEADO, ANO, ESTADO, F_Sal, F_Reg) VALUES (" + e +
           ", '2024', '1', '2024-06-01', '2024-07-01'), (" + e +
           ", '2024', '2', '2024-06-03', '2024-06-20');";
    sql += "INSERT INTO HVA (EMPLEADO, ANO, F_Sal_R, F_Reg_R) VALUES (" + e +
           ", '2024', '2024-06-02', '2024-06-12'), (" + e +
           ", '2024', '2024-06-01', '2024-06-11');";
    sql += "INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) VALUES (" + e +
           ", '2001-03-01', '2001-08-31'), (" + e + ", '2001-03-01', '2001-09-30');";
    sql += "INSERT INTO ACU (EMPLEADO, TIPO_NOM, CLASE_NOM, CONCEPTO, FECHA, VALOR, HORAS) VALUES";
    // Each string continues the column list from CONCEPTO. In doubles, 1e16 + 1.5 - 1e16 gives 2,
    // while 1e16 - 1e16 + 1.5 gives 1.5, so a changed adding order shows. The last row repeats the
    // first exactly, and one HORAS is NULL.
    const char* rows[] = {"'X001', '2024-05-20', 0.1, 0.7",    "'X001', '2024-05-20', 0.2, NULL",
                          "'X002', '2024-05-20', 0.3, 0.1",    "'X001', '2024-06-17', 1e16, 0.2",
                          "'X001', '2024-06-17', 1.5, 0.3",    "'X002', '2024-06-17', -1e16, 0.4",
                          "'X001', '2024-05-17', 1000.01, 1",  "'Y001', '2024-01-10', 0.1, 0.5",
                          "'Y001', '2024-01-10', 0.2, 0.25",   "'Y001', '2024-02-10', 0.3, 0.125",
                          "'Y001', '2024-03-10', 7300.7, 8.1", "'X001', '2024-05-20', 0.1, 0.7"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      sql += std::string(i == 0 ? " (" : ", (") + e + ", 'Q', '1', " + rows[i] + ")";
    }
    // Ends the single INSERT that holds all the rows of this employee.
    sql += ";";
  }
  sql += ConceptParams(
      "S1",
      {{"Frt:TpRtr", "T"}, {"FRT:TablaAntg", "ANT"}, {"FRT:VerEMR", "S"}, {"Frt:Debug", "1"}});
  sql += ConceptParams("S3", {{"Frt:TpRtr", "VU"},
                              {"Frt:AgrOBase", "OB"},
                              {"Frt:promedio", "s"},
                              {"Frt:Agrpromedio", "PRO"},
                              {"Frt:Debug", "1"}});
  sql += RunParams({{"Frt:Debug", "1"}});
  return sql;
}

}  // namespace tavir::testing
