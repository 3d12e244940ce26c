// A table for the terminal: each column as wide as its widest cell, columns two blanks apart,
// the last column left as long as it is.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavir {

// Prints `header` and `rows` (each as many cells as the header); `right` says which columns
// stand at their right edge (numbers).
void PrintTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right);

}  // namespace tavir
