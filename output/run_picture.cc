// The picture is laid out top to bottom on a 960-unit wide page: a heading, then each section's
// title and its bars. Bars are scaled to the largest value of their section; each bar carries its
// figure in words beside it, so the picture reads without the scale. Sizes are in SVG user units
// (a 960-unit picture printed across a landscape page keeps its texts above 7 points).
#include "output/run_picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "outside/base/number_style.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

constexpr int kWidth = 960;
constexpr int kMargin = 24;
constexpr int kLabelWidth = 300;  // the concept's code and description left of its bar
constexpr int kValueWidth = 190;  // the figure right of the longest bar
constexpr int kBarX = kMargin + kLabelWidth;
constexpr int kBarWidth = kWidth - kBarX - kValueWidth - kMargin;
// A comparison's figures ("3,827,533 → 3,649,779  (-177,754)") stand in a column of their own at
// the right, so its bars are shorter.
constexpr int kFiguresWidth = 300;
constexpr int kComparisonBarWidth = kWidth - kBarX - kFiguresWidth - kMargin;
constexpr char kFont[] = "DejaVu Sans, Liberation Sans, Arial, sans-serif";

// Light fills with dark outlines: legible in grey on paper, and each side its own hue.
struct Ink {
  const char* fill;
  const char* stroke;
};
constexpr Ink kBefore = {"#bcd4ec", "#2f5d8a"};
constexpr Ink kAfter = {"#f5cda4", "#8f4a0c"};
constexpr Ink kNegative = {"#f0c0c0", "#8a2f2f"};
constexpr char kText[] = "#1a1a1a";
constexpr char kAxis[] = "#7a7a7a";

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters have no place in XML 1.0 text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

// At most `chars` characters of `text`, with "…" when it was longer.
std::string Shortened(const std::string& text, std::size_t chars) {
  if (CharCount(text) <= chars) return text;
  return Cut(text, chars - 1) + "…";
}

// The drawing in hand: its elements and how far down it has come.
struct Drawing {
  explicit Drawing(const NumberStyle& s) : style(s) {}
  const NumberStyle& style;
  std::string body;
  int y = kMargin;

  // An amount to its unit, grouped as the style says.
  std::string Amount(double value) const { return Money(value, style); }

  void Text(int x, int baseline, const std::string& text, int size, const char* anchor = "start",
            bool bold = false) {
    body +=
        fmt::format(R"(<text x="{}" y="{}" font-size="{}" text-anchor="{}"{}>{}</text>)", x,
                    baseline, size, anchor, bold ? R"( font-weight="bold")" : "", Escaped(text));
    body += '\n';
  }
  void Bar(int x, int top, int width, int height, const Ink& ink) {
    body += fmt::format(
        R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}" stroke="{}" stroke-width="1"/>)", x,
        top, std::max(width, 1), height, ink.fill, ink.stroke);
    body += '\n';
  }
  void Line(int x1, int y1, int x2, int y2) {
    body += fmt::format(R"(<line x1="{}" y1="{}" x2="{}" y2="{}" stroke="{}" stroke-width="1"/>)",
                        x1, y1, x2, y2, kAxis);
    body += '\n';
  }
  void Swatch(int x, int baseline, const Ink& ink, const std::string& label) {
    Bar(x, baseline - 11, 14, 12, ink);
    Text(x + 20, baseline, label, 12);
  }
  void Heading(const std::string& title, const std::string& subtitle) {
    y += 20;
    Text(kMargin, y, title, 20, "start", true);
    y += 22;
    Text(kMargin, y, subtitle, 13);
    y += 14;
  }
  void SectionTitle(const std::string& title) {
    y += 34;
    Text(kMargin, y, title, 16, "start", true);
    y += 12;
  }
};

// The length of a bar of `value` where `largest` fills the bar area, `area` long.
int BarLength(double value, double largest, int area = kBarWidth) {
  if (largest <= 0) return 0;
  return static_cast<int>(std::lround(std::fabs(value) / largest * area));
}

