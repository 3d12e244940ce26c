// Test helpers for the report's files: the text of each page of a PDF (pdftotext -layout, from
// poppler-utils) and the output of a command.
#pragma once

#include <string>
#include <vector>

namespace tavir::testing {

// Standard output of a shell command; `status` gets its exit status.
std::string CommandOutput(const std::string& command, int* status = nullptr);
// The text of each page of the PDF, laid out as on the page; empty when pdftotext fails.
std::vector<std::string> PdfPages(const std::string& pdf_path);
// One word of a PDF page with its box in points from the page's top left corner.
struct PdfWord {
  int page = 0;  // 1-based
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};
// Every word of the PDF (pdftotext -bbox), page by page in reading order.
std::vector<PdfWord> PdfWords(const std::string& pdf_path);

// How often `needle` occurs in `text`.
int Occurrences(const std::string& text, const std::string& needle);

}  // namespace tavir::testing
