#include "outside/desk/device_dialog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "outside/base/text.h"

namespace tavir {
namespace {

DeviceRequest Req(std::string device, int copies = 1, std::string font = "") {
  DeviceRequest r;
  r.device = std::move(device);
  r.copies = copies;
  r.font = std::move(font);
  return r;
}

TEST(DeviceDialog, DeviceWordsFillTheGlobals) {
  struct Case {
    std::string device;
    std::string destino, printer, tmpfile, genprint;
  };
  const Case kCases[] = {
      {"preview", "Pantalla", "", "", ""},
      {"printer", "Impresora", "", "", ""},
      {"printer=Oficina 2", "Impresora", "Oficina 2", "", ""},
      {"disk=/tmp/reporte.pdf", "Disco", "", "/tmp/reporte.pdf", "PDF"},
      {"metafile=/tmp/retro", "MetaFile", "", "/tmp/retro", ""},
      {"PREVIEW", "Pantalla", "", "", ""},
  };
  for (const auto& c : kCases) {
    DeviceGlobals dvx;
    std::string error;
    ASSERT_TRUE(O_GETDEV(dvx, Req(c.device), nullptr, nullptr, error)) << error;
    EXPECT_EQ(dvx.DESTINO, Fixed(c.destino, 9)) << c.device;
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
  const DeviceRequest kBad[] = {
      Req("disco"),  // the Spanish word is a destination, not a device of the command line
      Req("screen"),
      Req("preview=x"),
      Req("disk"),
      Req("disk="),
      Req("printer="),
      Req("metafile="),
      Req("disk=" + std::string(61, 'a')),
      Req("metafile=" + std::string(61, 'a')),
      Req("preview", 0),
      Req("preview", 1, "Arial:"),
      Req("preview", 1, "Arial:x"),
      Req("preview", 1, ":10"),
  };
  for (const auto& request : kBad) {
    DeviceGlobals dvx;
    std::string error;
    EXPECT_FALSE(O_GETDEV(dvx, request, nullptr, nullptr, error)) << request.device;
    EXPECT_FALSE(error.empty()) << request.device;
  }
}

TEST(DeviceDialog, FileOfSixtyCharactersFits) {
  DeviceGlobals dvx;
  std::string error;
  std::string file(60, 'f');
  ASSERT_TRUE(O_GETDEV(dvx, Req("disk=" + file), nullptr, nullptr, error)) << error;
  EXPECT_EQ(dvx.TMPFILE, file);
}

TEST(DeviceDialog, CopiesLandscapeAndFont) {
  DeviceGlobals dvx;
  std::string error;
  DeviceRequest request = Req("printer", 3, "DejaVu Sans");
  request.landscape = true;
  ASSERT_TRUE(O_GETDEV(dvx, request, nullptr, nullptr, error)) << error;
  EXPECT_EQ(dvx.NCOPIAS, 3);
  EXPECT_TRUE(dvx.LANDSCAPE);
  EXPECT_TRUE(dvx.SLCFONT);
  EXPECT_EQ(dvx.TYPEFACE, Fixed("DejaVu Sans", 20));
  EXPECT_EQ(dvx.FONTSIZE, 8);

  request.font = "DejaVu Sans Mono:10";
  ASSERT_TRUE(O_GETDEV(dvx, request, nullptr, nullptr, error)) << error;
  EXPECT_EQ(dvx.TYPEFACE, Fixed("DejaVu Sans Mono", 20));
  EXPECT_EQ(dvx.FONTSIZE, 10);
}

TEST(DeviceDialog, NoDeviceAndNoTerminalTakesThePreview) {
  DeviceGlobals dvx;
  std::string error;
  ASSERT_TRUE(O_GETDEV(dvx, {}, nullptr, nullptr, error)) << error;
  EXPECT_EQ(dvx.DESTINO, Fixed("Pantalla", 9));
  EXPECT_FALSE(IsBlank(dvx.PROCESO));
}

TEST(DeviceDialog, DialogAnswers) {
  struct Case {
    std::string answers;
    bool chosen;
    std::string destino, tmpfile;
  };
  const Case kCases[] = {
      {"1\n", true, "Pantalla", ""},
      {"2\n", true, "Impresora", ""},
      {"3\n/tmp/r.pdf\n", true, "Disco", "/tmp/r.pdf"},
      {"4\n/tmp/retro\n", true, "MetaFile", "/tmp/retro"},
      {" 9\n1\n", true, "Pantalla", ""},  // an unknown choice is asked again
      {"3\n" + std::string(61, 'x') + "\n/tmp/a.pdf\n", true, "Disco", "/tmp/a.pdf"},
      {"\n", false, "", ""},
      {"0\n", false, "", ""},
      {"", false, "", ""},       // end of input
      {"3\n\n", false, "", ""},  // no file name given
  };
  for (const auto& c : kCases) {
    std::istringstream in(c.answers);
    std::ostringstream out;
    DeviceGlobals dvx;
    std::string error;
    ASSERT_TRUE(O_GETDEV(dvx, {}, &in, &out, error)) << error;
    EXPECT_EQ(!IsBlank(dvx.PROCESO), c.chosen) << c.answers;
    EXPECT_EQ(dvx.PROCESO.size(), 25u);
    EXPECT_EQ(dvx.DESTINO, Fixed(c.destino, 9)) << c.answers;
    EXPECT_EQ(dvx.TMPFILE, Fixed(c.tmpfile, 60)) << c.answers;
    EXPECT_NE(out.str().find("1 Pantalla"), std::string::npos);
    EXPECT_NE(out.str().find("4 MetaFile"), std::string::npos);
  }
}

}  // namespace
}  // namespace tavir
