// TavrelBatch: the lobe analysis of the Tavrel program over a series of
// images, on all cores, with one table row per image.
//
//   TavrelBatch --fs1 0.5 --table lobes.txt --out overlays scans/
//
// Exit status: 0 when every image was analysed and every output written, 1
// when some rows' status is not "ok" (the table is written all the same), 2
// when the command line or a file it names cannot be used (nothing is
// analysed), 3 when the table or an output folder cannot be written. An
// interrupted run ends by its signal, the table left as it was.
#include <malloc.h>
#include <sched.h>

#include <CLI/CLI.hpp>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tavrel/app/parameters.h>
#include <tavrel/io/numbers.h>
#include <tavrel/version.h>

#include "progress.h"
#include "run.h"
#include "series.h"

namespace tb = tavrel::batch;

namespace {

// The processors this process may run on.
int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

// Each worker thread allocates from an arena of its own, which glibc grows in
// steps of its top pad (128 KiB by default), each step an mprotect call under
// the process-wide memory-map lock, dozens per image: steps of 16 MiB keep
// the workers from queueing on that lock (about a tenth more images per
// second on all cores). Left alone when the user sets the top pad
// (MALLOC_TOP_PAD_, GLIBC_TUNABLES) or asks for glibc's defaults
// (TAVREL_DEFAULT_MALLOC, as the library's own allocator settings).
void UseLargeTopPad() {
  const char* optOut = std::getenv("TAVREL_DEFAULT_MALLOC");
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if ((optOut != nullptr && optOut[0] != '\0' && std::strcmp(optOut, "0") != 0) ||
      std::getenv("MALLOC_TOP_PAD_") != nullptr ||
      (tunables != nullptr && std::strstr(tunables, "glibc.malloc.top_pad") != nullptr)) {
    return;
  }
  mallopt(M_TOP_PAD, 16 << 20);
}

// The threshold fraction from --fs1 or --params, with the program's warning
// about an unusable value. False, with the failure printed, when neither
// gives one.
bool ThresholdFraction(const std::string& fs1Text, bool fs1Given, const std::string& paramsPath,
                       double& fs1) {
  const tavrel::NumberConventions current = tavrel::NumberConventions::Current();
  tavrel::Parameters params;
  if (fs1Given) {
    const std::optional<double> value = tavrel::ParseDoubleTolerant(fs1Text, current);
    if (!value) {
      tb::PrintLine("--fs1 \"" + fs1Text + "\" does not read as a number");
      return false;
    }
    params.fs1Text = fs1Text;
    params.fs1 = *value;
    params.fs1IsNumber = true;
  } else if (!paramsPath.empty()) {
    std::string message;
    if (tavrel::LoadParameters(paramsPath, params, message) != tavrel::kExitSuccess) {
      tb::PrintLine(message);
      return false;
    }
  } else {
    tb::PrintLine("no threshold fraction: give --fs1 or --params (see --help)");
    return false;
  }
  const std::string warning = tavrel::Fs1Warning(params, current);
  if (!warning.empty()) tb::PrintLine("warning: " + warning);
  fs1 = params.fs1;
  return true;
}

int Run(int argc, char** argv) {
  // Numbers are read and written in the user's regional conventions.
  std::setlocale(LC_ALL, "");
  UseLargeTopPad();

  CLI::App app{
      "Analyses the brightest lobe of every image of a series exactly as Tavrel analyses one, on all cores, "
      "and writes one table row per image: its path, its status and the six measures of Tavrel's export "
      "row.\n\nINPUT is an image (BMP, TIFF, PNG) or a folder (its picture files, sorted by name). Rows "
      "follow "
      "the inputs' order.",
      "TavrelBatch"};
  app.footer(
      "Exit status: 0 every image analysed and every output written; 1 some rows' status is not ok (the "
      "table is written all the same); 2 the command line or a file it names cannot be used (nothing is "
      "analysed); 3 the table or an output folder cannot be written. Interrupted (SIGINT, SIGTERM, SIGHUP), "
      "the run finishes the images in progress and leaves the table as it was.");
  std::vector<std::string> images, lists;
  std::string fs1Text, paramsPath, outDir, reportDir, table;
  tb::RunSettings settings;
  settings.jobs = AvailableCores();
  bool csv = false;
  CLI::Option* imageOption = app.add_option("INPUT", images, "Image files and folders");
  CLI::Option* listOption =
      app.add_option("--list", lists,
                     "A list file: one image or folder path a line, relative paths taken from the list's "
                     "folder; - reads standard input. Repeatable; its paths take its place among the inputs")
          ->allow_extra_args(false)
          ->type_name("FILE");
  CLI::Option* fs1Option =
      app.add_option(
             "--fs1", fs1Text,
             "Threshold fraction (the lobe is where the image reaches fs1 times its maximum), read like the "
             "parameter file's fs1: current regional conventions, then French, then English")
          ->type_name("VALUE");
  CLI::Option* paramsOption =
      app.add_option("--params", paramsPath, "A Tavrel parameter file whose fs1 is used")->type_name("FILE");
  fs1Option->excludes(paramsOption);
  app.add_option("--out", outDir, "Folder of the overlays, <image name>.bmp (created if missing)")
      ->type_name("DIR");
  app.add_option("--report", reportDir,
                 "Folder of the annotated views of the analyses, <image name>.png (created if missing)")
      ->type_name("DIR");
  app.add_option("--table", table,
                 "The table, replaced only once complete (default: standard output, row by row)")
      ->type_name("FILE");
  app.add_flag("--csv", csv,
               "Comma-separated table with a header and \".\" decimals, for spreadsheets and pandas");
  CLI::Option* resumeOption =
      app.add_flag("--resume", settings.resume,
                   "Keep the rows of the existing table (and of an interrupted run's journal) whose status "
                   "is ok, and analyse only the other images");
  app.add_option("--jobs,-j", settings.jobs, "Images analysed at once (default: every available core)")
      ->check(CLI::Range(1, 4096));
  app.set_version_flag("--version", std::string("TavrelBatch ") + TAVREL_VERSION_STRING);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    tb::PrintLine(std::string(e.what()) + " (see --help)");
    return tb::kBatchUsage;
  }
  if (resumeOption->count() > 0 && table.empty()) {
    tb::PrintLine("--resume needs --table: the table to resume");
    return tb::kBatchUsage;
  }
  if (images.empty() && lists.empty()) {
    tb::PrintLine("no inputs: give image files, folders or --list FILE (see --help)");
    return tb::kBatchUsage;
  }
  if (!ThresholdFraction(fs1Text, fs1Option->count() > 0, paramsPath, settings.fs1)) return tb::kBatchUsage;

