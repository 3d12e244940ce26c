// The output-device choice (O_GETDEV) and the print-setup globals it fills. The choice comes from
// the command line; with none given and a person at a terminal, a short dialog asks for it, and
// without a terminal the preview is taken. Cancelling the dialog leaves PROCESO blank and says so.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "outside/base/status.h"

namespace tavir {

// The DVX print-setup globals of the application.
struct DeviceGlobals {
  std::string PROCESO;   // fixed text, 25: blank when no device was chosen
  std::string DESTINO;   // fixed text, 9: "Pantalla", "Impresora", "Disco", "MetaFile"
  std::string GENPRINT;  // text, 31: the printer of the "Disco" destination
  std::string TMPFILE;   // fixed text, 60 (a longer path whole): "Disco" file, "MetaFile" base
  std::int16_t NCOPIAS = 1;
  bool SLCFONT = false;
  std::string TYPEFACE;  // fixed text, 20 (a longer name whole)
  std::int32_t FONTSIZE = 0, FONTCOLOR = 0, FONTSTYLE = 0;
  bool LANDSCAPE = false;
  std::string SAVPRINTER;  // fixed text, 30
  std::string PRINTER;     // the printer chosen for "Impresora" (blank: the default printer)
};

// What the command line asked for.
struct DeviceRequest {
  // "", "pantalla", "impresora", "impresora=NAME", "disco=FILE", "metarchivo=BASE", or the same
  // in English: "preview", "printer", "printer=NAME", "disk=FILE", "metafile=BASE"
  std::string device;
  int copies = 1;
  bool landscape = false;
  std::string font;   // "FACE" or "FACE:SIZE" (5 to 14 points); empty: the report's own font
  std::string paper;  // a paper of outside/report/paper.h; empty: the report's own 14 x 11 in
};

// Fills `dvx` from the request. With an empty request and `in` non-null (a terminal), asks on
// `out` and reads the answer from `in`. A failure, with its message, when the request itself is
// malformed (the command cannot start).
Status O_GETDEV(DeviceGlobals& dvx, const DeviceRequest& request, std::istream* in,
                std::ostream* out);

}  // namespace tavir
