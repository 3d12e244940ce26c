// The state of one retroactive run: per-concept parameters (FRT), the concept list and the
// report row (RTR), the run's texts and novelty fields (LOC), the period dates (RPT), the run
// parameters and progress (RUN), the work variables and the accumulation fields of the next
// novelty. Created with its starting values at the run's entry and released at its end; every
// routine of the run reads and writes it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/base/status.h"
#include "outside/base/text.h"
#include "outside/db/records.h"

namespace tavir {

namespace report {
class Report;
}
class ProgressDisplay;
class LinesCsv;
struct RunState;

// Keeps each printed detail line besides the report (the run journal), and each novelty added.
class PrintedLineKeeper {
 public:
  virtual ~PrintedLineKeeper() = default;
  // The line the report prints for the RTR buffer now, of that employee.
  virtual void Keep(const std::string& empleado, const RunState& rs) = 0;
  // A novelty added to NVN.
  virtual void KeepNovelty(const NvnRecord& /*novelty*/) {}
};

// Per-concept parameters. Fixed texts hold exactly their width; bounded texts at most theirs.
struct FrtRecord {
  std::string NPAG = Fixed("", 1), TIPCLD = Fixed("", 1), PROMEDIO = Fixed("", 12),
              AGRPROMEDIO = Fixed("", 4);
  double FACTOR = 0;
  std::int32_t DIASPROMEDIO = 0, FFINPROMEDIO = 0;
  std::string AGRPAGO = Fixed("", 4);
  std::int32_t DIASPAGO = 0, FFINPAGO = 0, FINIRTR = 0, FFINRTR = 0;
  std::string TPRTR = Fixed("", 12), NVADICIONAL = Fixed("", 4);
  double FACTDIASPAG = 0, FACTDIASPER = 0;
  std::uint8_t DEBUG = 0;
  std::string AFECACU = Fixed("", 1), ANOACU = Fixed("", 4), MESACU = Fixed("", 2),
              PERACU = Fixed("", 2), CPTACU = Fixed("", 4);
  double FACTORPGD = 0;
  std::string TABLAANTG;  // text, 5
  double FCTINT = 0;
  std::string TIPO_CTL;  // text, 5
  double DIASANO = 0;
  std::string VEREMR, TPLIMITE, TIPCLDEMR, AGROBASE;  // text, 5
  std::int32_t FCORTEANTES = 0, DIASANTES = 0;
  double DIVANTES = 0;
  std::int32_t FCORTEDESPUES = 0, DIASDESPUES = 0;
  double DIVDESPUES = 0;
  std::string FPAGOCPR, VALFVAC, VERFSALR, VERFECHVA;  // text, 5
};

// One row of the concept list, and the report row of the concept in hand.
struct RtrRecord {
  std::string CONCEPTO = Fixed("", 4);
  std::string DESCRIPCION = Fixed("", 30);
  double FCTBSC = 0;
  double HORANTCPT = 0, HORACTCPT = 0, HORPGDCPT = 0, VLRPGDCPT = 0, VLRTTLCPT = 0, VLRRETCPT = 0,
         SLRANT = 0, SLRACT = 0;
};

struct LocRecord {
  std::string APENMB = Fixed("", 30);
  std::string TITINF = Fixed("", 60);
  std::string FILTER;  // text, 10040
  std::string OPERACION = Fixed("", 1);
  std::string CPTO = Fixed("", 4);
  std::uint8_t TIPOLIQ = 0;
  double HRSRETCPT = 0, SLRHORANT = 0, SLRHORACT = 0;
  std::string TPFIL;  // text, 13
};

struct RptRecord {
  std::int32_t DIAINI = 0, DIAFIN = 0, FCHINI = 0, FCHFNL = 0;
};

struct RunRecord {
  std::uint8_t Debug = 0;
  std::int32_t Fecha = 0;
  std::string IncRet = Fixed("", 1), SinFAum = Fixed("", 1);
  std::int32_t Status = 0, TablesOpen = 0;
  bool Print = true;
  std::int32_t Done = 0, Total = 0;
  std::uint8_t Pct = 0, PctShown = 0;
  std::string Filter2;  // text, 10040
};

// Work variables; the names keep the run's own, with # (integer) and $ (real) dropped.
struct WorkVars {
  std::int32_t NumNov = 0, CntYield = 0, ChgSal = 0, IdxCpt = 0;
  double w_DA = 0, w_DD = 0, Promedio = 0, SlrDiaAnt = 0, SlrDiaAct = 0, PagoHoras = 0;
  std::int32_t w_TAnt = 0;
  double TotalPago = 0, FactDias = 0;
  std::int32_t RetCnsHSL = 0;
  double FchFin = 0, FchIni = 0, divisor = 0, PagoValor = 0, fvac = 0, MinSalVac = 0, FchSalVac = 0,
         FchRegVac = 0, DIASPER = 0, ValorAntes = 0, ValorDespues = 0, ValorObase = 0, FchAntig = 0,
         FchCumpl = 0, FIniAntig = 0, FFinAntig = 0, DiasRetiros = 0;
  std::int32_t wPagVac = 0;
};

// Width limits of the run's bounded texts.
inline constexpr std::size_t kFilterWidth = 10039;
inline constexpr std::size_t kTpfilWidth = 12;

struct RunState {
  FrtRecord FRT;
  std::vector<RtrRecord> RTR_LIST;  // ascending by concept, fetched by position 1..n
  RtrRecord RTR;                    // the buffer
  LocRecord LOC;
  RptRecord RPT;
  RunRecord RUN;
  WorkVars W;
  std::string NvAnoAcu = Fixed("", 4), NvMesAcu = Fixed("", 2), NvPerAcu = Fixed("", 2);
  std::vector<std::string> PreviewImageQueue;  // page image files, in page order

  // Output handles, owned by the entry for the run's lifetime.
  report::Report* report = nullptr;
  ProgressDisplay* progress = nullptr;
  LinesCsv* lines = nullptr;                // the detail-line export, when asked for
  PrintedLineKeeper* kept_lines = nullptr;  // the journal of the printed lines, when kept

  // Where the run is, for the line that follows a stop message: the employee and the concept in
  // hand, blank outside them.
  std::string at_employee, at_concept;
  // Novelties whose add the database refused; a run with any does not complete. The fault of the
  // first refusal says why (a full disk, a lost connection), when the database tells.
  std::int32_t failed_novelties = 0;
  Fault failed_novelty_fault = Fault::kOther;

  // Adds a row to the concept list at its place in ascending concept order (after equal codes).
  void AddConcept(const RtrRecord& row);
};

}  // namespace tavir
