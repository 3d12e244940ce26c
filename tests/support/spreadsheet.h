// A real spreadsheet program in the tests: LibreOffice Calc, headless, converts an export (XLSX
// or CSV) to another form, and the flat OpenDocument form (.fods) is read back cell by cell, so a
// test sees what Calc made of the file: which cells are numbers, their values, their texts and
// whether any cell holds a formula.
//
//   TAVIR_NEED_SERVER(CalcAvailable(), "LibreOffice Calc (soffice)");
//   const std::string fods = CalcConvert(xlsx, "fods", dir.path());
//   CalcBook book = ReadFods(fods);
//   EXPECT_EQ(book.sheets[0].rows[1][12].type, "float");
#pragma once

#include <string>
#include <vector>

namespace tavir::testing {

// True when soffice (libreoffice-calc-nogui) is on the PATH.
bool CalcAvailable();

// Converts `file` with Calc to `format` ("fods", "pdf", "csv:Text - txt - csv (StarCalc):..."),
// writing into `out_dir`; `infilter` is the import filter with its options for a CSV
// ("CSV:59,34,76,1,,3082": ";" separated, UTF-8, Spanish). The converted file's path, or "" when
// Calc made none. Each call uses a profile of its own, so conversions may run in parallel.
std::string CalcConvert(const std::string& file, const std::string& format,
                        const std::string& out_dir, const std::string& infilter = "");

// A part of an XLSX file (a zip of XML parts), e.g. "xl/worksheets/sheet1.xml"; "" when missing.
std::string XlsxPart(const std::string& xlsx, const std::string& part);

// One cell as Calc holds it.
struct CalcCell {
  std::string type;     // office:value-type: "float", "string", "date", ... ("" when empty)
  std::string value;    // office:value (numbers), office:date-value (dates)
  std::string text;     // the text shown (<text:p>)
  std::string formula;  // table:formula, "" when the cell holds none
};
struct CalcSheet {
  std::string name;
  std::vector<std::vector<CalcCell>> rows;
  // The cell at row r, column c; an empty cell when beyond the sheet.
  CalcCell At(std::size_t r, std::size_t c) const;
};
struct CalcBook {
  std::vector<CalcSheet> sheets;
  int formulas = 0;  // cells holding a formula, in every sheet
};
// The sheets of a flat OpenDocument spreadsheet (trailing empty rows and cells dropped).
CalcBook ReadFods(const std::string& path);

}  // namespace tavir::testing
