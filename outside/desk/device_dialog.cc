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
constexpr int kMinFontSize = 5, kMaxFontSize = 14;
// The printer that turns the report into a PDF file: the "Disco" destination prints to it.
constexpr const char* kPdfPrinter = "PDF";
// Any non-blank word tells the run that a device was chosen.
constexpr const char* kProceso = "Retroactivo";

enum class Destination { kPreview, kPrinter, kDisk, kMetaFile };

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char can hold for accented letters,
  // hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// TMPFILE and TYPEFACE are fixed texts of 60 and 20 characters in the print setup: a shorter value
// is padded to that width, a longer one is held whole, since a cut path would send the report to
// another file and a cut face would name another font.
std::string FixedAtLeast(const std::string& value, std::size_t width) {
  return CharCount(value) >= width ? value : Fixed(value, width);
}

Status CheckFileName(const std::string& file, std::string_view what) {
  if (IsBlank(file)) return Status::Failure("falta el nombre " + std::string(what));
  return Status::Ok();
}

// Sets just the fields its destination needs and leaves the others as they were, so it relies on
// the reset at the start of O_GETDEV. `value` is the printer name for kPrinter, the file or base
// name for kDisk and kMetaFile, and is ignored for kPreview.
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
      dvx.TMPFILE = FixedAtLeast(value, kTmpFileWidth);
      dvx.GENPRINT = Cut(kPdfPrinter, kGenPrintChars);
      break;
    case Destination::kMetaFile:
      dvx.DESTINO = Fixed("MetaFile", kDestinoWidth);
      dvx.TMPFILE = FixedAtLeast(value, kTmpFileWidth);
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

void SayCancelled(std::ostream& out) {
  out << "\nSin destino para el reporte: la corrida se cancela sin escribir nada en la base de "
         "datos.\n"
      << std::flush;
}

// The terminal dialog. Returns with PROCESO blank when the user cancels.
void AskDevice(DeviceGlobals& dvx, std::istream& in, std::ostream& out) {
  for (;;) {
    out << "Destino del reporte:\n"
           "  1 Pantalla\n"
           "  2 Impresora\n"
           "  3 Disco\n"
           "  4 MetaFile\n"
           "Opción (vacío o 0: cancelar): "
        << std::flush;
    std::string answer;
    // End of input counts as cancelling; otherwise the menu would repeat forever on a closed
    // stream.
    if (!ReadAnswer(in, answer) || answer.empty() || answer == "0") return SayCancelled(out);
    // The menu asks for no printer name, so choice 2 below leaves PRINTER empty, just like a plain
    // "printer" on the command line.
    if (answer == "1") return Choose(dvx, Destination::kPreview, "");
    if (answer == "2") return Choose(dvx, Destination::kPrinter, "");
    if (answer == "3" || answer == "4") {
      bool disk = answer == "3";
      const char* what = disk ? "del archivo" : "de la base de los metarchivos";
      for (;;) {
        out << (disk ? "Archivo PDF: " : "Nombre base de los metarchivos: ") << std::flush;
        std::string file;
        if (!ReadAnswer(in, file) || file.empty()) return SayCancelled(out);
        // A refused name prints the reason and asks again for the name, not for the destination.
        if (Status named = CheckFileName(file, what); named.ok()) {
          return Choose(dvx, disk ? Destination::kDisk : Destination::kMetaFile, file);
        } else {
          out << named.text << "\n";
        }
      }
    }
    out << "Opción no válida: " << answer << "\n";
  }
}

Status ParseFont(const std::string& font, DeviceGlobals& dvx) {
  std::string face = font;
  int size = kDefaultFontSize;
  std::size_t colon = font.rfind(':');
  if (colon != std::string::npos) {
    face = font.substr(0, colon);
    std::string digits = font.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
      return Status::Failure("tamaño de letra no válido en --letra: " + font);
    }
    // Outside this range the report's lines no longer fit their bands or cannot be read.
    if (size < kMinFontSize || size > kMaxFontSize) {
      return Status::Failure("tamaño de letra fuera de rango en --letra: " + font + " (de " +
                             std::to_string(kMinFontSize) + " a " + std::to_string(kMaxFontSize) +
                             " puntos)");
    }
  }
  if (IsBlank(face)) return Status::Failure("falta el nombre de la letra en --letra: " + font);
  dvx.SLCFONT = true;
  dvx.TYPEFACE = FixedAtLeast(face, kTypefaceWidth);
  dvx.FONTSIZE = size;
  return Status::Ok();
}

}  // namespace

Status O_GETDEV(DeviceGlobals& dvx, const DeviceRequest& request, std::istream* in,
                std::ostream* out) {
  dvx = DeviceGlobals{};
  dvx.PROCESO = Fixed("", kProcesoWidth);
  dvx.DESTINO = Fixed("", kDestinoWidth);
  dvx.TMPFILE = Fixed("", kTmpFileWidth);
  dvx.TYPEFACE = Fixed("", kTypefaceWidth);
  dvx.SAVPRINTER = Fixed("", kSavPrinterWidth);

  if (request.copies < 1 || request.copies > 999) {
    return Status::Failure("número de copias no válido: " + std::to_string(request.copies) +
                           " (de 1 a 999)");
  }
  dvx.NCOPIAS = static_cast<std::int16_t>(request.copies);
  dvx.LANDSCAPE = request.landscape;
  if (!request.font.empty()) {
    if (Status font = ParseFont(request.font, dvx); !font.ok()) return font;
  }

  const std::string& device = request.device;
  if (device.empty()) {
    if (in != nullptr) {
      std::ostream& o = out != nullptr ? *out : std::cerr;
      AskDevice(dvx, *in, o);
    } else {
      Choose(dvx, Destination::kPreview, "");
    }
    return Status::Ok();
  }

  std::size_t eq = device.find('=');
  std::string word = LowerAscii(device.substr(0, eq));
  // The Spanish words and the older English ones name the same destinations.
  if (word == "pantalla") word = "preview";
  if (word == "impresora") word = "printer";
  if (word == "disco") word = "disk";
  if (word == "metarchivo" || word == "metarchivos") word = "metafile";
  bool has_value = eq != std::string::npos;
  std::string value = has_value ? device.substr(eq + 1) : "";
  if (word == "preview" && !has_value) {
    Choose(dvx, Destination::kPreview, "");
  } else if (word == "printer") {
    if (has_value && value.empty()) {
      return Status::Failure("falta el nombre de la impresora en --destino impresora=NOMBRE");
    }
    Choose(dvx, Destination::kPrinter, value);
  } else if (word == "disk" && has_value) {
    if (Status named = CheckFileName(value, "del archivo en --destino disco=ARCHIVO");
        !named.ok()) {
      return named;
    }
    Choose(dvx, Destination::kDisk, value);
  } else if (word == "metafile" && has_value) {
    if (Status named = CheckFileName(value, "de la base en --destino metarchivo=BASE");
        !named.ok()) {
      return named;
    }
    Choose(dvx, Destination::kMetaFile, value);
  } else {
    return Status::Failure("destino no válido: " + device +
                           " (use pantalla, impresora[=NOMBRE], disco=ARCHIVO o metarchivo=BASE)");
  }
  return Status::Ok();
}

}  // namespace tavir