struct ConceptTotal {
  std::string code, description;
  double before = 0, after = 0;
};

// The concepts in code order, with the adjustments of each side added in print order.
std::vector<ConceptTotal> ByConcept(const std::vector<PrintedLine>& before,
                                    const std::vector<PrintedLine>* after) {
  std::map<std::string, ConceptTotal> by_code;
  for (const PrintedLine& l : before) {
    ConceptTotal& c = by_code[Upper(RTrim(l.CONCEPTO))];
    c.code = RTrim(l.CONCEPTO);
    c.description = RTrim(l.DESCRIPCION);
    c.before += l.VLRRETCPT;
  }
  if (after) {
    for (const PrintedLine& l : *after) {
      ConceptTotal& c = by_code[Upper(RTrim(l.CONCEPTO))];
      if (c.code.empty()) c.code = RTrim(l.CONCEPTO);
      c.description = RTrim(l.DESCRIPCION);
      c.after += l.VLRRETCPT;
    }
  }
  std::vector<ConceptTotal> out;
  for (auto& [code, total] : by_code) out.push_back(std::move(total));
  return out;
}

// Each employee's adjustment (the sum of the lines), by employee code.
std::map<std::string, double> ByEmployee(const std::vector<PrintedLine>& lines) {
  std::map<std::string, double> out;
  for (const PrintedLine& l : lines) out[RTrim(l.EMPLEADO)] += l.VLRRETCPT;
  return out;
}

double Total(const std::vector<PrintedLine>& lines) {
  double sum = 0;
  for (const PrintedLine& l : lines) sum += l.VLRRETCPT;
  return sum;
}

// 1, 2, 2.5 or 5 times a power of ten, the least not under `value`.
double NiceStep(double value) {
  if (value <= 1) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * power >= value) return m * power;
  }
  return 10 * power;
}

struct Bucket {
  std::string first, second;  // the label's two lines
  int count = 0;
};

// The employees counted by the size of their adjustment: those below zero, those without an
// adjustment, then up to six ranges of one round width.
std::vector<Bucket> SizeBuckets(const std::map<std::string, double>& employees,
                                const NumberStyle& style) {
  int negative = 0, zero = 0;
  double largest = 0;
  for (const auto& [code, total] : employees) {
    if (total < 0) ++negative;
    if (total == 0) ++zero;
    largest = std::max(largest, total);
  }
  std::vector<Bucket> out;
  if (negative > 0) out.push_back({"negativo", "", negative});
  if (zero > 0) out.push_back({"sin reajuste", "", zero});
  if (largest <= 0) return out;
  const double step = NiceStep(largest / 6);
  const int ranges = std::max(1, static_cast<int>(std::ceil(largest / step)));
  const std::size_t first = out.size();
  for (int i = 0; i < ranges; ++i) {
    Bucket b;
    b.first = i == 0 ? "hasta" : "más de " + Money(i * step, style);
    b.second = (i == 0 ? "" : "hasta ") + Money((i + 1) * step, style);
    out.push_back(b);
  }
  for (const auto& [code, total] : employees) {
    if (total <= 0) continue;
    const int i = std::min(ranges - 1, static_cast<int>(std::ceil(total / step)) - 1);
    out[first + static_cast<std::size_t>(std::max(i, 0))].count += 1;
  }
  return out;
}

std::string Plural(int n, const char* one, const char* many, const NumberStyle& style) {
  return Count(n, style) + " " + (n == 1 ? one : many);
}

// The concept bars of one run; the words of each go into `desc`.
void DrawConcepts(Drawing& d, const std::vector<ConceptTotal>& concepts, std::string& desc) {
  double largest = 0;
  for (const ConceptTotal& c : concepts) largest = std::max(largest, std::fabs(c.before));
  for (const ConceptTotal& c : concepts) {
    d.y += 24;
    const std::string label = Shortened(c.code + "  " + c.description, 38);
    d.Text(kBarX - 10, d.y - 5, label, 12, "end");
    const int length = BarLength(c.before, largest);
    d.Bar(kBarX, d.y - 18, length, 16, c.before < 0 ? kNegative : kBefore);
    d.Text(kBarX + length + 8, d.y - 5, d.Amount(c.before), 12);
    desc += " " + c.code + " " + c.description + ": " + d.Amount(c.before) + ".";
  }
  d.Line(kBarX, d.y - 24 * static_cast<int>(concepts.size()) - 2, kBarX, d.y + 2);
}

