// The banded report engine. Pages are started on demand (the first band to print starts one) and
// handed to the page sinks as soon as they are finished (see page_pipeline.h), so only the few
// pages on their way exist.
//
// Text placement: a control's top is its y; its text sits on the baseline one font ascent lower.
// Number pictures are right-aligned in their width. A left-aligned text gets its own width as
// room, or, without one, the room up to a character before the next control on its line; a text
// wider than its room is condensed to fit (to no less than kMinCondense of its width), and what
// still does not fit is cut. So the leader dots of a totals label end before the first total, and
// a long name never runs over the next column. Numbers are condensed, never cut, when the layout
// puts two columns closer than the font's pitch allows (see RoomOf).
//
// Landscape swaps the paper's width and height. The layout keeps its positions: the body grows
// or shrinks by the change of height (more or fewer lines per page) and the page footer moves
// with the foot of the paper; when the drawn content is wider than the new paper, every page is
// drawn scaled down to fit its width.
#include "outside/report/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "outside/base/text.h"
#include "outside/report/page_pipeline.h"
#include "outside/report/page_sink.h"

namespace tavir::report {
namespace {

constexpr double kMinCondense = 0.75;
enum BandIndex { kPageHeader, kGroupHeader, kDetail, kGroupFooter, kPageFooter, kBandCount };

}  // namespace

struct Report::Impl {
  explicit Impl(Layout l) : layout(std::move(l)) {}

  Layout layout;
  bool landscape = false;
  std::unique_ptr<PageSink> wmf, pdf, png;
  std::vector<std::string> no_files;
  std::string error;

  bool opened = false, prepared = false, page_open = false, ended = false, closed = false;
  bool any_detail = false;
  int page_no = 0;
  int cursor = 0;  // used height of the body on the page in hand
  std::string last_break;

  PageFont font;
  FontMetrics metrics;
  PageGeometry geometry;
  int header_x = 0, header_y = 0, footer_x = 0, footer_y = 0;
  int body_x = 0, body_y = 0, body_h = 0;
  std::array<std::vector<double>, kBandCount> sums;
  std::array<std::vector<double>, kBandCount> rooms;  // room of left-aligned texts
  // Per control, worked out once: whether its picture is a number's, and its box width.
  std::array<std::vector<bool>, kBandCount> numbers;
  std::array<std::vector<double>, kBandCount> boxes;

  Band& BandAt(int b) {
    switch (b) {
      case kPageHeader:
        return layout.page_header;
      case kGroupHeader:
        return layout.group_header;
      case kDetail:
        return layout.detail;
      case kGroupFooter:
        return layout.group_footer;
      default:
        return layout.page_footer;
    }
  }

  std::vector<PageSink*> sinks;  // the sinks opened, in the order above
  // Declared after the sinks: it is gone (every page written) before they are.
  std::unique_ptr<PagePipeline> pipeline;
  PageJob* job = nullptr;  // the page in hand

  void Note(const std::string& e) {
    if (error.empty()) error = e;
  }

  double Width(std::string_view s) const {
    if (font.monospace) return static_cast<double>(CharCount(s)) * metrics.char_width;
    return TextWidth(font, s);
  }

  // The width a control's box takes: its own, its picture's, or its fixed text's.
  double BoxWidth(const Control& c) const {
    if (c.width > 0) return c.width;
    int chars = PictureChars(c.picture);
    if (chars > 0) return chars * metrics.char_width;
    return Width(RTrim(c.text));
  }
  double BoxHeight(const Control& c) const { return c.height > 0 ? c.height : metrics.height; }

