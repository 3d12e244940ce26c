#include "state/concept_params.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "outside/payroll/payroll_rules.h"
#include "support/db_fixture.h"

namespace tavir {
namespace {

using testing::DbFixture;

// The parameters of a concept resolved once per run answer what VARCPTGEN answers, the first
// time a key is asked and every time after, forced parameters included, and a key of another
// text asked at an address used before gets its own answer.
TEST(ResolvedConceptParams, AnswerAsVarcptgenEveryTime) {
  DbFixture f;
  f.Exec(
      "INSERT INTO VCP (CONCEPTO, CLAVE, VALOR) VALUES ('001', 'Frt:TpRtr', 'V'),"
      " ('001', 'FRT:TPRTR', 'X'), ('001', 'Frt:Npag', 'S'), ('002  ', 'Frt:TpRtr', 'T  ');");
  Table<EmpRecord> emp(f.db());
  Table<HslRecord> hsl(f.db());
  Table<TagRecord> tag(f.db());
  PayrollRules rules(f.db(), emp, hsl, tag);
  ASSERT_TRUE(rules.LoadConceptParameters().ok());
  const char* kKeys[] = {"Frt:TpRtr", "FRT:TPRTR", "frt:tprtr", "Frt:Npag", "Frt:Npag ", "Frt:X"};
  for (const char* concepto : {"001", "001 ", "002", "003"}) {
    ResolvedConceptParams params(rules, concepto);
    for (int round = 0; round < 2; ++round) {
      for (const char* key : kKeys) {
        EXPECT_EQ(params.Get(key), rules.VARCPTGEN(concepto, "No", "No", key, 0))
            << concepto << "|" << key << "|" << round;
      }
    }
    // Another text at the address of a key asked before.
    std::string key = "Frt:TpRtr";
    EXPECT_EQ(params.Get(key), rules.VARCPTGEN(concepto, "No", "No", "Frt:TpRtr", 0));
    key.replace(0, key.size(), "Frt:Npag ");
    EXPECT_EQ(params.Get(key), rules.VARCPTGEN(concepto, "No", "No", "Frt:Npag", 0)) << concepto;
  }
  rules.ForceParameter("Frt:Npag", "N");
  ResolvedConceptParams forced(rules, "001");
  EXPECT_EQ(forced.Get("Frt:Npag"), "N");
  EXPECT_EQ(forced.Get("Frt:TpRtr"), "V");
  EXPECT_TRUE(forced.For(rules, "001  "));
  EXPECT_FALSE(forced.For(rules, "002"));
}

}  // namespace
}  // namespace tavir
