// A picture of a run, drawn as SVG text for the command line's exports and for the page: the
// adjustment per concept as bars, and the employees counted by the size of their adjustment; for
// a comparison of two runs, each concept's adjustment on both sides and how many employees
// gained, lost, kept their adjustment, came or went. The picture prints well (white ground, light
// fills with dark outlines, dark texts of at least 10 points), its texts are Spanish, and it
// carries an accessible title and description (role "img", <title> and <desc>) that say its
// figures in words. Every text from the database is escaped, so the page may embed it inline.
#pragma once

#include <string>
#include <vector>

#include "output/lines_csv.h"
#include "outside/base/number_style.h"

namespace tavir {

// The picture of one run's lines under `title` ("Corrida 3: Q 1 2024/07/1"). `id` prefixes the
// element ids of the picture, so that several pictures can share one page; its figures are
// written in `style` (outside/base/number_style.h).
std::string RunPictureSvg(const std::vector<PrintedLine>& lines, const std::string& title,
                          const std::string& id = "grafico",
                          const NumberStyle& style = ReportStyle());

// The picture of a comparison: `before` and `after` are the two sides' lines, named
// `before_name` and `after_name` ("corrida 3", "ahora").
std::string ComparisonPictureSvg(const std::vector<PrintedLine>& before,
                                 const std::vector<PrintedLine>& after,
                                 const std::string& before_name, const std::string& after_name,
                                 const std::string& title, const std::string& id = "comparacion",
                                 const NumberStyle& style = ReportStyle());

}  // namespace tavir