// Vertical bars of counts, each with its two-line label below.
void DrawCounts(Drawing& d, const std::vector<Bucket>& buckets, std::string& desc) {
  if (buckets.empty()) return;
  constexpr int kChartHeight = 170;
  int most = 0;
  for (const Bucket& b : buckets) most = std::max(most, b.count);
  const int slot = (kWidth - 2 * kMargin) / static_cast<int>(buckets.size());
  const int bar = std::min(90, slot - 16);
  const int base = d.y + 24 + kChartHeight;
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    const Bucket& b = buckets[i];
    const int center = kMargin + slot * static_cast<int>(i) + slot / 2;
    const int height =
        most > 0 ? static_cast<int>(std::lround(1.0 * b.count / most * kChartHeight)) : 0;
    if (b.count > 0) d.Bar(center - bar / 2, base - height, bar, height, kBefore);
    d.Text(center, base - height - 6, Count(b.count, d.style), 12, "middle", true);
    const int size = buckets.size() > 7 ? 10 : 11;  // two ranges' labels never meet
    d.Text(center, base + 18, b.first, size, "middle");
    if (!b.second.empty()) d.Text(center, base + 33, b.second, size, "middle");
    desc += " " + b.first + (b.second.empty() ? "" : " " + b.second) + ": " +
            Plural(b.count, "empleado", "empleados", d.style) + ".";
  }
  d.Line(kMargin, base, kWidth - kMargin, base);
  d.y = base + 36;
}

std::string Document(const Drawing& d, const std::string& id, const std::string& title,
                     const std::string& desc) {
  const int height = d.y + kMargin;
  std::string svg = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" )"
      R"(role="img" aria-labelledby="{2}-titulo {2}-descripcion" font-family="{3}" fill="{4}">)"
      "\n",
      kWidth, height, Escaped(id), kFont, kText);
  svg += fmt::format("<title id=\"{}-titulo\">{}</title>\n", Escaped(id), Escaped(title));
  svg += fmt::format("<desc id=\"{}-descripcion\">{}</desc>\n", Escaped(id), Escaped(desc));
  svg +=
      fmt::format(R"(<rect x="0" y="0" width="{}" height="{}" fill="#ffffff"/>)", kWidth, height);
  svg += '\n';
  svg += d.body;
  svg += "</svg>\n";
  return svg;
}

}  // namespace

std::string RunPictureSvg(const std::vector<PrintedLine>& lines, const std::string& title,
                          const std::string& id, const NumberStyle& style) {
  const std::vector<ConceptTotal> concepts = ByConcept(lines, nullptr);
  const std::map<std::string, double> employees = ByEmployee(lines);
  Drawing d(style);
  const std::string summary =
      "Reajuste total " + d.Amount(Total(lines)) + " en " +
      Plural(static_cast<int>(lines.size()), "línea", "líneas", style) + " de " +
      Plural(static_cast<int>(employees.size()), "empleado", "empleados", style);
  d.Heading(title, summary);
  std::string desc = summary + ".";
  if (lines.empty()) {
    d.y += 30;
    d.Text(kMargin, d.y, "La corrida no imprimió líneas.", 13);
    return Document(d, id, title, desc + " La corrida no imprimió líneas.");
  }
  d.SectionTitle("Reajuste por concepto");
  desc += " Reajuste por concepto:";
  DrawConcepts(d, concepts, desc);
  d.SectionTitle("Empleados por tamaño del reajuste");
  desc += " Empleados por tamaño del reajuste:";
  DrawCounts(d, SizeBuckets(employees, style), desc);
  return Document(d, id, title, desc);
}

