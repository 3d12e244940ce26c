// Delivering the finished report and saying so: what the metafile export wrote, where the
// printing went (the file written, or the printer, the spooler's job and the copies), and, for an
// asked-for output that was not produced, why and how to get it. Lines that say what was done go
// to the run's standard output; a failure is a message box and is kept in App::undelivered, so
// the command can end with its own status.
#pragma once

#include <memory>
#include <string>

#include "output/metafile_export.h"
#include "outside/base/placed_files.h"
#include "outside/desk/run_desk.h"
#include "outside/report/report.h"
#include "state/context.h"
#include "state/run_state.h"

namespace tavir {

// Before anything is written: false (said) when an output the run was asked for would be one of
// the database's own files (the lines export, the "Disco" file, the metafiles and their list, the
// preview's files). Writing it would destroy the payroll file.
bool OutputsClearOfDatabase(App& app, const std::string& preview_dir);

// Sets the spooler for the chosen device: a disk destination prints to its generic printer into
// DVX:TMPFILE, otherwise to the named printer (the default when blank); and the copies.
void SetUpPrinter(App& app);

// Before the first employee: why an output the device asks for could not be had (the disk file's
// folder and name, the metafiles' folder, the printer, the preview folder asked for), with what
// to do; empty when all can be. `caption` gets the message box's caption.
std::string OutputProblem(const App& app, std::string& caption);

// The report's files in the private folder `work_dir`: the PDF and the folder of the preview's
// images (created here); with `placed` (the metafile export's, MetafilesInPlace) the page
// metafiles too, straight at their delivered names, and in `work_dir` only where a name is taken.
// Without it no page metafile is written.
report::Output ReportFilesIn(const std::string& work_dir,
                             std::shared_ptr<PlacedFiles> placed = nullptr);

// With the "MetaFile" destination, the report's page images written straight to the names of
// their metafile copies as the pages are finished (where no file has that name yet), so that the
// export at the end has nothing left to copy; they are removed again unless EndReport keeps
// them. Null for any other destination.
std::shared_ptr<PlacedFiles> MetafilesInPlace(const App& app);

// The preview's folder: --preview-dir, else this user's reused one (so that runs leave no
// folders behind), else a fresh private one.
std::string PreviewFolder(const App& app);

// Ends the report's last page and closes it, says a page file that could not be written, and
// exports the metafiles when they are the destination, keeping those already in `placed`
// (optional). The page list stays in RUN:PreviewImageQueue.
void EndReport(RunState& rs, App& app, report::Report& report, PlacedFiles* placed = nullptr);

// The preview and its print question through the run's desk; says a --preview-dir that did not
// get the report.
PreviewAnswer ShowPreview(App& app, report::Report& report, const std::string& preview_dir,
                          const std::string& lines_csv);

// A page file of the report that could not be written: the report is incomplete.
void SayReportIncomplete(App& app, const std::string& why);

// After the metafile export to `base` (DVX:TMPFILE).
void SayMetafileExport(App& app, const MetafileExport& done, const std::string& base);

// After the preview: a folder asked for with --preview-dir that did not get the report.
void SayPreviewMissing(App& app, const std::string& dir);

// Prints the report's PDF when `print` is set (RUN:Print) and says what became of it; otherwise
// says what a printer or file destination did not get, why (`asked`: a person answered no), and,
// once a run's novelties are posted, how to get it from the journal.
void PrintAndSay(App& app, bool print, bool asked, const std::string& pdf_path, int pages);

// How to get the report of a run whose novelties are posted without posting them again: the one
// place that says it, for the message of a report not delivered and of a run interrupted after
// its commit. Names the command that reprints the run from the journal, with the run's number
// once its journal row is open (App::journal_run), its database and its destination.
std::string HowToGetTheReportAgain(const App& app);

// The closing message of a run that completed but did not deliver its report (exit status 4),
// with `why` it was not delivered: the novelties are posted, so the run must not be repeated,
// and how to get the report without posting them again. The one place that says how. A dry run
// says only that nothing was written.
std::string NotDeliveredMessage(const App& app, const std::string& why, bool dry_run);

// After the detail-line export was closed: a file that could not be written whole, and why.
void SayLinesNotWritten(App& app, const std::string& why);

}  // namespace tavir
