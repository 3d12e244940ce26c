// A small banded report engine. A layout (bands of positioned texts and fields, in thousandths of
// an inch) is given as data; fields read their values through bound functions at the moment
// their band prints. The engine prints a page header and footer on every page, a group header
// and footer around the detail lines of each value of a break field, keeps running sums per group
// and for the whole report, and breaks pages when the next band does not fit the body. Each page
// is streamed as it is finished: to a Windows metafile (one file per page, listed in order), into
// one PDF of the whole report, and the first pages to PNG images for the preview.
//
// Every figure is legible in any font: before the first page the engine gives each field the room
// its widest value needs in the report's font, with a blank between neighbouring fields, moving
// fields to the right where the layout's positions leave too little room (fields keep their order
// and a column of several bands stays one column), spreads the columns over the paper's free
// width, and draws the whole page scaled down when even so it is wider than the paper, never
// under 7 points (a font chosen smaller is drawn at its own size): a page that needs more is
// drawn condensed across, every position and text narrower at its full height.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outside/base/page_file_list.h"
#include "outside/base/placed_files.h"
#include "outside/base/status.h"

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
  // Number pictures: the whole digits the field shows without touching its neighbours; 0: as
  // many as the picture holds. A value with more digits still shows in full, into the free room
  // to its left.
  int digits = 0;
  bool right_aligned = false;  // a fixed text that ends at x (a heading over a number column)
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
  // The width of one picture position the positions were drawn for: a number field's right edge
  // is its x plus its picture's positions at this pitch.
  int char_pitch = 67;
};

// Where the finished pages go.
struct Output {
  std::string image_dir;  // page metafiles are written here, one file per page (empty: none)
  std::string pdf_path;   // the whole report as one PDF
  std::string png_dir;    // preview images of the first pages (empty: none)
  int png_pages = 3;      // how many pages get a preview image
  // Optional: page n's metafile goes straight to its delivered name (placed_images->Write(n)),
  // and to image_dir only where that name is taken.
  std::shared_ptr<PlacedFiles> placed_images = nullptr;
};

// The texts of one detail line's fields made ahead (outside/report/field_texts.h), for example
// on another thread: the break value, and what each control of the group header and of the
// detail band shows, in the bands' order. A page number or a sum is the report's own either way.
struct DetailTexts {
  std::string_view break_value;
  std::span<const std::string_view> group_header, detail;
};

class Report {
 public:
  explicit Report(Layout layout);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Prepares the output. A failure, with its reason, when a file cannot be created.
  Status Open(const Output& output);
  // Gives every control the font (the user's choice of font).
  void SetFont(const Font& font);
  void SetLandscape();
  // Prints the detail band, with the group footer/header and page break it brings.
  void PrintDetail();
  // The same, the group header's and the detail band's fields showing `texts` (which must be
  // what they would show now); the sums still read their values.
  void PrintDetail(const DetailTexts& texts);
  // Ends the last page: the pending group footer and the page footer are printed. A report that
  // printed no detail line still gets one page with its header and footer.
  void EndLastPage();
  // Page metafiles in page order; the list grows as pages are finished. It holds a name per page:
  // for a report of any length, PageFiles.
  const std::vector<std::string>& PageImages() const;
  // The same pages as a list that makes each name when asked for (outside/base/page_file_list.h);
  // a page that could not be written has "". Empty when the report writes no metafiles.
  PageFileList PageFiles() const;
  // The PNG preview images written so far.
  const std::vector<std::string>& PreviewImages() const;
  std::string PdfPath() const;
  int PageCount() const;
  // The size in points the texts are drawn at: the font's size times the scale the page is drawn
  // at to fit its paper (see the top of this file); 0 before the first page.
  double TextPoints() const;
  // How much narrower than their own width the texts are drawn (1: not at all; see the top).
  double TextCondensed() const;
  // Waits until every page finished so far is written.
  void WaitForPages();
  // The first failure to write a page file (ok when there was none). Printing goes on after a
  // failure so the run can finish; the files stay as far as they got.
  const Status& Error() const;
  // Closes the output files; nothing more can be printed.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The font family the pages are drawn in for `face`: the installed family of that name, or the
// monospaced family that stands in for a face that is not installed.
std::string FamilyUsedFor(const std::string& face);
// True when `face` names an installed family (case ignored).
bool FaceInstalled(const std::string& face);

}  // namespace tavir::report