std::string ComparisonPictureSvg(const std::vector<PrintedLine>& before,
                                 const std::vector<PrintedLine>& after,
                                 const std::string& before_name, const std::string& after_name,
                                 const std::string& title, const std::string& id,
                                 const NumberStyle& style) {
  const double total_before = Total(before), total_after = Total(after);
  Drawing d(style);
  const std::string summary = "Reajuste total: " + before_name + " " + d.Amount(total_before) +
                              "; " + after_name + " " + d.Amount(total_after) + "; diferencia " +
                              d.Amount(total_after - total_before);
  d.Heading(title, summary);
  std::string desc = summary + ".";

  d.SectionTitle("Reajuste por concepto");
  d.y += 20;
  d.Swatch(kBarX, d.y, kBefore, before_name);
  d.Swatch(kBarX + 200, d.y, kAfter, after_name);
  desc += " Reajuste por concepto, " + before_name + " y " + after_name + ":";
  const std::vector<ConceptTotal> concepts = ByConcept(before, &after);
  double largest = 0;
  for (const ConceptTotal& c : concepts) {
    largest = std::max({largest, std::fabs(c.before), std::fabs(c.after)});
  }
  const int top = d.y + 6;
  for (const ConceptTotal& c : concepts) {
    d.y += 34;
    d.Text(kBarX - 10, d.y - 11, Shortened(c.code + "  " + c.description, 38), 12, "end");
    const int a = BarLength(c.before, largest, kComparisonBarWidth);
    const int b = BarLength(c.after, largest, kComparisonBarWidth);
    d.Bar(kBarX, d.y - 28, a, 12, c.before < 0 ? kNegative : kBefore);
    d.Bar(kBarX, d.y - 15, b, 12, c.after < 0 ? kNegative : kAfter);
    std::string figures = d.Amount(c.before) + " → " + d.Amount(c.after);
    if (c.after != c.before) {
      figures +=
          "  (" + std::string(c.after > c.before ? "+" : "") + d.Amount(c.after - c.before) + ")";
    }
    d.Text(kWidth - kMargin, d.y - 11, figures, 12, "end", c.after != c.before);
    desc += " " + c.code + " " + c.description + ": " + d.Amount(c.before) + " y " +
            d.Amount(c.after) + ".";
  }
  d.Line(kBarX, top, kBarX, d.y + 2);

  // What changed for the employees: their adjustment rose, fell or stayed; they came or went.
  const std::map<std::string, double> was = ByEmployee(before), is = ByEmployee(after);
  int more = 0, less = 0, same = 0, added = 0, gone = 0;
  for (const auto& [code, total] : was) {
    auto it = is.find(code);
    if (it == is.end()) {
      ++gone;
    } else if (it->second > total) {
      ++more;
    } else if (it->second < total) {
      ++less;
    } else {
      ++same;
    }
  }
  for (const auto& [code, total] : is) added += was.count(code) == 0;
  struct Row {
    std::string label;
    int count;
  } const rows[] = {{"con más reajuste", more},
                    {"con menos reajuste", less},
                    {"con el mismo reajuste", same},
                    {"solo en " + after_name, added},
                    {"solo en " + before_name, gone}};
  d.SectionTitle("Empleados");
  desc += " Empleados:";
  int most = 1;
  for (const Row& r : rows) most = std::max(most, r.count);
  for (const Row& r : rows) {
    d.y += 24;
    const std::string& label = r.label;
    d.Text(kBarX - 10, d.y - 5, label, 12, "end");
    const int length = BarLength(r.count, most, kComparisonBarWidth);
    if (r.count > 0) d.Bar(kBarX, d.y - 18, length, 16, kAfter);
    d.Text(kBarX + length + 8, d.y - 5, Count(r.count, d.style), 12);
    desc += " " + label + ": " + Count(r.count, d.style) + ".";
  }
  return Document(d, id, title, desc);
}

}  // namespace tavir
