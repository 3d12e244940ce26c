// The entry of the retroactive run ("Generacion Global de Rectroactivo"): creates the run state,
// reads the run parameters, builds and checks the concept list, asks for the output device,
// opens the progress display and the report, processes the employees, finishes the report
// (metafile export, preview, printing, each said on the run's output) and leaves through the
// common exit. All of the run's
// database work is one transaction: committed at the normal end, so an interrupted run leaves no
// novelty behind; a stopped run keeps its trace rows and loses its novelties.
#pragma once

#include "state/context.h"

namespace tavir {

enum class RunOutcome {
  kCompleted = 0,     // GLOBALRESPONSE 1
  kNotStarted = 1,    // the database cannot be written (and the run is not a dry run), or the
                      // payroll type and class have no parameter row
  kCancelled = 2,     // GLOBALRESPONSE 2: a setup check failed, no device, the period is busy or
                      // not in the calendar, or the database stayed locked
  kStopped = 3,       // a refused statement or refused novelties stopped the run: nothing written
  kNotDelivered = 4,  // GLOBALRESPONSE 1, but the report missed an output it was asked for
};

// The caller has positioned the PRT and NOM buffers and set GLO:TIPO_NOM .. GLO:PRD.
RunOutcome TAVIR(App& app);

}  // namespace tavir