  void Prepare() {
    if (prepared) return;
    prepared = true;
    const Font& f = layout.font;
    font = ResolveFont(f.face, f.size, f.color, f.style);
    metrics = MeasureFont(font);
    for (int b = 0; b < kBandCount; ++b) {
      const auto& controls = BandAt(b).controls;
      sums[b].assign(controls.size(), 0.0);
      rooms[b].assign(controls.size(), std::numeric_limits<double>::infinity());
      for (std::size_t i = 0; i < controls.size(); ++i) rooms[b][i] = RoomOf(controls, i);
      shown[b].assign(controls.size(), Shown{});
      numbers[b].assign(controls.size(), false);
      boxes[b].assign(controls.size(), 0.0);
      for (std::size_t i = 0; i < controls.size(); ++i) {
        numbers[b][i] = IsNumberPicture(controls[i].picture);
        boxes[b][i] = BoxWidth(controls[i]);
      }
    }
    header_x = layout.page_header.x;
    header_y = layout.page_header.y;
    footer_x = layout.page_footer.x;
    footer_y = layout.page_footer.y;
    body_x = layout.body_x;
    body_y = layout.body_y;
    body_h = layout.body_height;
    geometry = PageGeometry{layout.paper_width, layout.paper_height, 1};
    if (landscape) {
      int pw = layout.paper_height, ph = layout.paper_width;
      double right = ContentRight();
      double needed = right + layout.body_x;  // the left margin repeated on the right
      double scale = needed > pw ? pw / needed : 1;
      int grow = static_cast<int>(std::lround(ph / scale - layout.paper_height));
      body_h += grow;
      footer_y += grow;
      int tallest = 0;
      for (int b = kGroupHeader; b <= kGroupFooter; ++b)
        tallest = std::max(tallest, BandAt(b).height);
      body_h = std::max(body_h, tallest);
      geometry = PageGeometry{pw, ph, scale};
    }
  }

  // The width a control's text may take on its line. A left-aligned text: its own width, and
  // no further than a character before the next control. A number: from a character after
  // the box of the number before it to its own right edge, so that two full columns that the
  // layout puts closer than the font's pitch still show a blank between them.
  double RoomOf(const std::vector<Control>& controls, std::size_t i) const {
    const Control& c = controls[i];
    bool number = IsNumberPicture(c.picture);
    double room = c.width > 0 ? c.width : std::numeric_limits<double>::infinity();
    if (number) room = BoxWidth(c);
    for (std::size_t j = 0; j < controls.size(); ++j) {
      const Control& d = controls[j];
      bool same_line = d.y < c.y + BoxHeight(c) && c.y < d.y + BoxHeight(d);
      if (j == i || !same_line) continue;
      if (!number && d.x > c.x) {
        room = std::min(room, d.x - c.x - metrics.char_width);
      } else if (number && d.x < c.x && IsNumberPicture(d.picture)) {
        double left = d.x + BoxWidth(d) + metrics.char_width;
        room = std::min(room, c.x + BoxWidth(c) - left);
      }
    }
    return std::max(room, 0.0);
  }

  // The rightmost edge any control can reach on the paper.
  double ContentRight() const {
    double right = 0;
    auto scan = [&](const Band& band, int origin) {
      for (const Control& c : band.controls) right = std::max(right, origin + c.x + BoxWidth(c));
    };
    scan(layout.page_header, layout.page_header.x);
    scan(layout.page_footer, layout.page_footer.x);
    for (const Band* b : {&layout.group_header, &layout.detail, &layout.group_footer}) {
      scan(*b, layout.body_x + b->x);
    }
    return right;
  }

  // The last value each control showed, and its text: a picture's text depends only on the
  // value, and lines in a row often show the same factor, salary or zero.
  struct Shown {
    bool valid = false;
    double number = 0;
    std::string input, output;
  };
  std::array<std::vector<Shown>, kBandCount> shown;

  const std::string& NumberText(int b, std::size_t i, const std::string& picture, double number) {
    Shown& last = shown[b][i];
    // Compared bit for bit, so -0.0 and 0.0 (or two NaNs) never share a text by accident.
    if (!last.valid || std::memcmp(&last.number, &number, sizeof number) != 0) {
      last.output = FormatPicture(picture, "", number);
      last.number = number;
      last.valid = true;
    }
    return last.output;
  }

