/*
 * Joins the current texts of a band's controls into one string with end offsets, using pictures
 * built at construction.
 */
#include "outside/report/field_texts.h"

namespace tavir::report {

// A control without a picture still takes a slot, so pictures_[i] belongs to controls[i].
FieldTexts::FieldTexts(const Band& band) : band_(&band) {
  for (const Control& c : band.controls) pictures_.emplace_back(c.picture);
}

void FieldTexts::Append(std::string& pool, std::vector<std::uint32_t>& ends) const {
  for (std::size_t i = 0; i < band_->controls.size(); ++i) {
    const Control& c = band_->controls[i];
    if (c.page_number || c.sum != Sum::kNone) {
      // Shown by the report itself.
    } else if (c.text_value) {
      if (c.picture.empty()) {
        pool += c.text_value();
      } else {
        pictures_[i].Format(c.text_value(), 0, text_);
        pool += text_;
      }
    } else if (c.number_value) {
      pictures_[i].Format("", c.number_value(), text_);
      pool += text_;
    } else {
      pool += c.text;
    }
    // Pushed even for an empty text, so ends stays in step with the controls: "AB", "", "C" in an
    // empty pool give 2, 2, 3.
    ends.push_back(static_cast<std::uint32_t>(pool.size()));
  }
}

}  // namespace tavir::report
