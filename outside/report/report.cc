// The banded report engine. Pages are started on demand (the first band to print starts one) and
// handed to the page sinks as soon as they are finished (see page_pipeline.h), so only the few
// pages on their way exist.
//
// Text placement: a control's top is its y; its text sits on the baseline one font ascent lower.
// Before the first page, every control gets its place on the paper in the report's font
// (Arrange): each needs the width of its widest value (a number picture's digits with their
// separators, sign and decimals; a text picture's characters; a fixed text's own width), and
// two controls that share a line need a blank between them. The layout's x positions are kept
// where they give that room; where they do not, room is inserted at the position of the field
// on the right, which moves every position from there on by the same amount, so fields keep
// their order and columns that several bands share stay aligned. The columns are then spread
// over the paper's free width, and a layout that is wider than the paper even so is drawn scaled
// down as a whole. Numbers are right-aligned at their place; a number with more digits than its
// field holds still shows in full, into the free room to its left. A text of a picture is cut
// only to the picture's characters; a face whose letters are wider than its digits has such a
// text condensed into the field, never cut.
//
// A page wider than its paper is drawn scaled down, but never under 7 points: what the scale
// leaves over is taken by drawing it condensed across (positions and texts' widths narrower, as
// a text wider than its field already is), so a report laid out for a narrow paper keeps legible
// figures instead of shrinking them.
//
// Landscape swaps the paper's width and height. The body grows or shrinks by the change of
// height (more or fewer lines per page) and the page footer moves with the foot of the paper.
#include "outside/report/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "outside/base/process.h"
#include "outside/base/text.h"
#include "outside/report/page_pipeline.h"
#include "outside/report/page_sink.h"
#include "outside/report/pdf_writer.h"
#include "outside/report/pictures.h"
#include "outside/report/png_writer.h"
#include "outside/report/wmf_writer.h"

namespace tavir::report {
namespace {

enum BandIndex { kPageHeader, kGroupHeader, kDetail, kGroupFooter, kPageFooter, kBandCount };
// Spreading the columns over the free width stops at this factor: a narrow face's layout is
// widened, not torn apart.
constexpr double kMaxSpread = 1.3;
// Fitting a page to its paper never draws its texts under this size (points): a font of at least
// this size is never shrunk under it (the page's right margin takes the rest), a smaller font
// chosen on purpose is not shrunk at all.
constexpr double kLeastPoints = 7;

// Room inserted into the layout's x positions: every position at or after `at` moves right by
// `amount`.
struct Insertion {
  double at = 0, amount = 0;
};

double Moved(const std::vector<Insertion>& insertions, double x) {
  double out = x;
  for (const Insertion& i : insertions) {
    if (i.at <= x) out += i.amount;
  }
  return out;
}

}  // namespace

struct Report::Impl {
  explicit Impl(Layout l) : layout(std::move(l)) {}

  Layout layout;
  bool landscape = false;
  std::unique_ptr<PageSink> wmf, pdf, png;
  std::vector<std::string> no_files;
  Status error;

  bool opened = false, prepared = false, page_open = false, ended = false, closed = false;
  bool any_detail = false;
  int page_no = 0;
  int cursor = 0;  // used height of the body on the page in hand
  std::string last_break;

  PageFont font;
  FontMetrics metrics;
  double blank = 0;  // the least room between the ink of two fields on a line
  PageGeometry geometry;
  // Below 1 when the page is wider than its paper even at the least size: every position across
  // and every text's width is drawn this much narrower (the texts keep their height).
  double condense = 1;
  int header_y = 0, footer_y = 0;
  int body_y = 0, body_h = 0;
  std::array<std::vector<double>, kBandCount> sums;
  std::array<std::vector<Picture>, kBandCount> pictures;  // each control's, read once
  const DetailTexts* made_ahead = nullptr;  // the texts of the detail line in hand, when made ahead