  const std::string& PictureText(int b, std::size_t i, const std::string& picture,
                                 std::string text) {
    Shown& last = shown[b][i];
    if (!last.valid || last.input != text) {
      last.output = FormatPicture(picture, text, 0);
      last.input = std::move(text);
      last.valid = true;
    }
    return last.output;
  }

  // The text a control shows; valid until the next call.
  std::string_view ValueOf(int b, std::size_t i) {
    const Control& c = BandAt(b).controls[i];
    if (c.page_number) {
      value_text = FormatPicture(c.picture.empty() ? "n4" : c.picture, "", page_no);
      return value_text;
    }
    if (c.sum != Sum::kNone) return NumberText(b, i, c.picture, sums[b][i]);
    if (c.text_value) {
      if (!c.picture.empty()) return PictureText(b, i, c.picture, c.text_value());
      value_text = c.text_value();
      return value_text;
    }
    if (c.number_value) return NumberText(b, i, c.picture, c.number_value());
    return c.text;
  }
  std::string value_text;

  void DrawBand(int b, int ox, int oy) {
    const Band& band = BandAt(b);
    for (std::size_t i = 0; i < band.controls.size(); ++i) {
      const Control& c = band.controls[i];
      std::string_view s = ValueOf(b, i);
      PlacedText t;  // the text goes into the page's own entry at the end
      t.baseline = oy + c.y + static_cast<int>(std::lround(metrics.ascent));
      if (numbers[b][i]) {
        const std::size_t first = s.find_first_not_of(' ');
        s.remove_prefix(first == std::string_view::npos ? s.size() : first);
        if (s.empty()) continue;
        double box = boxes[b][i];
        double natural = Width(s);
        t.right_aligned = true;
        t.x = ox + c.x + static_cast<int>(std::lround(box));
        if (natural > rooms[b][i]) t.width = static_cast<int>(rooms[b][i]);
      } else {
        s = RTrimmed(s);
        if (s.empty()) continue;
        double room = rooms[b][i];
        double natural = Width(s);
        if (natural > room) {
          std::size_t keep = CharCount(s);
          if (font.monospace) {
            // Every character has the same advance: start from the count that fits and step
            // down with the same test as below.
            const double fits = room / (metrics.char_width * kMinCondense);
            if (fits >= 0 && fits < static_cast<double>(keep)) {
              keep = static_cast<std::size_t>(fits) + 1;
            }
            while (keep > 0 && static_cast<double>(keep) * metrics.char_width * kMinCondense > room)
              --keep;
          } else {
            while (keep > 0 && Width(CutView(s, keep)) * kMinCondense > room) --keep;
          }
          s = CutView(s, keep);
          if (s.empty()) continue;
          natural = Width(s);
          if (natural > room) t.width = static_cast<int>(room);
        }
        t.x = ox + c.x;
      }
      PlacedText& placed = job->NextText();
      placed.text.assign(s);  // the entry keeps its room from page to page
      placed.x = t.x;
      placed.baseline = t.baseline;
      placed.width = t.width;
      placed.right_aligned = t.right_aligned;
    }
  }

  void StartPage() {
    Prepare();
    ++page_no;
    job = &pipeline->Fresh();
    job->geometry = geometry;
    job->font = font;
    page_open = true;
    cursor = 0;
    DrawBand(kPageHeader, header_x, header_y);
  }

  void FinishPage() {
    DrawBand(kPageFooter, footer_x, footer_y);
    pipeline->Submit(*job);
    job = nullptr;
    page_open = false;
  }

  // Places a band of the body, first breaking the page when it (with `keep_with` more height
  // that must follow it on the same page) does not fit the rest of the body.
  void PlaceBodyBand(int b, int keep_with = 0) {
    const Band& band = BandAt(b);
    if (band.height == 0 && band.controls.empty()) return;
    if (cursor > 0 && cursor + band.height + keep_with > body_h) {
      FinishPage();
      StartPage();
    }
    DrawBand(b, body_x + band.x, body_y + cursor);
    cursor += band.height;
  }

