// The choices of the web page's Run screen, read from the database: the payroll types and
// classes that have retroactive parameters (PRT, with the payroll's name from NOM), each with its
// concept mode and grouping, and the periods of its calendar (CPR). The page's answers are checked
// against these lists, so that only a period the database holds can be run.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/db/database.h"

namespace tavir {

struct CatalogPeriod {
  std::string ano, mes, prd;
  std::int32_t f_inicio = 0, f_fin = 0;  // day numbers
};

struct CatalogPayroll {
  std::string tipo, clase, descripcion, nomina;
  std::string agrupacion, agrup_cpt, cpt_ret;
  std::vector<CatalogPeriod> periods;
};

class Catalog {
 public:
  explicit Catalog(std::unique_ptr<Database> db) : db_(std::move(db)) {}
  // Reads the lists afresh. Empty, with a reason in `error`, when they cannot be read.
  std::vector<CatalogPayroll> Payrolls(std::string& error);

 private:
  std::mutex mu_;
  std::unique_ptr<Database> db_;
};

}  // namespace tavir