  // Where each control is drawn, worked out by Arrange.
  struct Place {
    bool right_aligned = false;  // numbers and headings end at x; other texts start there
    bool number = false;
    double x = 0;     // on the paper
    double room = 0;  // the widest the text may be drawn at its own width
  };
  std::array<std::vector<Place>, kBandCount> places;
  std::array<int, kBandCount> heights{};  // band heights, grown to the font's line where needed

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

  void Note(const Status& e) {
    if (error.ok() && !e.ok()) error = e;
  }

  double Width(std::string_view s) const {
    if (font.monospace) return static_cast<double>(CharCount(s)) * metrics.char_width;
    return TextWidth(font, s);
  }
  // The width of a sample text whose digits are "0", with every digit as wide as the widest.
  double SampleWidth(std::string_view s) const {
    const double zeros = static_cast<double>(std::count(s.begin(), s.end(), '0'));
    return Width(s) + zeros * (metrics.digit_width - metrics.char_width);
  }

  // The width the widest value of a control takes in the report's font.
  double NeededWidth(const Control& c) const {
    if (IsNumberPicture(c.picture)) {
      return SampleWidth(
          WidestNumber(c.picture, c.digits > 0 ? c.digits : PictureDigits(c.picture)));
    }
    if (c.page_number) {
      std::string sample = FormatPicture(c.picture.empty() ? "n4" : c.picture, "", 1111);
      std::replace(sample.begin(), sample.end(), '1', '0');
      return SampleWidth(sample);
    }
    const int chars = PictureChars(c.picture);
    if (chars > 0) {
      const char kind = static_cast<char>(c.picture[c.picture[0] == '@' ? 1 : 0] | 0x20);
      // Dates and times are digits and separators; a text's characters take a digit's width.
      if (kind == 'd' || kind == 't') return chars * metrics.digit_width;
      return chars * metrics.char_width;
    }
    if (c.text_value || c.number_value) return 0;  // a value without a picture: its own width
    return Width(RTrim(c.text));
  }

  void Prepare() {
    if (prepared) return;
    prepared = true;
    const Font& f = layout.font;
    font = ResolveFont(f.face, f.size, f.color, f.style);
    metrics = MeasureFont(font);
    // A blank, and a little more so that positions rounded to whole units never touch.
    blank = std::max(Width(" "), metrics.char_width * 0.5) + 2;
    for (int b = 0; b < kBandCount; ++b) {
      const Band& band = BandAt(b);
      sums[b].assign(band.controls.size(), 0.0);
      shown[b].assign(band.controls.size(), Shown{});
      pictures[b].clear();
      for (const Control& c : band.controls) pictures[b].emplace_back(c.picture);
      int height = band.height;
      if (b != kPageHeader && b != kPageFooter && !band.controls.empty()) {
        for (const Control& c : band.controls) {
          height = std::max(height, c.y + static_cast<int>(std::ceil(metrics.height)));
        }
      }
      heights[b] = height;
    }
    header_y = layout.page_header.y;
    footer_y = layout.page_footer.y;
    body_y = layout.body_y;
    body_h = layout.body_height;
    const int paper_w = landscape ? layout.paper_height : layout.paper_width;
    const int paper_h = landscape ? layout.paper_width : layout.paper_height;
    const double right = Arrange(paper_w);
    const double needed = right + layout.body_x;  // the left margin repeated on the right
    const double fit = needed > paper_w ? paper_w / needed : 1;
    const double least = std::min(1.0, kLeastPoints / std::max(1, f.size));
    const double scale = std::max(least, fit);
    condense = fit / scale;
    if (landscape || scale < 1) {
      const int grow = static_cast<int>(std::lround(paper_h / scale - layout.paper_height));
      body_h += grow;
      footer_y += grow;
      int tallest = 0;
      for (int b = kGroupHeader; b <= kGroupFooter; ++b) tallest = std::max(tallest, heights[b]);
      body_h = std::max(body_h, tallest);
    }
    geometry = PageGeometry{paper_w, paper_h, scale};
  }