  void AddDetailToSums() {
    for (int b = 0; b < kBandCount; ++b) {
      const auto& controls = BandAt(b).controls;
      for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].sum != Sum::kNone && controls[i].number_value) {
          sums[b][i] += controls[i].number_value();
        }
      }
    }
  }

  void RestartGroupSums() {
    for (int b = 0; b < kBandCount; ++b) {
      const auto& controls = BandAt(b).controls;
      for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].sum == Sum::kGroup) sums[b][i] = 0;
      }
    }
  }

  bool Printable() const { return opened && !ended && !closed; }

  // Every page handed over is written; their errors join the report's.
  void Settle() {
    if (!pipeline) return;
    pipeline->Drain();
    std::string e = pipeline->TakeError();
    if (!e.empty()) Note(e);
  }
};

Report::Report(Layout layout) : impl_(std::make_unique<Impl>(std::move(layout))) {}

Report::~Report() { Close(); }

bool Report::Open(const Output& output, std::string& error) {
  Impl& m = *impl_;
  if (m.opened) {
    error = "the report is already open";
    return false;
  }
  if (!output.image_dir.empty() && !(m.wmf = MakeWmfWriter(output.image_dir, error))) return false;
  if (!output.pdf_path.empty() && !(m.pdf = MakePdfWriter(output.pdf_path, error))) return false;
  if (!output.png_dir.empty() && output.png_pages > 0 &&
      !(m.png = MakePngWriter(output.png_dir, 100, output.png_pages, error))) {
    return false;
  }
  for (PageSink* s : {m.wmf.get(), m.pdf.get(), m.png.get()}) {
    if (s != nullptr) m.sinks.push_back(s);
  }
  m.pipeline = std::make_unique<PagePipeline>(m.sinks, PagePipeline::SeveralProcessors());
  m.opened = true;
  return true;
}

void Report::SetFont(const Font& font) {
  // Every control shows the report's font, so replacing it gives each control the new one; it
  // takes effect from the next page started.
  impl_->layout.font = font;
  impl_->prepared = false;
}

void Report::SetLandscape() {
  impl_->landscape = true;
  impl_->prepared = false;
}

void Report::PrintDetail() {
  Impl& m = *impl_;
  if (!m.Printable()) return;
  if (!m.page_open) m.StartPage();
  std::string value = m.layout.break_value ? m.layout.break_value() : std::string();
  if (!m.any_detail || !SameText(value, m.last_break)) {
    if (m.any_detail) {
      m.PlaceBodyBand(kGroupFooter);
      m.RestartGroupSums();
    }
    // A group header is never left alone at the foot of a page: its first line comes with it.
    m.PlaceBodyBand(kGroupHeader, m.layout.detail.height);
    m.last_break = value;
  }
  m.PlaceBodyBand(kDetail);
  m.AddDetailToSums();
  m.any_detail = true;
}

void Report::EndLastPage() {
  Impl& m = *impl_;
  if (!m.Printable()) return;
  if (!m.page_open) m.StartPage();
  if (m.any_detail) {
    m.PlaceBodyBand(kGroupFooter);
    m.RestartGroupSums();
  }
  m.FinishPage();
  m.ended = true;
}

const std::vector<std::string>& Report::PageImages() const {
  impl_->Settle();
  return impl_->wmf ? impl_->wmf->Files() : impl_->no_files;
}

const std::vector<std::string>& Report::PreviewImages() const {
  impl_->Settle();
  return impl_->png ? impl_->png->Files() : impl_->no_files;
}

std::string Report::PdfPath() const { return impl_->pdf ? impl_->pdf->Files().front() : ""; }

int Report::PageCount() const { return impl_->page_no; }

const std::string& Report::Error() const {
  impl_->Settle();
  return impl_->error;
}

void Report::Close() {
  Impl& m = *impl_;
  if (!m.opened || m.closed) return;
  if (m.page_open) m.FinishPage();
  m.Settle();
  for (PageSink* sink : m.sinks) {
    std::string e;
    if (!sink->Finish(e)) m.Note(e);
  }
  m.closed = true;
}

}  // namespace tavir::report
