// The texts a band's fields show, made from the values they read now, as the report draws them
// (report.h): a field's value through its picture, read once, and a fixed text as it stands. A
// detail line's texts are made so ahead, on a thread of their own, from a layout whose fields read
// that thread's values, and printed with Report::PrintDetail(const DetailTexts&).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/report/pictures.h"
#include "outside/report/report.h"

namespace tavir::report {

class FieldTexts {
 public:
  // `band` must outlive this.
  explicit FieldTexts(const Band& band);
  // Appends the text of each control of the band to `pool`, in the band's order, and the end of
  // each text in the pool to `ends`. A page number or a sum gives an empty text (the report shows
  // its own).
  void Append(std::string& pool, std::vector<std::uint32_t>& ends) const;

 private:
  const Band* band_;
  std::vector<Picture> pictures_;
  mutable std::string text_;
};

}  // namespace tavir::report
