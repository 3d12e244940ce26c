// A small banded report engine. A layout (bands of positioned texts and fields, in thousandths of
// an inch) is given as data; fields read their values through bound functions at the moment
// their band prints. The engine prints a page header and footer on every page, a group header
// and footer around the detail lines of each value of a break field, keeps running sums per group
// and for the whole report, and breaks pages when the next band does not fit the body. Each page
// is streamed as it is finished: to a Windows metafile (one file per page, listed in order), into
// one PDF of the whole report, and the first pages to PNG images for the preview.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavir::report {

enum class Sum { kNone, kGroup, kReport };

// One text or field of a band. A fixed text has `text` set and no source.
struct Control {
  std::string text;
  std::string picture;  // "s40", "S4", "d6.", "t4.", "n9", "N-9.2", "pPagina <<<#p", ...
  int x = 0, y = 0, width = 0, height = 0;  // 0 width or height: the picture's or text's size
  std::function<std::string()> text_value;  // text pictures
  std::function<double()> number_value;     // number, date (day number) and time pictures
  Sum sum = Sum::kNone;      // kGroup/kReport: shows the running sum of number_value over details
  bool page_number = false;  // shows the page number through `picture` ("pPagina <<<#p")
};

struct Band {
  int x = 0, y = 0, width = 0, height = 0;  // header and footer of a page are placed absolutely
  std::vector<Control> controls;
};

struct Font {
  std::string face = "Draft 12cpi";
  int size = 8;  // points
  int color = 0;
  int style = 400;  // weight (100..900); 0x1000 adds italics
};

struct Layout {
  int paper_width = 14000, paper_height = 11000;
  int body_x = 365, body_y = 1927, body_width = 13313, body_height = 8323;
  Band page_header, group_header, detail, group_footer, page_footer;
  std::function<std::string()> break_value;  // the group break field
  Font font;
};

// Where the finished pages go.
struct Output {
  std::string image_dir;  // page metafiles are written here, one file per page
  std::string pdf_path;   // the whole report as one PDF
  std::string png_dir;    // preview images of the first pages (empty: none)
  int png_pages = 3;      // how many pages get a preview image
};

class Report {
 public:
  explicit Report(Layout layout);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Prepares the output. False, with a reason in `error`, when a file cannot be created.
  bool Open(const Output& output, std::string& error);
  // Gives every control the font (the user's choice of font).
  void SetFont(const Font& font);
  void SetLandscape();
  // Prints the detail band, with the group footer/header and page break it brings.
  void PrintDetail();
  // Ends the last page: the pending group footer and the page footer are printed. A report that
  // printed no detail line still gets one page with its header and footer.
  void EndLastPage();
  // Page metafiles in page order; the list grows as pages are finished.
  const std::vector<std::string>& PageImages() const;
  // The PNG preview images written so far.
  const std::vector<std::string>& PreviewImages() const;
  std::string PdfPath() const;
  int PageCount() const;
  // The first failure to write a page file, or empty. Printing goes on after a failure so the
  // run can finish; the files stay as far as they got.
  const std::string& Error() const;
  // Closes the output files; nothing more can be printed.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A value shown through a picture: text pictures take the text, the others the number.
// Digits are grouped by thousands with "," and decimals follow "."; a number that fits its
// picture only without the group separators drops them, and one too wide even so shows as "#" in
// the picture's width; negative numbers always show a leading "-". A
// picture that is not understood shows the plain text (or the number when the text is empty).
std::string FormatPicture(const std::string& picture, const std::string& text, double number);
// How many characters a picture shows ("s40": 40, "d6.": 10, "t4.": 8, "N-9.2": 9); 0 when the
// picture is empty or not understood.
int PictureChars(const std::string& picture);
// True for the number pictures ("n9", "N-9.2"): their values are right-aligned in their width.
bool IsNumberPicture(const std::string& picture);

}  // namespace tavir::report
