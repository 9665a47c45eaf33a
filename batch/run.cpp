#include "run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include <tavrel/app/lobe.h>
#include <tavrel/app/output.h>
#include <tavrel/app/view.h>
#include <tavrel/io/text_file.h>

#include "progress.h"
#include "series.h"

namespace tavrel::batch {

namespace fs = std::filesystem;

namespace {

std::atomic<int> interruptSignal{0};

extern "C" void OnInterrupt(int signal) { interruptSignal.store(signal); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The files written for one image.
struct ImageOutputs {
  std::string overlay;  // empty: none
  std::string report;   // empty: none
};

// What the analysis of one image gives the collecting thread.
struct ImageResult {
  size_t index = 0;
  std::string row;
  bool ok = false;
  std::vector<std::string> failures;  // the lines printed for an image whose status is not "ok"
  std::vector<std::string> warnings;  // lines printed for an "ok" image
};

const char* StatusOf(LobeInput read) {
  switch (read) {
    case LobeInput::kRead:
      return kStatusOk;
    case LobeInput::kNoPath:
    case LobeInput::kMissing:
      return "missing";
    case LobeInput::kNotAFile:
      return "not-a-file";
    case LobeInput::kUndecodable:
      return "undecodable";
    case LobeInput::kEmptyImage:
      return "empty-image";
    case LobeInput::kTooLarge:
      return "too-large";
    case LobeInput::kOutOfMemory:
      return "out-of-memory";
  }
  return "error";
}

// One image, the way the program runs its stages on its input: the reading
// of ReadLobeImage, the analysis of AnalyseLobe, the overlay of WriteOverlay
// and the row of ExportLines; and the annotated view of WriteLobeView.
ImageResult AnalyseImage(const std::string& path, const ImageOutputs& outputs, const RunSettings& settings,
                         const NumberConventions& conventions) {
  ImageResult result;
  std::string status;
  bool measured = false;
  LobeMeasures measures;
  std::string stage = "reading the input image " + Quoted(path);
  try {
    V2UC image;
    bool readAsZeros = false;
    const LobeInput read = ReadLobeImage(path, image, &readAsZeros);
    status = StatusOf(read);
    if (read != LobeInput::kRead) {
      const std::string what =
          read == LobeInput::kNoPath ? "empty input image path" : std::string(LobeInputMessage(read));
      result.failures.push_back(what + ": " + Quoted(path));
    } else {
      if (readAsZeros) {
        result.warnings.push_back("input image " + Quoted(path) +
                                  " is in a pixel layout that is read as zeros (such as a 1-, 4- or 16-bit "
                                  "BMP): its row is that of an image without a pixel above 0");
      }
      stage = "analysing the input image " + Quoted(path);
      const LobeResult lobe = AnalyseLobe(image, settings.fs1);
      measured = true;
      measures = lobe.measures;
      std::string why;
      stage = "writing the overlay " + Quoted(outputs.overlay);
      if (!outputs.overlay.empty() && !WriteOverlay(lobe, outputs.overlay, path, &why)) {
        status = "overlay-failed";
        result.failures.push_back(why);
      }
      stage = "writing the annotated view " + Quoted(outputs.report);
      // WriteLobeView reports a failure as false only: the reason is that of
      // the system call that failed in it, left in errno.
      errno = 0;
      if (!outputs.report.empty() && !WriteLobeView(image, lobe, outputs.report)) {
        const int err = errno;
        if (status == kStatusOk) status = "report-failed";
        result.failures.push_back(
            "no annotated view written to " + Quoted(outputs.report) + ": " +
            (err != 0 ? std::system_category().message(err) : "the view cannot be drawn"));
      }
    }
  } catch (const std::bad_alloc&) {
    status = "out-of-memory";
    measured = false;
    result.failures = {"out of memory " + stage};
  } catch (const std::exception& e) {
    status = "error";
    measured = false;
    result.failures = {"unexpected failure " + stage + ": " + e.what()};
  }
  result.ok = status == kStatusOk;
  result.row = TableRow(settings.format, path, status, measured ? &measures : nullptr, conventions);
  return result;
}

// The rows of an existing table and of its journal, by key (a journal row
// replaces a table row of the same key), in the order first met.
struct OldRows {
  std::map<std::string, TableEntry> byKey;
  std::vector<std::string> order;
  std::vector<std::string> journalRows;  // the complete rows of the journal, as written

  void Add(TableEntry entry) {
    const auto [it, added] = byKey.try_emplace(entry.key);
    if (added) order.push_back(entry.key);
    it->second = std::move(entry);
  }
};

// Reads a table or journal at `path` into `rows` when it exists. False, with
// `error` set, when it exists but cannot be read or is not a table of `format`.
bool ReadOldTable(const std::string& path, TableFormat format, OldRows& rows, bool journal,
                  std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  TextReader reader;
  if (!reader.Open(path)) {
    error = "cannot read the " + std::string(journal ? "journal " : "table ") + Quoted(path) + ": " +
            reader.Error();
    return false;
  }
  std::vector<TableEntry> entries;
  std::string why;
  if (!ParseTable(reader.ReadToEnd(), format, entries, why)) {
    error = "cannot resume from " + Quoted(path) + ": " + why;
    return false;
  }
  for (TableEntry& entry : entries) {
    if (journal) rows.journalRows.push_back(entry.text);
    rows.Add(std::move(entry));
  }
  return true;
}

// The journal, appended to row by row with one write each, so that a row
// that reached it is whole even when the process is killed.
class Journal {
 public:
  ~Journal() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Starts the journal with the header and `carried` rows (replacing a
  // journal there), then keeps it open for appending.
  bool Open(const std::string& path, const std::string& header, const std::vector<std::string>& carried,
            std::string& error) {
    TextWriter start(path, WriteMode::kReplace);
    start.WriteLine(header);
    for (const std::string& row : carried) start.WriteLine(row);
    if (!start.Close()) {
      error = start.Error().empty() ? "cannot write the journal " + Quoted(path) : start.Error();
      return false;
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) {
      error = "cannot append to the journal " + Quoted(path) + ": " + std::system_category().message(errno);
      return false;
    }
    path_ = path;
    return true;
  }
  bool IsOpen() const { return fd_ >= 0; }
  // False once a write failed (the run goes on; the table does not depend on it).
  bool Append(const std::string& row) {
    if (fd_ < 0) return false;
    const std::string line = row + "\r\n";
    size_t written = 0;
    while (written < line.size()) {
      const ssize_t w = ::write(fd_, line.data() + written, line.size() - written);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
      }
      written += static_cast<size_t>(w);
    }
    return true;
  }
  void Remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// The rows of the series with the lines to print about their images, written
// and printed in the order of the series as they become ready: the rows into
// the table's temporary file, or onto standard output.
class OrderedRows {
 public:
  explicit OrderedRows(size_t n) : rows_(n), lines_(n), ready_(n, 0) {}
  // Where the rows go: the table's writer, or standard output when null.
  void WriteTo(TextWriter* table) { table_ = table; }
  void Set(size_t i, std::string row, std::vector<std::string> lines = {}) {
    rows_[i] = std::move(row);
    lines_[i] = std::move(lines);
    ready_[i] = 1;
  }
  void WriteLine(const std::string& line) {
    if (table_ != nullptr) {
      table_->WriteLine(line);
    } else {
      const std::string text = line + "\r\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  }
  // Writes the rows ready from the first one not yet written, and prints their lines.
  void Flush(ProgressBar& progress) {
    const size_t first = next_;
    while (next_ < rows_.size() && ready_[next_]) {
      WriteLine(rows_[next_]);
      for (const std::string& line : lines_[next_]) progress.Print(line);
      std::string().swap(rows_[next_]);
      std::vector<std::string>().swap(lines_[next_]);
      ++next_;
    }
    if (table_ == nullptr && next_ != first) std::fflush(stdout);
  }

 private:
  std::vector<std::string> rows_;
  std::vector<std::vector<std::string>> lines_;
  std::vector<char> ready_;
  size_t next_ = 0;
  TextWriter* table_ = nullptr;
};

bool MakeFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!ec && fs::is_directory(dir, ec)) return true;
  error = "cannot create the folder " + Quoted(dir) + ": " + (ec ? ec.message() : "a file is in its place");
  return false;
}

}  // namespace

std::string JournalPath(const std::string& table) { return table + ".partial"; }

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start stays ignored (nohup, a background job
    // of a script).
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int RunSeries(const std::vector<std::string>& series, const RunSettings& settings, int& interruptedBy) {
  interruptedBy = 0;
  const NumberConventions conventions = NumberConventions::Current();
  const bool toFile = !settings.table.empty();
  const std::string journalPath = toFile ? JournalPath(settings.table) : std::string();
  std::string error;

  // Rows kept from an earlier run.
  OldRows old;
  if (settings.resume && (!ReadOldTable(settings.table, settings.format, old, false, error) ||
                          !ReadOldTable(journalPath, settings.format, old, true, error))) {
    PrintLine(error);
    return kBatchUsage;
  }

  // What is left to do, and the files each image writes.
  OrderedRows rows(series.size());
  std::vector<size_t> todo;
  std::vector<ImageOutputs> outputs(series.size());
  std::vector<std::vector<std::string>> written(series.size());
  std::unordered_set<std::string> inSeries;
  for (size_t i = 0; i < series.size(); ++i) {
    const std::string key = TableKey(settings.format, series[i]);
    inSeries.insert(key);
    const auto it = old.byKey.find(key);
    if (it != old.byKey.end() && it->second.status == kStatusOk) {
      rows.Set(i, it->second.text);
      continue;
    }
    todo.push_back(i);
    if (!settings.outDir.empty()) outputs[i].overlay = OutputPath(settings.outDir, series[i], ".bmp");
    if (!settings.reportDir.empty()) outputs[i].report = OutputPath(settings.reportDir, series[i], ".png");
    written[i] = {outputs[i].overlay, outputs[i].report};
  }
  std::vector<std::string> shared;
  if (toFile) shared = {settings.table, journalPath};
  if (!CheckOutputs(series, written, shared, error)) {
    PrintLine(error);
    return kBatchUsage;
  }

  // The outputs, opened before any image is analysed: the table's temporary
  // file first, which shows nothing, the journal last, which replaces one.
  TextWriter table;
  Journal journal;
  if (toFile && !table.Open(settings.table, WriteMode::kReplace)) {
    PrintLine(table.Error());
    return kBatchRunFailed;
  }
  for (const std::string& dir : {settings.outDir, settings.reportDir}) {
    if (!dir.empty() && !MakeFolder(dir, error)) {
      table.Discard();
      PrintLine(error);
      return kBatchRunFailed;
    }
  }
  if (toFile) {
    std::error_code ec;
    if (!settings.resume && fs::exists(journalPath, ec)) {
      PrintLine("warning: starting afresh: the journal " + Quoted(journalPath) +
                " of an interrupted run is replaced (--resume goes on from it)");
    }
    if (!journal.Open(journalPath, TableHeader(settings.format), old.journalRows, error)) {
      table.Discard();
      PrintLine(error);
      return kBatchRunFailed;
    }
    rows.WriteTo(&table);
  }
  rows.WriteLine(TableHeader(settings.format));

  // Font lookup and the drawing library set themselves up on first use:
  // once here, before the workers draw at the same time.
  if (!settings.reportDir.empty() && !todo.empty()) {
    const V2UC tiny(3, VUC(3, 0));
    LobeView(tiny, AnalyseLobe(tiny, settings.fs1), conventions);
  }

  // The workers: each takes the next image left to do until none is left or
  // the run is interrupted.
  std::mutex mutex;
  std::condition_variable readyOne;
  std::vector<ImageResult> finished;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  const auto work = [&] {
    for (;;) {
      if (stop.load()) return;
      const size_t k = next.fetch_add(1);
      if (k >= todo.size()) return;
      const size_t i = todo[k];
      ImageResult result = AnalyseImage(series[i], outputs[i], settings, conventions);
      result.index = i;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        finished.push_back(std::move(result));
      }
      readyOne.notify_one();
    }
  };
  const size_t workers = std::min(todo.size(), static_cast<size_t>(std::max(1, settings.jobs)));
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (size_t t = 0; t < workers; ++t) threads.emplace_back(work);

  // Collecting: rows into the journal at once, into the table in order with
  // the messages about their images, and the progress bar.
  ProgressBar progress(settings.progress, todo.size());
  rows.Flush(progress);
  size_t done = 0, failed = 0;
  bool journalFailed = false;
  std::vector<ImageResult> batch;
  while (done < todo.size()) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      readyOne.wait_for(lock, std::chrono::milliseconds(100), [&] { return !finished.empty(); });
      batch.swap(finished);
    }
    for (ImageResult& result : batch) {
      if (journal.IsOpen() && !journal.Append(result.row) && !journalFailed) {
        journalFailed = true;
        progress.Print("warning: cannot append to the journal " + Quoted(journalPath) +
                       ": an interrupted run will not be resumable from it");
      }
      std::vector<std::string> lines = std::move(result.failures);
      if (!result.ok) ++failed;
      for (const std::string& warning : result.warnings) lines.push_back("warning: " + warning);
      rows.Set(result.index, std::move(result.row), std::move(lines));
      ++done;
    }
    batch.clear();
    rows.Flush(progress);
    progress.Update(done);
    if (interruptSignal.load() != 0) break;
  }
  stop.store(true);
  for (std::thread& thread : threads) thread.join();
  progress.Finish();

