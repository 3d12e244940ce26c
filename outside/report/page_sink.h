// Where the report engine's finished pages go. A page sink receives one page at a time: its size,
// the font of its texts, the texts placed on it, and the end of the page, at which it writes the
// page out, so no sink holds more than the page in hand. Three sinks exist: Windows metafiles (one
// file per page), one PDF of the whole report, and PNG images of the first pages for the
// preview. Positions are thousandths of an inch from the top left corner of the paper.
//
// Fonts are resolved through fontconfig: a face that is not installed (the layout's printer font
// "Draft 12cpi" is not on this system) falls back to the system's monospaced face, so that
// right-aligned number columns line up.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavir::report {

struct PageFont {
  std::string family = "DejaVu Sans Mono";  // an installed family, as ResolveFont gives it
  double size = 8;                          // points
  int weight = 400;                         // 100..900
  bool italic = false;
  int color = 0;  // 0x00BBGGRR, as the application keeps colours
  bool monospace = true;
};

// The installed face to use for the requested one (see above). size <= 0 gives 8 points.
// style: weight 100..900 (0 means normal), 0x1000 adds italics.
PageFont ResolveFont(const std::string& face, int size, int color, int style);

struct FontMetrics {
  double ascent = 0, descent = 0, height = 0;  // thousandths of an inch
  double char_width = 0;                       // advance of "0"
};
FontMetrics MeasureFont(const PageFont& font);
// Advance width of a UTF-8 text in thousandths of an inch.
double TextWidth(const PageFont& font, std::string_view text);

// One text on a page.
struct PlacedText {
  std::string text;  // UTF-8
  int x = 0;         // left edge; the right edge when right_aligned
  int baseline = 0;
  int width = 0;  // the width the text is drawn in (condensed or spread to it); 0: its own
  bool right_aligned = false;
};

struct PageGeometry {
  int width = 14000, height = 11000;  // the paper
  // Drawing scale: positions are multiplied by it (below 1 when a layout is shrunk to fit).
  double scale = 1;
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  // False, with a reason in `error`, when the page cannot be started.
  virtual bool BeginPage(const PageGeometry& geometry, const PageFont& font,
                         std::string& error) = 0;
  virtual void Text(const PlacedText& text) = 0;
  // Writes the page out. False, with a reason in `error`, when it cannot be written.
  virtual bool EndPage(std::string& error) = 0;
  // Completes the output (the PDF's trailer). Further pages are refused.
  virtual bool Finish(std::string& error) = 0;
  // The files written so far: one per page for the image sinks, the PDF for the PDF sink.
  virtual const std::vector<std::string>& Files() const = 0;
};

// UTF-8 text in the Windows-1252 code page of the metafiles; characters it lacks become "?".
std::string Utf8ToCp1252(const std::string& utf8);
// The same into `out` (replacing its contents), so that a writer reuses one buffer.
void Utf8ToCp1252(std::string_view utf8, std::string& out);
// The Unicode character of a Windows-1252 code; 0 for the five codes the code page leaves unused.
char32_t Cp1252Char(unsigned char code);

// Metafiles dir/page-000001.wmf, ... Null, with a reason, when dir cannot be created.
std::unique_ptr<PageSink> MakeWmfWriter(const std::string& dir, std::string& error);
// One PDF of all pages at path. Null, with a reason, when the file cannot be created.
std::unique_ptr<PageSink> MakePdfWriter(const std::string& path, std::string& error);
// dir/page-000001.png, ... at `dpi` for the first `max_pages` pages (later pages are skipped).
std::unique_ptr<PageSink> MakePngWriter(const std::string& dir, int dpi, int max_pages,
                                        std::string& error);

}  // namespace tavir::report
