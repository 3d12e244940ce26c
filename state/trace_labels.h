// The trace's labels: every text the run writes into a trace line before a value, letter for
// letter, blanks included, and what each one means in words. The methods and the employee loop
// write their lines with these; the explanation (run/explain.cc) reads the lines back with the
// same, so the two cannot drift apart. A label's text is the procedure's own, typing slips
// included ("Retrocactivo"); changing one changes the trace of every run.
#pragma once

namespace tavir::trace {

// The run's setup.
inline constexpr char kCptRet[] = "Cpt_Ret ";
// Opens with a blank, unlike kCptRet, so that it stays apart from a value written before it on the
// same line.
inline constexpr char kAgrupCpt[] = " Agrup_CPT ";
inline constexpr char kRptFchIni[] = " Rpt:FchIni ";
inline constexpr char kRptFchFnl[] = " Rpt:FchFnl ";
inline constexpr char kLocTpfil[] = " loc:tpfil ";
inline constexpr char kPrtNomina[] = " PRT:Nomina ";
// The run's own payroll period, not the retroactive range of kRptFchIni and kRptFchFnl: a July
// period can settle a range that begins in January.
inline constexpr char kRptDiaIni[] = " Rpt:DiaIni ";
inline constexpr char kRptDiaFin[] = " Rpt:DiaFin ";
// Differs from kRtrConcepto only in the capitals of its prefix. Both have their own row in kWords,
// so a comparison that respects case tells them apart.
inline constexpr char kRtrConceptoList[] = " RTR:Concepto ";
inline constexpr char kRtrDescripcion[] = " Rtr:Descripcion ";
inline constexpr char kRtrFctBsc[] = " rtr:FctBsc ";
inline constexpr char kLocTipoLiq[] = " loc:tipoLiq ";
// The statement behind this label may reach kFilterWidth characters, while a trace line is cut to
// the trace log's width, so its end can be missing from the trace.
inline constexpr char kLocFilter[] = " loc:filter ";

// The employee and its salaries.
inline constexpr char kEmpleadoLower[] = " empleado ";
inline constexpr char kChgSal[] = " ChgSal# ";
inline constexpr char kEmpleadoAfterBuscarSlr[] = " empleado Despues de BuscarSlr ";
// The hourly salary of the last salary row before the change. kRtrSlrAnt has the same words in
// kWords but names another field, derived from the daily salary.
inline constexpr char kLocSlrHorAnt[] = " loc:SlrHorAnt ";
inline constexpr char kLocSlrHorAct[] = " loc:SlrHorAct ";
// The prefix says loc:, but RunState keeps this switch, like the date of kLocFecha, in RUN. Look
// there when following the value.
inline constexpr char kLocSinFAum[] = " loc:SinFAum ";
inline constexpr char kLocFecha[] = " loc:fecha ";
// One of three spellings of the same word, with kEmpleadoLower and kEmpleado. Only kEmpleado has a
// row in kWords, so merging them would change which lines are put in words.
inline constexpr char kEmpleadoUpper[] = " EMPLEADO ";
inline constexpr char kRecordsRtr[] = " RECORDS(RTR) ";
inline constexpr char kFechaCambioUpper[] = " FECHA CAMBIO ";

// A concept's start.
inline constexpr char kRtrConcepto[] = " Rtr:Concepto ";
inline constexpr char kFrtDebug[] = " Frt:Debug ";
inline constexpr char kIniciaConcepto[] = " Inicia Concepto ";
inline constexpr char kEmpleado[] = " Empleado ";
inline constexpr char kConceptoNoLiquidado[] = " Concepto no Liquidado ";
// A connective rather than the name of a value; it has no row in kWords and so stays as written.
inline constexpr char kPor[] = " por ";
inline constexpr char kFrtNpag[] = " Frt:Npag ";

// Daily salaries.
inline constexpr char kSlrDiaAnt[] = " SlrDiaAnt$ ";
inline constexpr char kSlrDiaAct[] = " SlrDiaAct$ ";
// Hourly, from the daily salary over the hours per day: 80 a day at 8 hours gives 10. The daily
// figure may include the average basis, so this need not equal the figure of kLocSlrHorAnt.
inline constexpr char kRtrSlrAnt[] = " rtr:SlrAnt ";
inline constexpr char kRtrSlrAct[] = " rtr:SlrAct ";

// Windows and day counts.
inline constexpr char kFechaInicial[] = " Fecha Inicial ";
inline constexpr char kFechaFinal[] = " Fecha Final ";
inline constexpr char kFechaCambio[] = " Fecha Cambio ";
// Days of the retroactive window before the change, the same idea as kWDA. kFrtDiasAntes looks
// alike but is the length of type VU's own window.
inline constexpr char kDiasAntes[] = " Dias Antes ";
inline constexpr char kDiasDespues[] = " Dias Despues ";
// This whole text also begins kFrtTpRtrNotListed, so a search must try the longer label first;
// kWords lists them in that order.
inline constexpr char kFrtTpRtr[] = " Frt:TpRtr ";
inline constexpr char kFrtVerFecHVA[] = " Frt:VerFecHVA ";

// The average basis.
inline constexpr char kDiasPromedio[] = " Dias Promedio ";
// Explained in kWords as the hire date, not as a length of service; the whole years come under
// kWTAnt.
inline constexpr char kAntiguedad[] = " Antiguedad ";
inline constexpr char kDivisor[] = " divisor ";
// The sum before it is divided. A sum of 36500 with a divisor of 365 then appears as 100 under
// kPromedioDividido.
inline constexpr char kPromedio[] = " Promedio ";
// Begins with the whole of kPromedio, so its row in kWords stands before the shorter one. With the
// rows swapped, a search that takes the first match would read a daily average as the sum.
inline constexpr char kPromedioDividido[] = " Promedio Dividido ";

// The paid value.
inline constexpr char kFIni[] = " f_ini$ ";
inline constexpr char kFrtFPagoCpr[] = " Frt:FPagoCpr ";
inline constexpr char kEmpFAntiguedad[] = " emp:f_antiguedad ";
// Value paid over the payment window, the work variable PagoValor; kRtrVlrPgdCpt names the report
// row's field. Both are worded "valor pagado".
inline constexpr char kPagoValor[] = " Pago Valor ";
inline constexpr char kPagoEnHoras[] = " Pago en Horas ";
inline constexpr char kFrtAgrPago[] = " Frt:AgrPago ";
inline constexpr char kRtrVlrPgdCpt[] = " Rtr:VlrPgdCpt ";
inline constexpr char kRtrHorPgdCpt[] = " rtr:HorPgdCpt ";

// Vacations.
inline constexpr char kFiltradoHva[] = " FILTRADO HVA ";
// Names the table the vacations were read from: VAC here, HVA under kFiltradoHva when
// Frt:VerFecHVA is S.
inline constexpr char kFiltradoVac[] = " FILTRADO VAC ";
inline constexpr char kHvaFRegR[] = " HVA:F_Reg_R ";
inline constexpr char kHvaFSalR[] = " HVA:F_Sal_R ";
inline constexpr char kFrtFIniRtr[] = " Frt:FIniRtr ";
inline constexpr char kFrtFFinRtr[] = " Frt:FFinRtr ";
inline constexpr char kFrtVerFSalR[] = " Frt:VerFSalR ";
// A flag held in a real: 1 when a vacation falls in the retroactive window.
inline constexpr char kFvac[] = " fvac$ ";
inline constexpr char kFchSalVac[] = " FchSalVac$ ";
inline constexpr char kFchRegVac[] = " FchRegVac$ ";
inline constexpr char kFrtValFVac[] = " Frt:ValFVac ";

// Seniority and earlier employments.
inline constexpr char kBuscarAntiguedadDel[] = " Buscar Antiguedad del ";
// Closes a span opened by a label ending in "del", such as kBuscarAntiguedadDel: the first date
// follows that label and the second follows this one.
inline constexpr char kAl[] = " al ";
inline constexpr char kDiasAno[] = " Dias Ano ";
inline constexpr char kTablaAntiguedad[] = " Tabla Antiguedad ";
inline constexpr char kAntiguedadVigente[] = " Antiguedad Vigente ";
// These days move the seniority date back from the hire date: 10 days of earlier employment make
// it 10 days earlier.
inline constexpr char kDiasMultiplesRetiros[] = " Dias Trabajados por Multiples Retiros ";
inline constexpr char kFrtVerEmr[] = " FRT:VerEMR ";
inline constexpr char kDiasDeAntiguedadDel[] = " Dias de Antiguedad del ";
inline constexpr char kCumplimiento[] = " Cumplimiento ";
inline constexpr char kTablaAnt[] = " Tabla ant: ";
inline constexpr char kTipoCtl[] = " Tipo_ctl: ";
inline constexpr char kFFinal[] = " F_FINAL: ";
// Not kFIni: the capital F and the colon are all that separate the start of the seniority window
// from the start of the payment window.
inline constexpr char kFIniAntig[] = " F_ini$: ";
inline constexpr char kFFinAntig[] = " F_Fin$: ";
inline constexpr char kTplimite[] = " Tplimite: ";
// The figure behind it is always 0, as the work variable wPagVac is given to the seniority lookup
// without being filled.
inline constexpr char kWPagVac[] = " wPagVac# ";
inline constexpr char kFrtDiasAno[] = " FRT:diasAno: ";
// Whole years of seniority; 0 can also mean that no seniority row was found.
inline constexpr char kWTAnt[] = " w_TAnt# ";

// The other base of type VU.
inline constexpr char kFrtDiasAntes[] = " Frt:DiasAntes ";
inline constexpr char kFrtFCorteAntes[] = " Frt:FCorteAntes ";
inline constexpr char kFrtDivAntes[] = " Frt:DivAntes ";
// Has no closing blank, so text appended straight after it runs on. Adding one would alter the
// trace.
inline constexpr char kParaAntes[] = " Para Antes";
inline constexpr char kValorAntesSum[] = " Valorantes$ ";
// Begins with all of kValorAntesSum: a search for the sum's label finds this one too, unless the
// longer text is tried first.
inline constexpr char kValorAntesDaily[] = " Valorantes$ en dias";
inline constexpr char kFrtDiasDespues[] = " Frt:DiasDespues ";
inline constexpr char kFrtFCorteDespues[] = " Frt:FCorteDespues ";
inline constexpr char kFrtDivDespues[] = " Frt:DivDespues ";
inline constexpr char kParaDespues[] = " Para Despues";
inline constexpr char kValorDespuesDaily[] = " ValorDespues$ en dias";
// Days per period, from hours per period over hours per day: 240 over 8 gives 30.
inline constexpr char kDiasPer[] = " DIASPER$ ";
inline constexpr char kValorObase[] = " ValorObase$ ";
inline constexpr char kValorDespues[] = " ValorDespues$ ";
// Only the capital A separates it from kValorAntesSum, and only this spelling has a row in kWords,
// so matching must respect case.
inline constexpr char kValorAntes[] = " ValorAntes$ ";
inline constexpr char kRtrVlrTtlCpt[] = " Rtr:VlrTtlCpt ";

// The value by type code.
inline constexpr char kValorTotal[] = " Valor Total ";
inline constexpr char kWDA[] = " w_DA$ ";
inline constexpr char kRtrHorAntCpt[] = " Rtr:HorAntCpt ";
// With kWDA it gives the two day counts of formulas such as (DA x Ant + DD x Act) x F: 15 days at
// 100 and 15 at 130, with factor 1, come to 3450.
inline constexpr char kWDD[] = " w_DD$ ";
inline constexpr char kRtrHorActCpt[] = " rtr:HorActCpt ";
inline constexpr char kValorPagado[] = " Valor Pagado ";
inline constexpr char kHorasPagadas[] = " Horas pagadas ";
inline constexpr char kFrtFactor[] = " Frt:Factor ";
inline constexpr char kValorActual[] = " VALOR ACTUAL ";
inline constexpr char kSalarioDiaActual[] = " SALARIO DIA ACTUAL ";
// Differs from kValorPagado in case alone; kWords gives both the same words but needs a row for
// each spelling.
inline constexpr char kValorPagadoUpper[] = " VALOR PAGADO ";
// Ends in two blanks, where its neighbours end in one. Both belong to the label, and trimming one
// would stop it matching lines already written.
inline constexpr char kSalarioDiaAnter[] = " SALARIO DIA ANTER  ";
inline constexpr char kValorPagadoActual[] = " Valor pagado actual ";
inline constexpr char kTotalPago[] = " total pago ";
inline constexpr char kHorasTotalPagadas[] = " horas total pagadas ";
inline constexpr char kTnmHrsDia[] = " TNM:Hrs_Dia ";
inline constexpr char kSlrActDia[] = " Slr_Act_Dia ";
// Extends kFrtTpRtr, and its row in kWords comes first for that reason; otherwise an unlisted type
// code could be read as an ordinary one.
inline constexpr char kFrtTpRtrNotListed[] = " Frt:TpRtr - No esta en la lista ";
// The adjustment, not the total: with 3450 due, 3000 already paid and a day factor of 1, it is
// 450.
inline constexpr char kValorRetroactivo[] = " Valor Retrocactivo ";

// A label and what it means, for the explanation.
struct LabelWords {
  // Points at one of the constants above and owns nothing. Where one label begins another, the
  // longer needs the earlier row if the first match is to be the right one.
  const char* label;
  // Not unique: kDiasAntes and kWDA share theirs, so the words cannot lead back to a label.
  const char* words;
};

// The labels an explanation says in words; a line's other texts stay as they are.
inline constexpr LabelWords kWords[] = {
    {kSlrDiaAnt, "salario diario anterior"},
    {kSlrDiaAct, "salario diario actual"},
    {kRtrSlrAnt, "salario hora anterior"},
    {kRtrSlrAct, "salario hora actual"},
    {kLocSlrHorAnt, "salario hora anterior"},
    {kLocSlrHorAct, "salario hora actual"},
    {kLocSinFAum, "sin fecha de aumento"},
    {kLocFecha, "fecha de último salario (Frt:Fecha)"},
    {kChgSal, "cambio de salario"},
    {kWDA, "días antes del cambio"},
    {kWDD, "días después del cambio"},
    {kDiasAntes, "días antes del cambio"},
    {kDiasDespues, "días después del cambio"},
    {kFechaInicial, "desde"},
    {kFechaFinal, "hasta"},
    {kFechaCambio, "fecha de cambio"},
    {kFechaCambioUpper, "fecha de cambio"},
    {kFrtTpRtrNotListed, "tipo no listado"},
    {kFrtTpRtr, "tipo de cálculo"},
    {kFrtFactor, "factor"},
    {kFrtVerFecHVA, "ver vacaciones históricas"},
    {kFrtFPagoCpr, "pago por calendario de la retroactividad"},
    {kFrtAgrPago, "agrupación de lo pagado"},
    {kFrtValFVac, "validar fecha de vacaciones"},
    {kFrtVerFSalR, "ver fecha de salida"},
    {kFrtFIniRtr, "inicio de la retroactividad"},
    {kFrtFFinRtr, "fin de la retroactividad"},
    {kFrtNpag, "no pagar"},
    {kFrtDebug, "traza"},
    {kRptFchIni, "retroactividad desde"},
    {kRptFchFnl, "retroactividad hasta"},
    {kRptDiaIni, "período de pago desde"},
    {kRptDiaFin, "período de pago hasta"},
    {kEmpFAntiguedad, "fecha de ingreso"},
    {kFIni, "inicio del pago"},
    {kPagoValor, "valor pagado"},
    {kPagoEnHoras, "horas pagadas"},
    {kRtrVlrPgdCpt, "valor pagado"},
    {kRtrHorPgdCpt, "horas pagadas"},
    {kRtrConcepto, "concepto"},
    {kRtrConceptoList, "concepto"},
    {kRtrDescripcion, "descripcion"},
    {kRtrFctBsc, "factor básico"},
    {kRtrHorAntCpt, "horas antes"},
    {kRtrHorActCpt, "horas después"},
    {kRtrVlrTtlCpt, "total debido"},
    {kValorTotal, "total debido"},
    {kValorPagado, "valor pagado"},
    {kValorRetroactivo, "reajuste"},
    {kHorasPagadas, "horas pagadas"},
    {kValorActual, "total debido"},
    {kSalarioDiaActual, "salario diario actual"},
    {kValorPagadoUpper, "valor pagado"},
    {kSalarioDiaAnter, "salario diario anterior"},
    {kValorPagadoActual, "valor pagado por día y días después"},
    {kTotalPago, "pagado en la ventana"},
    {kHorasTotalPagadas, "horas pagadas"},
    {kTnmHrsDia, "horas por día"},
    {kSlrActDia, "salario diario actual"},
    {kDiasPromedio, "días del promedio"},
    {kAntiguedad, "fecha de ingreso"},
    {kDivisor, "divisor"},
    {kPromedioDividido, "promedio por día"},
    {kPromedio, "suma del promedio"},
    {kFvac, "vacaciones en la ventana"},
    {kFchSalVac, "salida a vacaciones"},
    {kFchRegVac, "último día de vacaciones"},
    {kHvaFRegR, "regreso"},
    {kHvaFSalR, "salida"},
    {kFiltradoHva, "consulta de vacaciones históricas"},
    {kFiltradoVac, "consulta de vacaciones"},
    {kBuscarAntiguedadDel, "antigüedad del"},
    {kDiasDeAntiguedadDel, "antigüedad contada del"},
    {kAl, "al"},
    {kDiasAno, "días por año"},
    {kTablaAntiguedad, "tabla de antigüedad"},
    {kAntiguedadVigente, "ingreso vigente"},
    {kDiasMultiplesRetiros, "días de empleos anteriores"},
    {kFrtVerEmr, "ver empleos anteriores"},
    {kCumplimiento, "aniversario"},
    {kTablaAnt, "tabla"},
    {kTipoCtl, "control"},
    {kWTAnt, "años de antigüedad"},
    {kValorObase, "componente de otra base"},
    {kValorDespues, "valor diario después"},
    {kValorAntes, "valor diario antes"},
    {kDiasPer, "días del período"},
    {kIniciaConcepto, "inicia el concepto"},
    {kEmpleado, "empleado"},
};

}  // namespace tavir::trace
