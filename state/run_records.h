// The record buffers of the run's own state, with a line of gloss on each field, and the named
// codes of the procedure: FRT (a concept's parameters), RTR (a concept of the list, and the report
// row of the concept in hand), LOC (the run's texts and the novelty's fields), RPT (the period
// dates), RUN (the run parameters and progress) and the work variables. The names keep the
// procedure's own (FRT:TPRTR, w_DA$), with the marks of integers (#) and reals ($) dropped.
// The calculation methods take and give values of these records; the run state holds them.
#pragma once

#include <cstdint>
#include <string>

#include "outside/base/text.h"

namespace tavir {

// LOC:TIPOLIQ, the concept mode: which concepts the run values and under which concept their
// novelties go, from PRT's retroactive concept (Cpt_Ret) and concept grouping (Agrup_CPT).
enum class ConceptMode : std::uint8_t {
  kNone = 0,                    // neither: the run has no concept
  kGroupUnderRetroConcept = 1,  // both: the grouping's concepts, novelties under Cpt_Ret
  kRetroConceptOnly = 2,        // Cpt_Ret alone: that concept, novelties under it
  kGroupUnderOwnConcepts = 3,   // the grouping alone: each novelty under its own concept
};

// RUN:Status, and GLOBALRESPONSE, which the common exit copies it to: how the run ended.
enum class RunStatus : std::uint8_t {
  kNone = 0,       // not set (GLOBALRESPONSE before the run has ended)
  kCompleted = 1,  // every employee processed
  kCancelled = 2,  // a setup check failed, no device was chosen, or the run stopped
};

// LOC:OPERACION, the novelty's operation code (NVN.OPERACION).
inline constexpr char kOperationOrdinary[] = " ";      // the concept's adjustment
inline constexpr char kOperationAdditional[] = "2";    // Frt:NvAdicional S: an additional one
inline constexpr char kOperationAccumulation[] = "5";  // Frt:AfecACU S: the accumulation copy

// FRT: one concept's parameters, each read from its "Frt:" key of VCP when a step needs it and
// kept until the next concept reads it again. Fixed texts hold exactly their width; bounded texts
// at most theirs.
struct FrtRecord {
  std::string NPAG = Fixed("", 1);    // Frt:Npag S: the concept is not paid (no line, no novelty)
  std::string TIPCLD = Fixed("", 1);  // Frt:TipCld: C commercial days (months of 30), J a
                                      // 360-day year for the average, else calendar days
  std::string PROMEDIO = Fixed("", 12);    // Frt:promedio S: the salaries add an average basis
  std::string AGRPROMEDIO = Fixed("", 4);  // Frt:Agrpromedio: the grouping (CAD) averaged
  double FACTOR = 0;  // Frt:Factor / 1000, else CPT.FCTBSC, else 1: the formula's factor F
  std::int32_t DIASPROMEDIO = 0;  // Frt:Diaspromedio: the averaging window's length (365, J 360)
  std::int32_t FFINPROMEDIO = 0;  // Frt:FFinPromedio: its last day (the salary change)
  std::string AGRPAGO = Fixed("", 4);  // Frt:AgrPago: the grouping of what was already paid
  std::int32_t DIASPAGO = 0;           // Frt:DiasPago: the payment window's length (30)
  std::int32_t FFINPAGO = 0;           // Frt:FFinPago: its last day (the salary change)
  std::int32_t FINIRTR = 0;  // Frt:FIniRtr: the retro window's first day (the report's range)
  std::int32_t FFINRTR = 0;  // Frt:FFinRtr: its last day
  std::string TPRTR = Fixed("", 12);       // Frt:TpRtr: the type code of the retroactive value
  std::string NVADICIONAL = Fixed("", 4);  // Frt:NvAdicional S: the novelty's operation is 2
  double FACTDIASPAG = 0;  // Frt:FactDiasPag / 100: the day factor's days paid (type H's hours)
  double FACTDIASPER = 0;  // Frt:FactDiasPer / 100: its days per period (TNM.Dias_Mes)
  std::uint8_t DEBUG = 0;  // Frt:Debug: the concept's trace switch
  std::string AFECACU = Fixed("", 1);  // Frt:AfecACU S: an accumulation novelty as well
  std::string ANOACU = Fixed("", 4), MESACU = Fixed("", 2), PERACU = Fixed("", 2);  // its period
  std::string CPTACU = Fixed("", 4);  // Frt:CptAcu: its concept
  double FACTORPGD = 0;               // Frt:FactorPgd / 100 (1): the paid value's growth (P)
  std::string TABLAANTG;              // FRT:TablaAntg: the seniority table (TAG.TABLA); text, 5
  double FCTINT = 0;      // FRT:FctInt (100): the interest factor of types T and TN, in percent
  std::string TIPO_CTL;   // FRT:Tipo_ctl: the seniority table's control (blank: any); text, 5
  double DIASANO = 0;     // FRT:DiasAno / 100 (365): days per year of seniority
  std::string VEREMR;     // FRT:VerEMR S: earlier employments (EMR) add to seniority; text, 5
  std::string TPLIMITE;   // FRT:Tplimite: given to the seniority lookup, which ignores it
  std::string TIPCLDEMR;  // FRT:TipCldEMR: calendar type of the earlier employments' days
  std::string AGROBASE;   // Frt:AgrOBase: the other base's grouping of type VU; text, 5
  std::int32_t FCORTEANTES = 0;  // Frt:FCorteAntes: VU's window before the change ends here
  std::int32_t DIASANTES = 0;    // Frt:DiasAntes (30): its length
  double DIVANTES = 0;           // Frt:DivAntes (30): the divisor of its sum
  std::int32_t FCORTEDESPUES = 0, DIASDESPUES = 0;  // the same after the change
  double DIVDESPUES = 0;
  std::string FPAGOCPR;   // Frt:FPagoCpr S: the payment window is the report's range; text, 5
  std::string VALFVAC;    // Frt:ValFVac S: a vacation after the change moves the change to it
  std::string VERFSALR;   // Frt:VerFSalR S: a vacation that began before the window is left out
  std::string VERFECHVA;  // Frt:VerFecHVA S: the vacations come from HVA instead of VAC
};

// RTR: one row of the concept list (the concept, its description and basic factor from CPT), and
// in the buffer the report row of the concept in hand.
struct RtrRecord {
  std::string CONCEPTO = Fixed("", 4);
  std::string DESCRIPCION = Fixed("", 30);
  double FCTBSC = 0;     // CPT.FCTBSC, then the factor in force
  double HORANTCPT = 0;  // hours before the change
  double HORACTCPT = 0;  // hours after it
  double HORPGDCPT = 0;  // hours already paid
  double VLRPGDCPT = 0;  // value already paid
  double VLRTTLCPT = 0;  // the total due, rounded to units
  double VLRRETCPT = 0;  // the adjustment: total less paid, by the day factor, rounded
  double SLRANT = 0;     // the hourly salary before the change (daily over Hrs_Dia)
  double SLRACT = 0;     // the hourly salary after it
};

// LOC: the run's texts and the fields of the novelty in hand.
struct LocRecord {
  std::string APENMB = Fixed("", 30);    // the employee's surname and name
  std::string TITINF = Fixed("", 60);    // the report's title
  std::string FILTER;                    // the last statement composed, as shown; text, 10040
  std::string OPERACION = Fixed("", 1);  // the novelty's operation code (kOperation...)
  std::string CPTO = Fixed("", 4);       // the novelty's concept
  ConceptMode TIPOLIQ = ConceptMode::kNone;
  double HRSRETCPT = 0;  // the novelty's hours: hours before and after, to hundredths
  double SLRHORANT = 0;  // the hourly salary before the change: the last row before it
  double SLRHORACT = 0;  // the current hourly salary: the latest row
  std::string TPFIL;     // how employees are chosen: "Empleado" or "Agrupacion"; text, 13
};

// RPT: the period dates.
struct RptRecord {
  std::int32_t DIAINI = 0, DIAFIN = 0;  // the run's own period (CPR of GLO:ANO/MES/PRD)
  std::int32_t FCHINI = 0;              // the report's range: the first day of PRT's first period
  std::int32_t FCHFNL = 0;              // and the last day of its last
};

// RUN: the run parameters (VSV) and the run's progress.
struct RunRecord {
  std::uint8_t Debug = 0;              // Frt:Debug: the run's trace switch
  std::int32_t Fecha = 0;              // Frt:Fecha: the one salary change date that counts (0: any)
  std::string IncRet = Fixed("", 1);   // Frt:IncRet S: retired employees are included
  std::string SinFAum = Fixed("", 1);  // Frt:SinFAum S: every change counts, whatever its date
  RunStatus Status = RunStatus::kNone;
  std::int32_t TablesOpen = 0;         // 1 while the run holds its tables
  bool Print = true;                   // the preview's answer: the report is printed
  std::int32_t Done = 0, Total = 0;    // employees counted so far, of the progress total
  std::uint8_t Pct = 0, PctShown = 0;  // the progress percentage, and the one on screen
  std::string Filter2;                 // the earlier employments' statement, as shown; text, 10040
};

// The work variables.
struct WorkVars {
  std::int32_t NumNov = 0;              // the next novelty's number (NVN.SECUENCIA), from 1
  std::int32_t CntYield = 0;            // steps since the progress display last caught up
  std::int32_t ChgSal = 0;              // 1 when the employee's salary change counts for the run
  std::int32_t IdxCpt = 0;              // the concept in hand, 1 to the list's length
  double w_DA = 0;                      // days of the retro window before the change
  double w_DD = 0;                      // days from the change to the window's end
  double Promedio = 0;                  // the average basis per day
  double SlrDiaAnt = 0;                 // the daily salary before the change (with the average)
  double SlrDiaAct = 0;                 // the daily salary after it
  double PagoHoras = 0;                 // hours paid over the payment window
  std::int32_t w_TAnt = 0;              // whole years of seniority (0: no seniority row)
  double TotalPago = 0;                 // the paid value type BV starts from
  double FactDias = 0;                  // the day factor of the adjustment
  std::int32_t RetCnsHSL = 0;           // 0 when the employee has a salary row, 1 when not
  double FchFin = 0, FchIni = 0;        // the window of the step in hand
  double divisor = 0;                   // the average's divisor
  double PagoValor = 0;                 // value paid over the payment window
  double fvac = 0;                      // 1 when a vacation falls in the retro window
  double MinSalVac = 0;                 // the earliest leave of those vacations
  double FchSalVac = 0;                 // the vacation span: leave
  double FchRegVac = 0;                 // and return (the first working day after it)
  double DIASPER = 0;                   // days per period: Hrs_Per over Hrs_Dia
  double ValorAntes = 0;                // VU: the other base's daily value before the change
  double ValorDespues = 0;              // and after it
  double ValorObase = 0;                // VU: the other base's component of the total
  double FchAntig = 0;                  // the seniority date (hire less earlier employments)
  double FchCumpl = 0;                  // the anniversary date
  double FIniAntig = 0, FFinAntig = 0;  // the window the seniority is looked up for
  double DiasRetiros = 0;               // days of earlier employments
  std::int32_t wPagVac = 0;             // paid vacations, given to the seniority lookup (always 0)
};

// Width limits of the run's bounded texts.
inline constexpr std::size_t kFilterWidth = 10039;
inline constexpr std::size_t kTpfilWidth = 12;

}  // namespace tavir
