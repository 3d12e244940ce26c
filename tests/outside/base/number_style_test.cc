// The reading style of TAVIR's own outputs: money to the unit, hours to hundredths, rates rounded,
// counts and dates, in each style; the report's own style by default.
#include "outside/base/number_style.h"

#include <gtest/gtest.h>

#include "outside/base/dates.h"

namespace tavir {
namespace {

TEST(NumberStyle, TheReportsStyleIsTheDefault) {
  EXPECT_STREQ(ReportStyle().name, "reporte");
  // The first name in the list must be that of the default style.
  EXPECT_EQ(StyleNames().front(), "reporte");
  EXPECT_EQ(Money(382322050, ReportStyle()), "382,322,050");
  EXPECT_EQ(Hours(239752.92, ReportStyle()), "239,752.92");
  EXPECT_EQ(Date(ToDayNumber(2027, 1, 2), ReportStyle()), "02.01.2027");
}

TEST(NumberStyle, FiguresInEachStyle) {
  struct Case {
    const char* style;
    double value;
    std::string money, hours, rate;
  };
  // Money has no decimals, Hours has exactly two, and Rate has at most two with trailing zeros
  // dropped: 1 gives "1", "1.00" and "1". Halves go away from zero, so -1250.5 becomes "-1,251". A
  // value that rounds to zero loses its minus sign, and 999.995 carries into a new thousands
  // group.
  const Case kCases[] = {
      {"reporte", 18995.833333333332, "18,996", "18,995.83", "18,995.83"},
      {"reporte", 1, "1", "1.00", "1"},
      {"reporte", 0.5, "1", "0.50", "0.5"},
      {"reporte", 0.125, "0", "0.13", "0.13"},
      {"reporte", -1250.5, "-1,251", "-1,250.50", "-1,250.5"},
      {"reporte", -0.001, "0", "0.00", "0"},
      {"reporte", 0, "0", "0.00", "0"},
      {"reporte", 999.995, "1,000", "1,000.00", "1,000"},
      {"reporte", 1234567.891, "1,234,568", "1,234,567.89", "1,234,567.89"},
      {"coma-decimal", 382322050, "382.322.050", "382.322.050,00", "382.322.050"},
      {"coma-decimal", 239752.92, "239.753", "239.752,92", "239.752,92"},
      {"punto-decimal", 32866.666666666664, "32,867", "32,866.67", "32,866.67"},
  };
  for (const Case& c : kCases) {
    const NumberStyle* style = StyleNamed(c.style);
    // The pointer is dereferenced below, so an unknown style name has to end the test here.
    ASSERT_NE(style, nullptr) << c.style;
    EXPECT_EQ(Money(c.value, *style), c.money) << c.style << " " << c.value;
    EXPECT_EQ(Hours(c.value, *style), c.hours) << c.style << " " << c.value;
    EXPECT_EQ(Rate(c.value, *style), c.rate) << c.style << " " << c.value;
  }
}

TEST(NumberStyle, CountsDatesAndTimeStamps) {
  const NumberStyle& report = ReportStyle();
  const NumberStyle& comma = *StyleNamed("coma-decimal");
  EXPECT_EQ(Count(10000, report), "10,000");
  // The sign does not count as a digit, so three digits after a minus get no separator.
  EXPECT_EQ(Count(-550, comma), "-550");
  EXPECT_EQ(Count(999, comma), "999");
  EXPECT_EQ(Date(0, report), "");
  EXPECT_EQ(Date(ToDayNumber(2024, 7, 1), comma), "01/07/2024");
  // Only the date part is rewritten in the style; the time keeps its colons.
  EXPECT_EQ(DateTime("2027-01-02 06:23:46", report), "02.01.2027 06:23:46");
  EXPECT_EQ(DateTime("2027-01-02", comma), "02/01/2027");
  EXPECT_EQ(DateTime("", report), "");
  // Text that is not a valid date comes back unchanged, whether it is a word or, as below, has
  // month 13.
  EXPECT_EQ(DateTime("ayer", report), "ayer");
  EXPECT_EQ(DateTime("2027-13-40 00:00:00", report), "2027-13-40 00:00:00");
}

TEST(NumberStyle, UnknownNamesAndTheDescriptionForAPage) {
  // Style names are matched with their case, and an unknown name gives null, not the default
  // style.
  EXPECT_EQ(StyleNamed("Reporte"), nullptr);
  EXPECT_EQ(StyleNamed(""), nullptr);
  // The whole text is compared, so the order of the keys and the absence of blanks are fixed too.
  // The date pattern must agree with the separator given beside it: "." goes with "dd.mm.aaaa" and
  // "/" with "dd/mm/aaaa".
  EXPECT_EQ(StyleJson(ReportStyle()),
            "{\"nombre\":\"reporte\",\"miles\":\",\",\"decimal\":\".\",\"separador_fecha\":\".\","
            "\"fecha\":\"dd.mm.aaaa\"}");
  EXPECT_EQ(StyleJson(*StyleNamed("coma-decimal")),
            "{\"nombre\":\"coma-decimal\",\"miles\":\".\",\"decimal\":\",\",\"separador_fecha\":"
            "\"/\",\"fecha\":\"dd/mm/aaaa\"}");
}

}  // namespace
}  // namespace tavir
