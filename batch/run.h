// One batch run: the analysis of every image of a series on worker threads,
// the overlays and views beside it, and the table of their rows.
//
// Each worker takes the next image of the series, reads it, analyses it and
// writes its outputs exactly as the program does one image (ReadLobeImage,
// AnalyseLobe, WriteOverlay, the row of ExportLines), then takes the next; so
// at most `jobs` images are in memory at any time. The calling thread collects
// the rows, writes them in the order of the series and prints the messages.
//
// The table is written into a temporary file beside it and renamed over it
// once complete: an existing table is replaced only by a whole one. While the
// run goes on, every row is also appended, as soon as its image is done, to
// the journal "<table>.partial" (the table's header, then rows in the order
// they were done), which is removed once the table is in place. An
// interrupted run (SIGINT, SIGTERM, SIGHUP) finishes the images in progress,
// leaves the table as it was and keeps the journal; a run with `resume` takes
// the rows of the existing table and of the journal whose status is "ok",
// analyses only the other images, and keeps the rows of images that are not
// in the series after the series' rows.
#pragma once

#include <string>
#include <vector>

#include "table.h"

namespace tavrel::batch {

// Exit statuses of TavrelBatch.
constexpr int kBatchSuccess = 0;       // every image analysed, every output written
constexpr int kBatchImagesFailed = 1;  // the run went through, but at least one row's status is not "ok"
constexpr int kBatchUsage = 2;         // the command line or a file it names cannot be used: nothing done
constexpr int kBatchRunFailed =
    3;  // the table, the journal or an output folder cannot be written, or an unexpected failure

struct RunSettings {
  double fs1 = 0.0;
  std::string outDir;     // overlays <image name>.bmp; empty: none
  std::string reportDir;  // annotated views <image name>.png; empty: none
  int jobs = 1;
  TableFormat format = TableFormat::kText;
  std::string table;  // empty: the table goes to standard output as its rows become ready
  bool resume = false;
  bool progress = false;  // draw the progress bar
};

// The journal of the table `table`.
std::string JournalPath(const std::string& table);

// Analyses `series` as described above and returns the exit status. Set
// `interruptedBy` to the signal that stopped the run (0 when none), which the
// caller raises again once the process has nothing left to do.
int RunSeries(const std::vector<std::string>& series, const RunSettings& settings, int& interruptedBy);

// Makes SIGINT, SIGTERM and SIGHUP stop a run in an orderly way (the second
// one ends the process at once); those ignored when the process started
// (nohup) stay ignored.
void InstallInterruptHandlers();

}  // namespace tavrel::batch
