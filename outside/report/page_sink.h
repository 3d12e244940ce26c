// Internal to the report engine (outside/report/).
// Where the report engine's finished pages go. A page sink
// receives one page at a time: its size, the font of its texts, the texts placed on it, and the
// end of the page, at which it writes the page out, so no sink holds more than the page in hand.
// A sink may also have its pages made on other threads, several at once, and write them in their
// order (NewMaker, WriteMade): the same bytes as when each page is drawn in its turn.
// Three sinks exist: Windows metafiles (wmf_writer.h), one PDF of the whole report
// (pdf_writer.h) and PNG images of the first pages for the preview (png_writer.h). Positions are
// thousandths of an inch from the top left corner of the paper.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "outside/base/page_file_list.h"
#include "outside/base/status.h"
#include "outside/report/fonts.h"

namespace tavir::report {

// One text on a page.
struct PlacedText {
  std::string text;  // UTF-8
  int x = 0;         // left edge; the right edge when right_aligned
  int baseline = 0;
  int width = 0;  // the width the text is drawn in (condensed or spread to it); 0: its own
  bool right_aligned = false;
};

struct PageGeometry {
  int width = 14000, height = 11000;  // the paper
  // Drawing scale: positions are multiplied by it (below 1 when a layout is shrunk to fit).
  double scale = 1;
};

// What a sink makes of one page before it is written in its turn (its bytes, compressed, or a
// file written already), with the page's outcome.
class MadePage {
 public:
  virtual ~MadePage() = default;
  Status status;
};

// Makes whole pages for one sink apart from the others (PageSink::NewMaker): one maker per
// thread, several pages at once, each page from nothing but its own contents and number.
class PageMaker {
 public:
  virtual ~PageMaker() = default;
  // Page `number` (from 1) made; null when this page must be drawn in its turn instead
  // (BeginPage, Text, EndPage), for example the first page of a font.
  virtual std::unique_ptr<MadePage> Make(int number, const PageGeometry& geometry,
                                         const PageFont& font,
                                         std::span<const PlacedText> texts) = 0;
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  // A maker of this sink's pages for another thread; null (the default) when every page is drawn
  // in its turn. Made pages are given back, in page order, to WriteMade.
  virtual std::unique_ptr<PageMaker> NewMaker() { return nullptr; }
  // Writes a page a maker made, in its turn: the page's outcome, as EndPage's.
  virtual Status WriteMade(MadePage& /*made*/) { return Status::Ok(); }
  // A failure, with its reason, when the page cannot be started.
  virtual Status BeginPage(const PageGeometry& geometry, const PageFont& font) = 0;
  virtual void Text(const PlacedText& text) = 0;
  // Writes the page out; a failure when it cannot be written.
  virtual Status EndPage() = 0;
  // Completes the output (the PDF's trailer). Further pages are refused.
  virtual Status Finish() = 0;
  // The files written so far: one per page for the image sinks, the PDF for the PDF sink.
  virtual const std::vector<std::string>& Files() const = 0;
  // The same as a list that holds no name per page (see page_file_list.h).
  virtual PageFileList PageFiles() const { return PageFileList(Files()); }
};

}  // namespace tavir::report
