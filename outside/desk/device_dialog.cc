#include "outside/desk/device_dialog.h"

#include <cctype>
#include <charconv>
#include <iostream>

#include "outside/base/text.h"

namespace tavir {

namespace {

constexpr std::size_t kProcesoWidth = 25;
constexpr std::size_t kDestinoWidth = 9;
constexpr std::size_t kTmpFileWidth = 60;
constexpr std::size_t kGenPrintChars = 30;  // text, 31: at most 30 characters
constexpr std::size_t kTypefaceWidth = 20;
constexpr std::size_t kSavPrinterWidth = 30;
constexpr int kDefaultFontSize = 8;
// The printer that turns the report into a PDF file: the "Disco" destination prints to it.
constexpr const char* kPdfPrinter = "PDF";
// Any non-blank word tells the run that a device was chosen.
constexpr const char* kProceso = "Retroactivo";

enum class Destination { kPreview, kPrinter, kDisk, kMetaFile };

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Checks a file name for TMPFILE (fixed text, 60): it must fit whole, since a cut name would
// send the report to another file.
bool CheckFileName(const std::string& file, std::string_view what, std::string& error) {
  if (file.empty()) {
    error = std::string("falta el nombre de ") + std::string(what);
    return false;
  }
  if (CharCount(file) > kTmpFileWidth) {
    error = std::string("el nombre de ") + std::string(what) + " tiene mas de " +
            std::to_string(kTmpFileWidth) + " caracteres: " + file;
    return false;
  }
  return true;
}

void Choose(DeviceGlobals& dvx, Destination dest, const std::string& value) {
  dvx.PROCESO = Fixed(kProceso, kProcesoWidth);
  switch (dest) {
    case Destination::kPreview:
      dvx.DESTINO = Fixed("Pantalla", kDestinoWidth);
      break;
    case Destination::kPrinter:
      dvx.DESTINO = Fixed("Impresora", kDestinoWidth);
      dvx.PRINTER = value;
      break;
    case Destination::kDisk:
      dvx.DESTINO = Fixed("Disco", kDestinoWidth);
      dvx.TMPFILE = Fixed(value, kTmpFileWidth);
      dvx.GENPRINT = Cut(kPdfPrinter, kGenPrintChars);
      break;
    case Destination::kMetaFile:
      dvx.DESTINO = Fixed("MetaFile", kDestinoWidth);
      dvx.TMPFILE = Fixed(value, kTmpFileWidth);
      break;
  }
}

// Reads one answer line; false at end of input.
bool ReadAnswer(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  std::size_t first = line.find_first_not_of(' ');
  line = first == std::string::npos ? "" : line.substr(first);
  return true;
}

// The terminal dialog. Returns with PROCESO blank when the user cancels.
void AskDevice(DeviceGlobals& dvx, std::istream& in, std::ostream& out) {
  for (;;) {
    out << "Destino del reporte:\n"
           "  1 Pantalla\n"
           "  2 Impresora\n"
           "  3 Disco\n"
           "  4 MetaFile\n"
           "Opcion (vacio o 0: cancelar): "
        << std::flush;
    std::string answer;
    if (!ReadAnswer(in, answer) || answer.empty() || answer == "0") return;
    if (answer == "1") return Choose(dvx, Destination::kPreview, "");
    if (answer == "2") return Choose(dvx, Destination::kPrinter, "");
    if (answer == "3" || answer == "4") {
      bool disk = answer == "3";
      const char* what = disk ? "el archivo" : "la base de los metarchivos";
      for (;;) {
        out << (disk ? "Archivo PDF: " : "Nombre base de los metarchivos: ") << std::flush;
        std::string file;
        if (!ReadAnswer(in, file) || file.empty()) return;
        std::string error;
        if (CheckFileName(file, what, error)) {
          return Choose(dvx, disk ? Destination::kDisk : Destination::kMetaFile, file);
        }
        out << error << "\n";
      }
    }
    out << "Opcion no valida: " << answer << "\n";
  }
}

bool ParseFont(const std::string& font, DeviceGlobals& dvx, std::string& error) {
  std::string face = font;
  int size = kDefaultFontSize;
  std::size_t colon = font.rfind(':');
  if (colon != std::string::npos) {
    face = font.substr(0, colon);
    std::string digits = font.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || size < 1 ||
        size > 200) {
      error = "tamano de letra no valido en --font: " + font;
      return false;
    }
  }
  if (IsBlank(face)) {
    error = "falta el nombre de la letra en --font: " + font;
    return false;
  }
  dvx.SLCFONT = true;
  dvx.TYPEFACE = Fixed(face, kTypefaceWidth);
  dvx.FONTSIZE = size;
  return true;
}

}  // namespace

bool O_GETDEV(DeviceGlobals& dvx, const DeviceRequest& request, std::istream* in, std::ostream* out,
              std::string& error) {
  error.clear();
  dvx = DeviceGlobals{};
  dvx.PROCESO = Fixed("", kProcesoWidth);
  dvx.DESTINO = Fixed("", kDestinoWidth);
  dvx.TMPFILE = Fixed("", kTmpFileWidth);
  dvx.TYPEFACE = Fixed("", kTypefaceWidth);
  dvx.SAVPRINTER = Fixed("", kSavPrinterWidth);

  if (request.copies < 1 || request.copies > 999) {
    error = "numero de copias no valido: " + std::to_string(request.copies);
    return false;
  }
  dvx.NCOPIAS = static_cast<std::int16_t>(request.copies);
  dvx.LANDSCAPE = request.landscape;
  if (!request.font.empty() && !ParseFont(request.font, dvx, error)) return false;

  const std::string& device = request.device;
  if (device.empty()) {
    if (in != nullptr) {
      std::ostream& o = out != nullptr ? *out : std::cerr;
      AskDevice(dvx, *in, o);
    } else {
      Choose(dvx, Destination::kPreview, "");
    }
    return true;
  }

  std::size_t eq = device.find('=');
  std::string word = LowerAscii(device.substr(0, eq));
  bool has_value = eq != std::string::npos;
  std::string value = has_value ? device.substr(eq + 1) : "";
  if (word == "preview" && !has_value) {
    Choose(dvx, Destination::kPreview, "");
  } else if (word == "printer") {
    if (has_value && value.empty()) {
      error = "falta el nombre de la impresora en --device printer=NOMBRE";
      return false;
    }
    Choose(dvx, Destination::kPrinter, value);
  } else if (word == "disk" && has_value) {
    if (!CheckFileName(value, "el archivo de --device disk=ARCHIVO", error)) return false;
    Choose(dvx, Destination::kDisk, value);
  } else if (word == "metafile" && has_value) {
    if (!CheckFileName(value, "la base de --device metafile=BASE", error)) return false;
    Choose(dvx, Destination::kMetaFile, value);
  } else {
    error = "dispositivo no valido: " + device +
            " (use preview, printer[=NOMBRE], disk=ARCHIVO o metafile=BASE)";
    return false;
  }
  return true;
}

}  // namespace tavir