  if (done < todo.size()) {
    // The images that were in progress are done: their rows go to the journal.
    for (const ImageResult& result : finished) {
      journal.Append(result.row);
      ++done;
    }
    interruptedBy = interruptSignal.load();
    table.Discard();
    std::string what =
        "interrupted after " + std::to_string(done) + " of " + std::to_string(todo.size()) + " images";
    if (toFile) {
      what += ": the table " + Quoted(settings.table) +
              " is left as it was; --resume goes on from the rows in " + Quoted(journalPath);
    }
    PrintLine(what);
    return kBatchImagesFailed;
  }

  // Rows of an earlier run whose images are not in this series stay, after it.
  size_t keptElsewhere = 0;
  for (const std::string& key : old.order) {
    if (inSeries.count(key) != 0) continue;
    rows.WriteLine(old.byKey[key].text);
    ++keptElsewhere;
  }
  if (keptElsewhere > 0) {
    PrintLine("warning: the table keeps " + std::to_string(keptElsewhere) +
              " rows of an earlier run whose images are not in this series, after its rows");
  }
  if (toFile) {
    if (!table.Close()) {
      PrintLine((table.Error().empty() ? "cannot write the table " + Quoted(settings.table) : table.Error()) +
                "; the rows are in " + Quoted(journalPath));
      return kBatchRunFailed;
    }
    journal.Remove();
  } else if (std::fflush(stdout) != 0) {
    PrintLine("cannot write the table on standard output");
    return kBatchRunFailed;
  }
  if (failed > 0) {
    PrintLine(std::to_string(failed) + " of " + std::to_string(series.size()) +
              " images failed: their rows say why");
    return kBatchImagesFailed;
  }
  return kBatchSuccess;
}

}  // namespace tavrel::batch
