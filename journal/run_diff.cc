/*
 * Compares two lists of printed lines and writes the result as text or CSV. DiffLines turns both
 * lists into sorted maps and walks them side by side, so each key comes out as removed, added,
 * changed or unchanged. The two writers read the resulting RunDiff and loop over the same table of
 * amounts that decides equality, so an entry in that table affects the comparison and both
 * outputs. Only amounts make a matched line changed; names and descriptions are not compared.
 */
#include "journal/run_diff.h"

#include <array>
#include <fstream>
#include <map>
#include <tuple>

#include "outside/base/decimal.h"
#include "outside/base/text.h"

namespace tavir {
namespace {

// The member pointer lets one loop read the same amount from any line, as in `line.*m.field`.
struct Amount {
  const char* column;
  const char* words;
  double PrintedLine::*field;
};

// The order here is the order of the amounts in the text and of the column pairs in the CSV, so
// moving an entry shifts the file's columns. The size must match the entries: a spare one would
// hold null pointers.
constexpr std::array<Amount, 9> kAmounts = {{
    {"FCTBSC", "Factor", &PrintedLine::FCTBSC},
    {"SLRANT", "Salario hora anterior", &PrintedLine::SLRANT},
    {"SLRACT", "Salario hora actual", &PrintedLine::SLRACT},
    {"HORANTCPT", "Horas anterior", &PrintedLine::HORANTCPT},
    {"HORACTCPT", "Horas actual", &PrintedLine::HORACTCPT},
    {"HORPGDCPT", "Horas pagadas", &PrintedLine::HORPGDCPT},
    {"VLRPGDCPT", "Valor pagado", &PrintedLine::VLRPGDCPT},
    {"VLRTTLCPT", "Total", &PrintedLine::VLRTTLCPT},
    {"VLRRETCPT", "Reajuste", &PrintedLine::VLRRETCPT},
}};

using LineKey = std::tuple<std::string, std::string, int>;

// Lines by employee, concept and place among that employee's lines of the concept.
std::map<LineKey, const PrintedLine*> ByKey(const std::vector<PrintedLine>& lines) {
  // The map points into `lines`, which must outlive it and stay unmodified meanwhile.
  std::map<LineKey, const PrintedLine*> keyed;
  std::map<std::pair<std::string, std::string>, int> seen;
  for (const PrintedLine& l : lines) {
    // Trailing blanks do not count in the match, nor does the concept's letter case; the
    // employee's case does.
    auto id = std::make_pair(RTrim(l.EMPLEADO), Upper(RTrim(l.CONCEPTO)));
    // The place starts at 0 for each employee and concept. If a concept is listed twice before and
    // once after, the two lines at place 0 are compared and the one at place 1 is reported as
    // removed.
    keyed[{id.first, id.second, seen[id]++}] = &l;
  }
  return keyed;
}

// The comparison is exact, with no tolerance, so a difference too small to show once rounded still
// makes a change.
bool SameAmounts(const PrintedLine& a, const PrintedLine& b) {
  for (const Amount& m : kAmounts) {
    if (a.*m.field != b.*m.field) return false;
  }
  return true;
}

// An added line has only its after side filled. A changed line is shown with the names and
// description it had before.
const PrintedLine& Shown(const LineChange& c) {
  return c.kind == LineChange::Kind::kAdded ? c.after : c.before;
}

}  // namespace

RunDiff DiffLines(const std::vector<PrintedLine>& before, const std::vector<PrintedLine>& after) {
  RunDiff d;
  d.lines_before = static_cast<long>(before.size());
  d.lines_after = static_cast<long>(after.size());
  // Both totals cover the full lists, unchanged lines included, so their difference is that of the
  // two runs and not just of the listed changes.
  for (const PrintedLine& l : before) d.total_before += l.VLRRETCPT;
  for (const PrintedLine& l : after) d.total_after += l.VLRRETCPT;
  const auto a = ByKey(before);
  const auto b = ByKey(after);
  auto ia = a.begin();
  auto ib = b.begin();
  while (ia != a.end() || ib != b.end()) {
    LineChange c;
    // Both maps are sorted, so the smaller key has no partner on the other side. With keys A, C
    // before and A, B after, A is matched, B is added because it sorts before C, and C is removed.
    // The end tests come first so that no finished iterator is read.
    if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) {
      c.kind = LineChange::Kind::kRemoved;
      c.before = *(ia++)->second;
    } else if (ia == a.end() || ib->first < ia->first) {
      c.kind = LineChange::Kind::kAdded;
      c.after = *(ib++)->second;
    } else {
      // The kind keeps its default, kChanged; a pair with equal amounts is only counted and never
      // reaches the list.
      c.before = *(ia++)->second;
      c.after = *(ib++)->second;
      if (SameAmounts(c.before, c.after)) {
        d.unchanged += 1;
        continue;
      }
    }
    d.changes.push_back(std::move(c));
  }
  return d;
}

