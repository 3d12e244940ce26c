// The report preview. A batch program has no preview window: the preview writes the report as a
// PDF and its first pages as PNG images into a folder, says where they are, and asks whether to
// print when a person is at a terminal; otherwise the answer given on the command line stands. A
// reused folder is left holding this run's pages only.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tavir {

class PrintPreview {
 public:
  // dir: where the preview files go. in: the terminal to ask on, or null. default_answer: the
  // answer when nobody can be asked.
  PrintPreview(std::string dir, std::istream* in, std::ostream& out, bool default_answer);

  void Init(const std::vector<std::string>& page_images);
  // Shows the finished report (its PDF and preview pages); true when printing is asked for.
  bool Display(const std::string& pdf_path, const std::vector<std::string>& png_pages);
  void Dispose();
  const std::string& Dir() const { return dir_; }
  // Where Display puts the report's PDF in folder `dir` (its page images go there as page-*.png).
  static std::string ReportPath(const std::string& dir);
  // Whether a person answered the last Display's print question (not at the end of input).
  bool Answered() const { return answered_; }
  // Whether the last Display put the report and its pages into the folder.
  bool Copied() const { return copied_; }

 private:
  std::string dir_;
  std::istream* in_;
  std::ostream* out_;
  bool default_answer_;
  bool answered_ = false;
  std::size_t pages_ = 0;
  bool copied_ = false;
};

}  // namespace tavir
