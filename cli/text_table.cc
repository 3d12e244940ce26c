/*
 * Prints in two passes, first measuring the header and every row, then writing them padded to
 * those widths.
 */
#include "cli/text_table.h"

#include <algorithm>

#include "outside/base/text.h"

namespace tavir {

void PrintTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right) {
  std::vector<std::size_t> width(header.size(), 0);
  auto measure = [&width](const std::vector<std::string>& row) {
    // Stops at the shorter of row and header, so a short row is accepted and surplus cells are not
    // printed.
    for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) {
      width[i] = std::max(width[i], CharCount(row[i]));
    }
  };
  measure(header);
  for (const auto& row : rows) measure(row);
  auto print = [&](const std::vector<std::string>& row) {
    std::string line;
    for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) {
      const std::size_t chars = CharCount(row[i]);
      const bool last = i + 1 == row.size();
      // The sizes are unsigned, hence the test before subtracting; a 3-character cell in a 5-wide
      // column gets 2 blanks.
      const std::string pad(width[i] > chars ? width[i] - chars : 0, ' ');
      if (i > 0) line += "  ";
      const bool at_right = i < right.size() && right[i];
      line += at_right ? pad + row[i] : row[i] + (last ? "" : pad);
    }
    out << line << '\n';
  };
  print(header);
  for (const auto& row : rows) print(row);
}

}  // namespace tavir
