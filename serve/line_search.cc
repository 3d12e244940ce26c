/*
 * Finds, adds up and orders printed lines held in memory. FindLines narrows a run's lines to a
 * list of pointers, which the sum functions group and SortLines reorders, while SortSums orders
 * the groups. Matching words and building text sort keys both go through FoldForSearch, so case
 * and accents count in neither. The pointers lead into the vector given to FindLines, which must
 * outlive them and must not be resized meanwhile.
 */
#include "serve/line_search.h"

#include <algorithm>
#include <map>
#include <utility>

#include "outside/base/text.h"

namespace tavir {
namespace {

// The Latin-1 letters U+00C0 to U+00FF (UTF-8 C3 80 to C3 BF) without their accents, in lower
// case; '\0' where the character is no letter (×, ÷).
constexpr char kLatin1Letters[] =
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyts"
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";

// Folds first and splits after, so the words compare directly with a haystack folded the same way.
// Repeated or outer blanks give no empty word, and a blank text gives an empty list.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : FoldForSearch(text)) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string holds an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Each word may lie anywhere, in any order, even inside a longer word. The four fields are joined
// by spaces and no word contains one, so a match cannot run from one field into the next.
bool Finds(const PrintedLine& l, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  const std::string haystack = FoldForSearch(RTrim(l.EMPLEADO) + " " + RTrim(l.APENMB) + " " +
                                             RTrim(l.CONCEPTO) + " " + RTrim(l.DESCRIPCION));
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return haystack.find(w) != std::string::npos; });
}

// A sort key: a folded text or a number.
struct Key {
  // Empty for the numeric orders, so the comparison falls through to the number.
  std::string text;
  double number = 0;
  bool operator<(const Key& o) const { return text != o.text ? text < o.text : number < o.number; }
};

// The last return serves "reajuste" but would take an unknown name too, so SortLines checks the
// name against LineOrders first. A column added to that list needs its branch here.
Key LineKey(const PrintedLine& l, const std::string& order) {
  if (order == "empleado") return {FoldForSearch(RTrim(l.EMPLEADO))};
  if (order == "nombre") return {FoldForSearch(RTrim(l.APENMB))};
  if (order == "concepto") return {FoldForSearch(RTrim(l.CONCEPTO))};
  if (order == "descripcion") return {FoldForSearch(RTrim(l.DESCRIPCION))};
  if (order == "factor") return {"", l.FCTBSC};
  if (order == "slrant") return {"", l.SLRANT};
  if (order == "slract") return {"", l.SLRACT};
  if (order == "horas") return {"", l.HORPGDCPT};
  if (order == "pagado") return {"", l.VLRPGDCPT};
  if (order == "total") return {"", l.VLRTTLCPT};
  return {"", l.VLRRETCPT};
}

// Mirrors LineKey: "reajuste" is the fall-through, and SortSums lets through only the names in
// SumOrders.
Key SumKey(const LineSum& s, const std::string& order) {
  if (order == "codigo") return {FoldForSearch(s.code)};
  if (order == "nombre") return {FoldForSearch(s.name)};
  if (order == "lineas") return {"", static_cast<double>(s.lines)};
  if (order == "horas") return {"", s.horas};
  if (order == "pagado") return {"", s.pagado};
  if (order == "total") return {"", s.total};
  return {"", s.reajuste};
}

// Sorts `items` by the keys `key_of` gives, computed once each; stable.
template <class T, class KeyOf>
void SortByKey(std::vector<T>& items, bool descending, KeyOf key_of) {
  // Sorting pairs of key and position folds each text once instead of at every comparison, and
  // leaves the items in place until their order is known.
  std::vector<std::pair<Key, std::size_t>> keyed;
  keyed.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keyed.emplace_back(key_of(items[i]), i);
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    // Descending swaps the operands instead of reversing the result, so equal keys keep their
    // incoming order in both directions.
    return descending ? b.first < a.first : a.first < b.first;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& [key, i] : keyed) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

void Add(LineSum& sum, const PrintedLine& l) {
  sum.lines += 1;
  sum.horas += l.HORPGDCPT;
  sum.pagado += l.VLRPGDCPT;
  sum.total += l.VLRTTLCPT;
  sum.reajuste += l.VLRRETCPT;
}

