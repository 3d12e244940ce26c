// `tavir run`: opens the database, positions the payroll-type parameter row and the payroll row,
// sets the period globals and runs the retroactive run; answers the exit status.
#pragma once

#include <ostream>
#include <string>

#include "cli/subcommands.h"
#include "run/run_period.h"
#include "state/context.h"

namespace tavir {

struct RunRequest {
  std::string db;
  std::string tipo, clase, ano, mes, prd;
  std::string empresa, usuario;
  RunOptions options;
  std::string style = "reporte";  // the number style of the closing summary
  // A disk file named in the device is written without the print question (--no-imprimir: not).
  bool write_disk_file = true;
};

// The request's period, company and user, as the run positions them.
PeriodRequest PeriodOf(const RunRequest& request);

// Exit status: 0 completed, 2 cancelled, 3 stopped, 1 could not start, 4 completed with the
// novelties posted but the report not delivered to an output it was asked for; Ctrl-C and
// SIGTERM end a run with 130 and 143 before its commit, with 4 after it.
int RunCommand(const RunRequest& request, std::ostream& out, std::ostream& err);

// Positions the PRT and NOM buffers for the request's type and class and sets GLO:TIPO_NOM ..
// GLO:USUARIO, as a run needs them. 0 when positioned; otherwise (said on `err`) the exit
// status: 1 when there is no PRT row, 3 when its read was refused.
int PositionPeriod(App& app, const RunRequest& request, std::ostream& err);

CommandAction AddRunCommand(CLI::App& command);

// Whether the device names a disk file ("disco=ARCHIVO"): false for any other, or a malformed one.
bool NamesDiskFile(const DeviceRequest& device);

// The period's options --tipo, --clase, --año (--ano), --mes and --prd into `run`; required for
// a run, optional where a run number may stand for them.
void AddPeriodOptions(CLI::App& command, RunRequest& run, bool required);

// The output's options --destino, --copias, --imprimir, --no-imprimir and --carpeta-vista (and
// their older names) into `options` and the two print flags.
void AddDeviceOptions(CLI::App& command, RunOptions& options, bool* print, bool* no_print);

}  // namespace tavir
