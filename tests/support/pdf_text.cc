/*
 * Runs shell commands and turns the poppler tools' output into pages and words. PdfPages and
 * PdfWords both get their text through CommandOutput; only PdfPages looks at the exit status,
 * while PdfWords simply finds no words in empty output.
 */
#include "support/pdf_text.h"

#include <sys/wait.h>

#include <cstdio>
#include <regex>

namespace tavir::testing {

std::string CommandOutput(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    if (status != nullptr) *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  // A child ended by a signal has no exit code, so it gives -1, like a failed popen.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::vector<std::string> PdfPages(const std::string& pdf_path) {
  int status = 0;
  std::string text = CommandOutput("pdftotext -layout '" + pdf_path + "' - 2>/dev/null", &status);
  std::vector<std::string> pages;
  if (status != 0) return pages;
  std::size_t start = 0;
  // A page is the text up to its form feed, and anything after the last one is dropped: "A\fB\f"
  // gives "A" and "B".
  for (std::size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1) {
    pages.push_back(text.substr(start, ff - start));
  }
  return pages;
}

std::vector<PdfWord> PdfWords(const std::string& pdf_path) {
  std::string html = CommandOutput("pdftotext -bbox '" + pdf_path + "' - 2>/dev/null");
  std::vector<PdfWord> words;
  std::regex re(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  int page = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) {
    const std::smatch& m = *it;
    // The pattern's "<page " branch captures nothing, so an unmatched group 1 marks a page start;
    // counting it before its words makes pages 1-based.
    if (!m[1].matched) {
      ++page;
      continue;
    }
    std::string text = m[5].str();
    for (auto [from, to] :
         {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}}) {
      for (std::size_t p; (p = text.find(from)) != std::string::npos;) {
        text.replace(p, std::string(from).size(), to);
      }
    }
    words.push_back(PdfWord{page, text, std::stod(m[1].str()), std::stod(m[2].str()),
                            std::stod(m[3].str()), std::stod(m[4].str())});
  }
  return words;
}

int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t pos = 0; (pos = text.find(needle, pos)) != std::string::npos;
       pos += needle.size()) {
    ++n;
  }
  return n;
}

}  // namespace tavir::testing