  double OriginX(int b) {
    if (b == kPageHeader) return layout.page_header.x;
    if (b == kPageFooter) return layout.page_footer.x;
    return layout.body_x + BandAt(b).x;
  }

  // One control as Arrange sees it.
  struct Item {
    int band = 0;
    std::size_t index = 0;
    bool right_aligned = false;
    double anchor = 0;  // the layout's x of its left edge, or of its right edge when right-aligned
    double left = 0;    // the layout's x of its left edge, for the order on a line
    double need = 0;
    double top = 0;
    bool own = false;  // placed apart from the columns (see Arrange)
  };

  // Two controls of a band share a line when their tops are less than half a line apart; lines
  // further apart may come closer than a line at a large font, but their texts do not meet.
  bool SameLine(const Item& a, const Item& b) const {
    return a.band == b.band && std::fabs(a.top - b.top) < metrics.height / 2;
  }

  // Gives every control its place (see the top of this file) for paper `paper_w` wide; the
  // rightmost edge of the ink.
  double Arrange(int paper_w) {
    std::vector<Item> items;
    for (int b = 0; b < kBandCount; ++b) {
      const auto& controls = BandAt(b).controls;
      places[b].assign(controls.size(), Place{});
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        Item it;
        it.band = b;
        it.index = i;
        it.need = NeededWidth(c);
        const bool number = IsNumberPicture(c.picture);
        it.right_aligned = number || (c.right_aligned && !c.text_value && !c.number_value);
        it.left = OriginX(b) + c.x;
        it.anchor = it.left;
        if (number) {
          it.anchor += PictureChars(c.picture) * layout.char_pitch;
        } else if (it.right_aligned) {
          it.left -= it.need;
        }
        it.top = c.y;
        items.push_back(it);
        places[b][i].right_aligned = it.right_aligned;
        places[b][i].number = number;
      }
    }
    // The pairs of controls that share a line, the left one first.
    struct Pair {
      std::size_t left, right;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (std::size_t j = 0; j < items.size(); ++j) {
        const Item &a = items[i], &b = items[j];
        if (i == j || a.band != b.band || a.left >= b.left) continue;
        if (SameLine(a, b)) pairs.push_back({i, j});
      }
    }
    // A right anchor beyond the left anchor of the text after it: that text starts after it.
    for (bool moved = true; moved;) {
      moved = false;
      for (const Pair& p : pairs) {
        if (items[p.right].anchor <= items[p.left].anchor) {
          items[p.right].anchor = items[p.left].anchor + 1;
          moved = true;
        }
      }
    }
    // The texts of the page header that share no line with a column heading (the company, the
    // dates of the run) keep their own positions: the room the columns need is not theirs.
    for (Item& it : items) {
      if (it.band != kPageHeader) continue;
      it.own = true;
      for (const Item& h : items) {
        if (h.band == kPageHeader && h.right_aligned && SameLine(it, h)) {
          it.own = false;
        }
      }
    }
    // The room each pair needs between the anchors, inserted from left to right.
    std::sort(pairs.begin(), pairs.end(), [&](const Pair& x, const Pair& y) {
      return items[x.right].anchor < items[y.right].anchor;
    });
    std::array<std::vector<Insertion>, 2> insertions;  // of the columns, of the own texts
    for (const Pair& p : pairs) {
      const Item &a = items[p.left], &b = items[p.right];
      std::vector<Insertion>& in = insertions[b.own ? 1 : 0];
      const double needed = blank + (a.right_aligned ? 0 : a.need) + (b.right_aligned ? b.need : 0);
      const double deficit = needed - (Moved(in, b.anchor) - Moved(in, a.anchor));
      if (deficit > 0) in.push_back({b.anchor, deficit});
    }
    // Ink edges after the insertions, then the spread of the columns over the free width.
    const double margin = layout.body_x;
    auto moved = [&](const Item& it) { return Moved(insertions[it.own ? 1 : 0], it.anchor); };
    double right = margin;
    for (const Item& it : items) {
      if (!it.own) right = std::max(right, moved(it) + (it.right_aligned ? 0 : it.need));
    }
    double spread = 1;
    if (right > margin && right < paper_w - margin) {
      spread = std::min(kMaxSpread, (paper_w - 2 * margin) / (right - margin));
    }
    auto final_x = [&](const Item& it) {
      return it.own ? moved(it) : margin + (moved(it) - margin) * spread;
    };
    auto ink = [&](const Item& it, double& l, double& r) {
      const double x = final_x(it);
      l = it.right_aligned ? x - it.need : x;
      r = it.right_aligned ? x : x + it.need;
    };
    // Each control's place and room: from its neighbours' ink (a blank away) to its own edge.
    right = margin;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      Place& place = places[it.band][it.index];
      place.x = final_x(it);
      double l, r;
      ink(it, l, r);
      right = std::max(right, r);
      double from = margin / 2, to = paper_w - margin / 2;
      for (const Pair& p : pairs) {
        double nl, nr;
        if (p.right == i) {
          ink(items[p.left], nl, nr);
          from = std::max(from, nr + blank);
        } else if (p.left == i) {
          ink(items[p.right], nl, nr);
          to = std::min(to, nl - blank);
        }
      }
      place.room = it.right_aligned ? place.x - from : std::max(to - place.x, it.need);
      if (it.need > 0) place.room = std::max(place.room, it.need);
      if (!it.right_aligned && it.need == 0) place.room = std::numeric_limits<double>::infinity();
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

