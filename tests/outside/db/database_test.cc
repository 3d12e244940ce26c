#include "outside/db/database.h"

#include <gtest/gtest.h>

#include <string>

namespace tavir {
namespace {

TEST(Database, RedactDatabaseSpecRemovesPasswords) {
  struct Case {
    std::string target;
    std::string shown;
  };
  const Case kCases[] = {
      {"postgresql://clerk:s3cret@db.local:5432/payroll",
       "postgresql://clerk@db.local:5432/payroll"},
      {"postgres://clerk:p@ss/w@rd@host/payroll", "postgres://clerk@host/payroll"},
      {"postgresql://clerk@host/payroll", "postgresql://clerk@host/payroll"},
      {"postgresql://host/payroll?user=clerk&password=s3cret&sslmode=require",
       "postgresql://host/payroll?user=clerk&sslmode=require"},
      {"postgresql:///payroll?password=x", "postgresql:///payroll"},
      {"postgresql://u:pw@/payroll?host=/tmp&password=pw", "postgresql://u@/payroll?host=/tmp"},
      {"/var/lib/payroll/nomina.db", "/var/lib/payroll/nomina.db"},
      {"sqlite:nomina.db", "sqlite:nomina.db"},
  };
  for (const Case& c : kCases) EXPECT_EQ(RedactDatabaseSpec(c.target), c.shown) << c.target;
}

TEST(Database, FailedConnectionNeverShowsThePassword) {
  // Nothing listens on this socket folder, so the connection fails at once.
  Status error;
  auto db = OpenDatabase("postgresql://clerk:Hunter2Secret@/payroll?host=/nonexistent-tavir-socket",
                         false, error);
  EXPECT_EQ(db, nullptr);
  EXPECT_FALSE(error.text.empty());
  EXPECT_EQ(error.text.find("Hunter2Secret"), std::string::npos) << error.text;
}

}  // namespace
}  // namespace tavir
