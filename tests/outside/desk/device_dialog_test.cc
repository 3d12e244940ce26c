/*
 * Checks how a device request, or the answers typed in a dialog when the request is empty, become
 * the print setup in DeviceGlobals. O_GETDEV gets the globals to fill, the request, and an input
 * and output stream; null streams mean there is no terminal, and string streams play one in the
 * dialog case. A malformed request comes back as a failed Status with a message. A cancelled
 * dialog is no failure: it returns ok and leaves PROCESO blank, which is how a caller tells it
 * from a choice.
 */
#include "outside/desk/device_dialog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "outside/base/text.h"

namespace tavir {
namespace {

// Builds a request from the parts the cases vary; landscape keeps its default and is set by the
// case that needs it.
DeviceRequest Req(std::string device, int copies = 1, std::string font = "") {
  DeviceRequest r;
  r.device = std::move(device);
  r.copies = copies;
  r.font = std::move(font);
  return r;
}

TEST(DeviceDialog, DeviceWordsFillTheGlobals) {
  // Expected values are written without padding. The checks pad DESTINO to 9 and TMPFILE to 60, so
  // "Pantalla" is compared with one blank after it; PRINTER and GENPRINT are compared as they
  // stand.
  struct Case {
    std::string device;
    std::string destino, printer, tmpfile, genprint;
  };
  // The word before the equals sign picks the destination, in either case of letters, and what
  // follows is a printer or a file, kept with its inner blanks. A disk file also sets GENPRINT; a
  // metafile does not.
  const Case kCases[] = {
      {"preview", "Pantalla", "", "", ""},
      {"printer", "Impresora", "", "", ""},
      {"printer=Oficina 2", "Impresora", "Oficina 2", "", ""},
      {"disk=/tmp/reporte.pdf", "Disco", "", "/tmp/reporte.pdf", "PDF"},
      {"metafile=/tmp/retro", "MetaFile", "", "/tmp/retro", ""},
      {"PREVIEW", "Pantalla", "", "", ""},
      // The Spanish words name the same destinations.
      {"pantalla", "Pantalla", "", "", ""},
      {"impresora", "Impresora", "", "", ""},
      {"impresora=Oficina 2", "Impresora", "Oficina 2", "", ""},
      {"disco=/tmp/reporte.pdf", "Disco", "", "/tmp/reporte.pdf", "PDF"},
      {"metarchivo=/tmp/retro", "MetaFile", "", "/tmp/retro", ""},
      {"Pantalla", "Pantalla", "", "", ""},
  };
  for (const auto& c : kCases) {
    // New globals for each row, so a field left unset cannot pass with the value of the row
    // before.
    DeviceGlobals dvx;
    Status chosen = O_GETDEV(dvx, Req(c.device), nullptr, nullptr);
    ASSERT_TRUE(chosen.ok()) << chosen.text;
    EXPECT_EQ(dvx.DESTINO, Fixed(c.destino, 9)) << c.device;
    // PROCESO keeps its width of 25 and must not be blank, since blank means nothing was chosen.
    EXPECT_EQ(dvx.PROCESO.size(), 25u);
    EXPECT_FALSE(IsBlank(dvx.PROCESO)) << c.device;
    EXPECT_EQ(dvx.PRINTER, c.printer) << c.device;
    EXPECT_EQ(dvx.TMPFILE, Fixed(c.tmpfile, 60)) << c.device;
    EXPECT_EQ(dvx.GENPRINT, c.genprint) << c.device;
    EXPECT_EQ(dvx.NCOPIAS, 1);
    EXPECT_FALSE(dvx.SLCFONT);
  }
}

TEST(DeviceDialog, MalformedRequestsCannotStart) {
  // Besides unknown words, these lack an argument or give one where none is taken, ask for 0 or
  // 1000 copies, or break the name:size form of the font. A file name of blanks counts as missing.
  const DeviceRequest kBad[] = {
      Req("disco"),  // a disk needs its file
      Req("impresora="),
      Req("screen"),
      Req("preview=x"),
      Req("disk"),
      Req("disk="),
      Req("printer="),
      Req("metafile="),
      Req("disk=   "),
      Req("preview", 0),
      Req("preview", 1000),
      Req("preview", 1, "Arial:"),
      Req("preview", 1, "Arial:x"),
      Req("preview", 1, ":10"),
      // Sizes outside 5 to 14 points: a page of unreadable or overflowing lines.
      Req("preview", 1, "DejaVu Sans:200"),
      Req("preview", 1, "DejaVu Sans:4"),
      Req("preview", 1, "DejaVu Sans:15"),
      Req("preview", 1, "DejaVu Sans:0"),
  };
  for (const auto& request : kBad) {
    DeviceGlobals dvx;
    Status chosen = O_GETDEV(dvx, request, nullptr, nullptr);
    EXPECT_FALSE(chosen.ok()) << request.device << " " << request.font;
    EXPECT_FALSE(chosen.text.empty()) << request.device;
  }
}

TEST(DeviceDialog, MessagesNameWhatIsMissing) {
  struct Case {
    DeviceRequest request;
    std::string message;
  };
  // The messages name the Spanish option words even when the request used the English ones:
  // "disk=" is answered with disco=ARCHIVO.
  const Case kCases[] = {
      {Req("disk="), "falta el nombre del archivo en --destino disco=ARCHIVO"},
      {Req("metafile="), "falta el nombre de la base en --destino metarchivo=BASE"},
      {Req("preview", 1, "DejaVu Sans:200"),
       "tamaño de letra fuera de rango en --letra: DejaVu Sans:200 (de 5 a 14 puntos)"},
  };
  for (const auto& c : kCases) {
    DeviceGlobals dvx;
    EXPECT_EQ(O_GETDEV(dvx, c.request, nullptr, nullptr).text, c.message);
  }
}

TEST(DeviceDialog, PathsOfAnyLengthAreHeldWhole) {
  // The print setup's 60-character file name is a storage width: a shorter name is padded to it,
  // a longer one kept whole, since a cut path would write another file.
  const std::string kLong = "/tmp/" + std::string(120, 'd') + " with a space/report.pdf";
  // The lengths are exactly the width, one over it, and 5 + 120 + 24 = 149 characters. None is
  // shorter than 60, so the field must equal the path with no padding.
  for (const std::string& file : {std::string(60, 'f'), std::string(61, 'f'), kLong}) {
    for (const char* word : {"disk=", "metafile="}) {
      DeviceGlobals dvx;
      Status chosen = O_GETDEV(dvx, Req(std::string(word) + file), nullptr, nullptr);
      ASSERT_TRUE(chosen.ok()) << chosen.text;
      EXPECT_EQ(dvx.TMPFILE, file);
    }
  }
  DeviceGlobals dvx;
  // The typeface follows the same rule: its width is 20, and a name of 30 characters is kept
  // whole, without the size after the colon.
  ASSERT_TRUE(O_GETDEV(dvx, Req("preview", 1, std::string(30, 'F') + ":9"), nullptr, nullptr).ok());
  EXPECT_EQ(dvx.TYPEFACE, std::string(30, 'F'));
}

TEST(DeviceDialog, CopiesLandscapeAndFont) {
  DeviceGlobals dvx;
  DeviceRequest request = Req("printer", 3, "DejaVu Sans");
  request.landscape = true;
  ASSERT_TRUE(O_GETDEV(dvx, request, nullptr, nullptr).ok());
  EXPECT_EQ(dvx.NCOPIAS, 3);
  EXPECT_TRUE(dvx.LANDSCAPE);
  EXPECT_TRUE(dvx.SLCFONT);
  EXPECT_EQ(dvx.TYPEFACE, Fixed("DejaVu Sans", 20));
  // A font named without a size gets 8 points.
  EXPECT_EQ(dvx.FONTSIZE, 8);

  // The same globals are filled a second time, so the new typeface and size must replace the
  // earlier ones.
  request.font = "DejaVu Sans Mono:10";
  ASSERT_TRUE(O_GETDEV(dvx, request, nullptr, nullptr).ok());
  EXPECT_EQ(dvx.TYPEFACE, Fixed("DejaVu Sans Mono", 20));
  EXPECT_EQ(dvx.FONTSIZE, 10);
}

// With nobody to ask, an empty request takes the preview instead of counting as cancelled.
TEST(DeviceDialog, NoDeviceAndNoTerminalTakesThePreview) {
  DeviceGlobals dvx;
  ASSERT_TRUE(O_GETDEV(dvx, {}, nullptr, nullptr).ok());
  EXPECT_EQ(dvx.DESTINO, Fixed("Pantalla", 9));
  EXPECT_FALSE(IsBlank(dvx.PROCESO));
}

TEST(DeviceDialog, DialogAnswers) {
  struct Case {
    std::string answers;
    bool chosen;
    std::string destino, tmpfile;
  };
  // The first line answers the menu; choices 3 and 4 read a second line for the file. An empty
  // line, a 0, the end of input or a missing file name cancels.
  const Case kCases[] = {
      {"1\n", true, "Pantalla", ""},
      {"2\n", true, "Impresora", ""},
      {"3\n/tmp/r.pdf\n", true, "Disco", "/tmp/r.pdf"},
      {"4\n/tmp/retro\n", true, "MetaFile", "/tmp/retro"},
      {" 9\n1\n", true, "Pantalla", ""},  // an unknown choice is asked again
      {"3\n" + std::string(61, 'x') + "\n", true, "Disco", std::string(61, 'x')},
      {"\n", false, "", ""},
      {"0\n", false, "", ""},
      {"", false, "", ""},       // end of input
      {"3\n\n", false, "", ""},  // no file name given
  };
  for (const auto& c : kCases) {
    std::istringstream in(c.answers);
    std::ostringstream out;
    DeviceGlobals dvx;
    // The call is ok for the cancelled rows too; only PROCESO, checked next, tells the two
    // outcomes apart.
    ASSERT_TRUE(O_GETDEV(dvx, {}, &in, &out).ok());
    EXPECT_EQ(!IsBlank(dvx.PROCESO), c.chosen) << c.answers;
    // A cancelled dialog says what happens next.
    EXPECT_EQ(out.str().find("la corrida se cancela") != std::string::npos, !c.chosen) << c.answers;
    EXPECT_EQ(dvx.PROCESO.size(), 25u);
    // Cancelling leaves DESTINO blank, even in the last row, where the disk had been picked before
    // the file name was left empty.
    EXPECT_EQ(dvx.DESTINO, Fixed(c.destino, 9)) << c.answers;
    // Trimmed before comparing, because a short name is padded to 60 while the one of 61
    // characters is not.
    EXPECT_EQ(RTrim(dvx.TMPFILE), c.tmpfile) << c.answers;
    EXPECT_NE(out.str().find("1 Pantalla"), std::string::npos);
    EXPECT_NE(out.str().find("4 MetaFile"), std::string::npos);
  }
}

}  // namespace
}  // namespace tavir
