// The spooler's common complaints said in Spanish with what to do, its words kept after them;
// and the check of a printer before a run, against the private CUPS server.
#include "outside/desk/spooler_messages.h"

#include <gtest/gtest.h>

#include "support/servers.h"

namespace tavir {
namespace {

using testing::PrintServer;
using testing::ScopedEnv;

TEST(SpoolerMessages, CommonComplaintsAreExplained) {
  struct Case {
    std::string said, printer, explained;
  };
  // The printer's name is passed apart from the complaint and put into the advice, so Oficina
  // comes back inside "cupsaccept Oficina". The last case matches no known complaint and comes
  // back as it was, with no advice and no parentheses.
  const Case kCases[] = {
      {"lp: Error - No default destination.", "",
       "no hay impresora predeterminada: nombre una con --destino impresora=NOMBRE (lpstat -e "
       "lista las impresoras) o pida que se fije una (lpoptions -d NOMBRE) (lp: Error - No "
       "default destination.)"},
      {"lp: Error - The printer or class does not exist.", "Oficina",
       "no hay una impresora Oficina en el servidor de impresión: revise el nombre (lpstat -e "
       "lista las impresoras) (lp: Error - The printer or class does not exist.)"},
      {"lp: Destination \"Oficina\" is not accepting jobs.", "Oficina",
       "la impresora Oficina no acepta trabajos: pida que la habiliten (cupsaccept Oficina) (lp: "
       "Destination \"Oficina\" is not accepting jobs.)"},
      {"lp: something else", "Oficina", "lp: something else"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SpoolerSaid(c.said, c.printer), c.explained);
}

TEST(SpoolerMessages, APrinterIsCheckedOnTheServer) {
  TAVIR_NEED_SERVER(PrintServer::Available(), "the CUPS test server");
  // CUPS clients take their server from CUPS_SERVER, so this has to be in place before the first
  // CheckPrinter.
  ScopedEnv server("CUPS_SERVER", PrintServer::Address());
  PrintServer::Printer printer;
  EXPECT_TRUE(CheckPrinter(printer.name()).ok());
  EXPECT_TRUE(CheckPrinter("").ok()) << "the server has a default printer";
  Status unknown = CheckPrinter("NoSuchPrinter");
  EXPECT_FALSE(unknown.ok());
  // With 0 as its position rfind can match only at the start, so a result of 0 means the message
  // begins with this text.
  EXPECT_EQ(unknown.text.rfind("no hay una impresora NoSuchPrinter en el servidor de impresión", 0),
            0u)
      << unknown.text;
  EXPECT_NE(unknown.text.find("; las impresoras son "), std::string::npos) << unknown.text;
  EXPECT_NE(unknown.text.find(printer.name()), std::string::npos) << unknown.text;
  // The name checked next is the one accepted above, so only the change of server can make it
  // fail. Locals are destroyed in reverse order, so this override goes away before the printer and
  // the first one.
  ScopedEnv stopped("CUPS_SERVER", "127.0.0.1:1");
  Status down = CheckPrinter(printer.name());
  EXPECT_FALSE(down.ok());
  EXPECT_EQ(down.text.rfind("el servidor de impresión no responde", 0), 0u) << down.text;
}

}  // namespace
}  // namespace tavir