  const std::string& NumberText(int b, std::size_t i, double number) {
    Shown& last = shown[b][i];
    // Compared bit for bit, so -0.0 and 0.0 (or two NaNs) never share a text by accident.
    if (!last.valid || std::memcmp(&last.number, &number, sizeof number) != 0) {
      pictures[b][i].Format("", number, last.output);
      last.number = number;
      last.valid = true;
    }
    return last.output;
  }

  const std::string& PictureText(int b, std::size_t i, std::string text) {
    Shown& last = shown[b][i];
    if (!last.valid || last.input != text) {
      pictures[b][i].Format(text, 0, last.output);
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
    if (c.sum != Sum::kNone) return NumberText(b, i, sums[b][i]);
    if (made_ahead != nullptr && (b == kGroupHeader || b == kDetail)) {
      const auto& texts = b == kGroupHeader ? made_ahead->group_header : made_ahead->detail;
      if (i < texts.size()) return texts[i];
    }
    if (c.text_value) {
      if (!c.picture.empty()) return PictureText(b, i, c.text_value());
      value_text = c.text_value();
      return value_text;
    }
    if (c.number_value) return NumberText(b, i, c.number_value());
    return c.text;
  }
  std::string value_text;

  void DrawBand(int b, int oy) {
    const Band& band = BandAt(b);
    for (std::size_t i = 0; i < band.controls.size(); ++i) {
      const Control& c = band.controls[i];
      const Place& place = places[b][i];
      std::string_view s = ValueOf(b, i);
      if (place.number) {
        const std::size_t first = s.find_first_not_of(' ');
        s.remove_prefix(first == std::string_view::npos ? s.size() : first);
      } else {
        s = RTrimmed(s);
      }
      if (s.empty()) continue;
      PlacedText& t = job->NextText();  // the page's own entry keeps its room from page to page
      t.text.assign(s);
      t.x = static_cast<int>(std::lround(place.x * condense));
      t.baseline = oy + c.y + static_cast<int>(std::lround(metrics.ascent));
      t.right_aligned = place.right_aligned;
      // Only a value beyond the field's room is condensed into it: a number with more digits
      // than the layout provides for, or a text of a face wider than its digits; on a page
      // condensed across, every text.
      const double width = Width(s);
      if (condense < 1) {
        t.width = static_cast<int>(std::lround(std::min(width, place.room) * condense));
      } else {
        t.width = width > place.room ? static_cast<int>(place.room) : 0;
      }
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
    DrawBand(kPageHeader, header_y);
  }

  void FinishPage() {
    DrawBand(kPageFooter, footer_y);
    pipeline->Submit(*job);
    job = nullptr;
    page_open = false;
  }

  // Places a band of the body, first breaking the page when it (with `keep_with` more height
  // that must follow it on the same page) does not fit the rest of the body.
  void PlaceBodyBand(int b, int keep_with = 0) {
    const Band& band = BandAt(b);
    if (heights[b] == 0 && band.controls.empty()) return;
    if (cursor > 0 && cursor + heights[b] + keep_with > body_h) {
      FinishPage();
      StartPage();
    }
    DrawBand(b, body_y + cursor);
    cursor += heights[b];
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
    Note(pipeline->TakeError());
  }
};

Report::Report(Layout layout) : impl_(std::make_unique<Impl>(std::move(layout))) {}

Report::~Report() { Close(); }

Status Report::Open(const Output& output) {
  Impl& m = *impl_;
  if (m.opened) return Status::Failure("the report is already open");
  Status status;
  if (!output.image_dir.empty() &&
      !(m.wmf = MakeWmfWriter(output.image_dir, status, output.placed_images))) {
    return status;
  }
  if (!output.pdf_path.empty() && !(m.pdf = MakePdfWriter(output.pdf_path, status))) {
    return status;
  }
  if (!output.png_dir.empty() && output.png_pages > 0 &&
      !(m.png = MakePngWriter(output.png_dir, 100, output.png_pages, status))) {
    return status;
  }
  for (PageSink* s : {m.wmf.get(), m.pdf.get(), m.png.get()}) {
    if (s != nullptr) m.sinks.push_back(s);
  }
  m.pipeline = std::make_unique<PagePipeline>(m.sinks, SeveralProcessors());
  m.opened = true;
  return Status::Ok();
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

void Report::PrintDetail(const DetailTexts& texts) {
  Impl& m = *impl_;
  m.made_ahead = &texts;
  try {
    PrintDetail();
  } catch (...) {
    m.made_ahead = nullptr;
    throw;
  }
  m.made_ahead = nullptr;
}

void Report::PrintDetail() {
  Impl& m = *impl_;
  if (!m.Printable()) return;
  if (!m.page_open) m.StartPage();
  std::string value = m.made_ahead != nullptr ? std::string(m.made_ahead->break_value)
                      : m.layout.break_value ? m.layout.break_value()
                                             : std::string();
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

PageFileList Report::PageFiles() const {
  impl_->Settle();
  return impl_->wmf ? impl_->wmf->PageFiles() : PageFileList();
}

const std::vector<std::string>& Report::PreviewImages() const {
  impl_->Settle();
  return impl_->png ? impl_->png->Files() : impl_->no_files;
}

std::string Report::PdfPath() const { return impl_->pdf ? impl_->pdf->Files().front() : ""; }

int Report::PageCount() const { return impl_->page_no; }

double Report::TextPoints() const {
  const Impl& m = *impl_;
  return m.prepared ? m.layout.font.size * m.geometry.scale : 0;
}

double Report::TextCondensed() const { return impl_->condense; }

void Report::WaitForPages() { impl_->Settle(); }

const Status& Report::Error() const {
  impl_->Settle();
  return impl_->error;
}

void Report::Close() {
  Impl& m = *impl_;
  if (!m.opened || m.closed) return;
  if (m.page_open) m.FinishPage();
  m.Settle();
  for (PageSink* sink : m.sinks) m.Note(sink->Finish());
  m.closed = true;
}

}  // namespace tavir::report