// One sum per value of `code_of`, in the order of each one's first line.
template <class CodeOf, class NameOf>
std::vector<LineSum> SumsBy(const std::vector<const PrintedLine*>& lines, CodeOf code_of,
                            NameOf name_of) {
  std::vector<LineSum> sums;
  // Holds positions in sums, not pointers, because the vector may move its elements as it grows.
  std::map<std::string, std::size_t> at;
  for (const PrintedLine* l : lines) {
    const std::string code = code_of(*l);
    // A new code gets the position its sum is about to take; a known one keeps its own. Codes A,
    // B, A give 0, 1 and 0 again, so the third line adds to the first sum.
    auto [it, fresh] = at.emplace(code, sums.size());
    if (fresh) {
      sums.emplace_back();
      sums.back().code = code;
      // The name is taken from the code's first line; a different name on a later line does not
      // change it.
      sums.back().name = name_of(*l);
    }
    Add(sums[it->second], *l);
  }
  return sums;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3 && i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      // The second byte less 0x80 is the table's index, 0 to 63: "Ñ" is C3 91, so index 17, which
      // holds 'n'.
      if (next >= 0x80 && next <= 0xBF && kLatin1Letters[next - 0x80] != '\0') {
        out += kLatin1Letters[next - 0x80];
        // Skips the pair's second byte, since the loop's own step passes only the first.
        ++i;
        continue;
      }
    }
    // A C3 whose pair is no letter lands here and is copied, and its second byte follows on the
    // next turn, so "×" stays C3 97.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  return out;
}

std::vector<const PrintedLine*> FindLines(const std::vector<PrintedLine>& all,
                                          const LineSearch& search) {
  const std::vector<std::string> words = Words(search.words);
  std::vector<const PrintedLine*> found;
  for (const PrintedLine& l : all) {
    if (!search.empleado.empty() && !SameText(l.EMPLEADO, search.empleado)) continue;
    if (!search.concepto.empty() && !SameCode(l.CONCEPTO, search.concepto)) continue;
    if (!Finds(l, words)) continue;
    found.push_back(&l);
  }
  return found;
}

LineSum SumOf(const std::vector<const PrintedLine*>& lines) {
  LineSum sum;
  for (const PrintedLine* l : lines) Add(sum, *l);
  return sum;
}

// Trimming and upper case bring "r101" and "R101 " into one sum, with the code R101.
std::vector<LineSum> SumsByConcept(const std::vector<const PrintedLine*>& lines) {
  return SumsBy(
      lines, [](const PrintedLine& l) { return Upper(RTrim(l.CONCEPTO)); },
      [](const PrintedLine& l) { return RTrim(l.DESCRIPCION); });
}

// Only trailing blanks are taken off here, so employee codes that differ in case make separate
// sums.
std::vector<LineSum> SumsByEmployee(const std::vector<const PrintedLine*>& lines) {
  return SumsBy(
      lines, [](const PrintedLine& l) { return RTrim(l.EMPLEADO); },
      [](const PrintedLine& l) { return RTrim(l.APENMB); });
}

const std::vector<std::string>& LineOrders() {
  static const std::vector<std::string> orders = {"empleado", "nombre", "concepto", "descripcion",
                                                  "factor",   "slrant", "slract",   "horas",
                                                  "pagado",   "total",  "reajuste"};
  return orders;
}

const std::vector<std::string>& SumOrders() {
  static const std::vector<std::string> orders = {"codigo", "nombre", "lineas",  "horas",
                                                  "pagado", "total",  "reajuste"};
  return orders;
}

// Moves the pointers only; the lines themselves stay where they are.
void SortLines(std::vector<const PrintedLine*>& lines, const std::string& order, bool descending) {
  if (std::find(LineOrders().begin(), LineOrders().end(), order) == LineOrders().end()) return;
  SortByKey(lines, descending, [&](const PrintedLine* l) { return LineKey(*l, order); });
}

void SortSums(std::vector<LineSum>& sums, const std::string& order, bool descending) {
  if (std::find(SumOrders().begin(), SumOrders().end(), order) == SumOrders().end()) return;
  SortByKey(sums, descending, [&](const LineSum& s) { return SumKey(s, order); });
}

}  // namespace tavir