void WriteDiffText(const RunDiff& diff, const std::string& before, const std::string& after,
                   std::ostream& out, const NumberStyle& style) {
  auto N = [&style](double v) { return Rate(v, style); };
  for (const LineChange& c : diff.changes) {
    const PrintedLine& l = Shown(c);
    out << RTrim(l.EMPLEADO) << " " << RTrim(l.APENMB) << "  " << RTrim(l.CONCEPTO) << " "
        << RTrim(l.DESCRIPCION) << ": ";
    switch (c.kind) {
      case LineChange::Kind::kAdded:
        out << "línea nueva, reajuste " << N(l.VLRRETCPT) << " (total " << N(l.VLRTTLCPT)
            << ", pagado " << N(l.VLRPGDCPT) << ")\n";
        break;
      case LineChange::Kind::kRemoved:
        out << "línea retirada, reajuste " << N(l.VLRRETCPT) << " (total " << N(l.VLRTTLCPT)
            << ", pagado " << N(l.VLRPGDCPT) << ")\n";
        break;
      case LineChange::Kind::kChanged: {
        out << "cambia";
        const char* sep = " ";
        for (const Amount& m : kAmounts) {
          if (c.before.*m.field == c.after.*m.field) continue;
          std::string was = N(c.before.*m.field), now = N(c.after.*m.field);
          // Rounded alike, the two would read as no change: shown in full.
          if (was == now)
            was = FormatNumber(c.before.*m.field), now = FormatNumber(c.after.*m.field);
          out << sep << m.words << " " << was << " -> " << now;
          sep = ", ";
        }
        out << '\n';
        break;
      }
    }
  }
  // The counts tie up with the sizes: removed, changed and unchanged make the lines before; added,
  // changed and unchanged make the lines after. With 2 added, 1 removed, 3 changed and 6
  // unchanged, that is 10 before and 11 after.
  long added = 0, removed = 0, changed = 0;
  for (const LineChange& c : diff.changes) {
    if (c.kind == LineChange::Kind::kAdded) ++added;
    if (c.kind == LineChange::Kind::kRemoved) ++removed;
    if (c.kind == LineChange::Kind::kChanged) ++changed;
  }
  auto count = [&style](long n) { return Count(n, style); };
  out << "Líneas: " << before << " " << count(diff.lines_before) << ", " << after << " "
      << count(diff.lines_after) << "; nuevas " << count(added) << ", retiradas " << count(removed)
      << ", cambiadas " << count(changed) << ", iguales " << count(diff.unchanged) << '\n'
      << "Total reajuste: " << before << " " << Money(diff.total_before, style) << ", " << after
      << " " << Money(diff.total_after, style) << ", diferencia "
      << Money(diff.total_after - diff.total_before, style) << '\n';
}

Status WriteDiffCsv(const RunDiff& diff, const std::string& path) {
  std::string text = "CAMBIO,EMPLEADO,APENMB,CONCEPTO,DESCRIPCION";
  for (const Amount& m : kAmounts) {
    text += std::string(",") + m.column + "_ANTES," + m.column + "_DESPUES";
  }
  text += "\r\n";
  for (const LineChange& c : diff.changes) {
    const PrintedLine& l = Shown(c);
    text += c.kind == LineChange::Kind::kAdded     ? "nueva"
            : c.kind == LineChange::Kind::kRemoved ? "retirada"
                                                   : "cambiada";
    for (const std::string* t : {&l.EMPLEADO, &l.APENMB, &l.CONCEPTO, &l.DESCRIPCION}) {
      text += ',';
      AppendCsvField(text, *t);
    }
    for (const Amount& m : kAmounts) {
      text += ',';
      // A side that does not exist leaves its field empty rather than 0, and the comma is still
      // written so that the columns stay aligned.
      if (c.kind != LineChange::Kind::kAdded) AppendNumber(text, c.before.*m.field);
      text += ',';
      if (c.kind != LineChange::Kind::kRemoved) AppendNumber(text, c.after.*m.field);
    }
    text += "\r\n";
  }
  // Binary mode keeps the "\r\n" endings as written on every platform. An existing file is
  // replaced.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing writes out what is still buffered and marks the stream on failure, so the one test
  // below covers opening, writing and closing.
  file.close();
  if (!file) return Status::Failure("No se puede escribir el archivo " + path);
  return Status::Ok();
}

}  // namespace tavir
