// Paid value in period: the hours and value already paid for the concept's paid group over a
// payment window. Two plain steps around the one read the caller makes between them, the paid
// sums of the group over the window: the window, then the figures with their trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/concept_params.h"
#include "state/run_records.h"
#include "state/trace_lines.h"

namespace tavir {

struct PagoWindow {
  std::string AGRPAGO;            // FRT: the paid group, 4 wide; blank: nothing counts as paid
  std::int32_t DIASPAGO = 0;      // FRT (set only with a paid group, as the fields below)
  std::int32_t FFINPAGO = 0;      // FRT
  std::string FPAGOCPR;           // FRT
  double FchIni = 0, FchFin = 0;  // the window, never before the hire date
  bool paid() const { return !IsBlank(AGRPAGO); }
  TraceLines trace;
};

// The payment window of a concept of calendar type `tipcld` ("Frt:AgrPago", "Frt:DiasPago",
// "Frt:FFinPago", "Frt:FPagoCpr"): DIASPAGO days ending on the salary change `cambio`, or the
// report's range `rpt`; never before the hire date `hire`.
PagoWindow CalcPagoWindow(const ConceptParams& params, std::string_view tipcld, std::int32_t cambio,
                          std::int32_t hire, const RptRecord& rpt, bool debug);

struct Pago {
  double PagoHoras = 0, PagoValor = 0;  // also the report row's HORPGDCPT and VLRPGDCPT
  TraceLines trace;
};

// The paid figures of concept `concepto`: `hours` and `value` summed over the window.
Pago CalcPago(const PagoWindow& window, double hours, double value, std::string_view concepto,
              bool debug);

}  // namespace tavir