  // The inputs in the order of the command line.
  std::vector<tb::Input> inputs;
  size_t nextImage = 0, nextList = 0;
  for (const CLI::Option* option : app.parse_order()) {
    if (option == imageOption && nextImage < images.size()) inputs.push_back({images[nextImage++], false});
    if (option == listOption && nextList < lists.size()) inputs.push_back({lists[nextList++], true});
  }
  std::vector<std::string> series;
  std::string error;
  if (!tb::ExpandInputs(inputs, series, error)) {
    tb::PrintLine(error);
    return tb::kBatchUsage;
  }
  if (series.empty()) tb::PrintLine("warning: the inputs hold no images: the table has its header only");

  settings.outDir = outDir;
  settings.reportDir = reportDir;
  settings.table = table;
  settings.format = csv ? tb::TableFormat::kCsv : tb::TableFormat::kText;
  settings.progress = tb::StderrIsTerminal();
  tb::InstallInterruptHandlers();
  int interruptedBy = 0;
  const int status = tb::RunSeries(series, settings, interruptedBy);
  if (interruptedBy != 0) {
    // End as the signal would have ended the process, now that it is tidy.
    std::signal(interruptedBy, SIG_DFL);
    std::raise(interruptedBy);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    tb::PrintLine("out of memory");
  } catch (const std::exception& e) {
    tb::PrintLine(std::string("unexpected failure: ") + e.what());
  } catch (...) {
    tb::PrintLine("unexpected failure");
  }
  return tb::kBatchRunFailed;
}
