// TavrelBatch end to end, run as a copy of the executable in a fresh folder:
// its rows and overlays against those of Tavrel run image by image, the rows
// of images that cannot be read, folder and list inputs, the CSV form read
// back by Python's csv module, --resume, an interrupted run, the same table
// whatever the number of jobs, the progress bar on a terminal only, and the
// command lines that cannot be used.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <tavrel/app/lobe.h>
#include <tavrel/app/view.h>
#include <tavrel/containers/containers.h>
#include <tavrel/io/bmp.h>
#include <tavrel/version.h>
#include "standard_images.h"
#include "support/program_runner.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ProgramRunner;
using test::RunOptions;

// Runs TavrelBatch on series of pictures and checks its table, overlays, views, messages and exit
// status. Most expected rows are not written out: RunTavrel runs the single-image program on the
// same picture in a folder of its own and supplies the row and overlay to match. Options builds a
// command line with its locale, and Lines splits a table for checking by index. The exit status is
// 0 for a complete run, 1 when some image failed, 2 for an unusable command line and 3 for a table
// that cannot be written. Inputs must be written before Run, tables are read after it.
const std::string kTextHeader =
    "Path\tStatus\tPole Distance RadialDeviation TangentialDeviation XPosition YPosition";
// The CSV form gives each measure its own column, eight in all, where the text form has three
// tab-separated columns and keeps the measures in the last one, separated by spaces.
const std::string kCsvHeader =
    "Path,Status,Pole,Distance,RadialDeviation,TangentialDeviation,XPosition,YPosition";

// English conventions by default, so that "0.5" and the decimal points in expected rows go
// together.
RunOptions Options(std::vector<std::string> args, const std::string& locale = "en_US.UTF-8") {
  RunOptions options;
  options.args = std::move(args);
  options.env = {{"LC_ALL", locale}};
  return options;
}

// A folder holding a copy of TavrelBatch.
class Batch : public ProgramRunner {
 public:
  // Names the executable to copy; a plain ProgramRunner, as in RunTavrel, runs Tavrel instead.
  Batch() : ProgramRunner(TAVREL_BATCH_EXECUTABLE, "TavrelBatch") {}
  // Creates the folders in the name first, so "scans/z.bmp" works directly. The bytes are those of
  // a BMP whatever the extension says.
  void WriteImage(const std::string& name, const V2UC& image) const {
    fs::create_directories(fs::path(PathOf(name)).parent_path());
    ASSERT_TRUE(V2UCToBmp(image, PathOf(name))) << name;
  }
};

// The lines of a table, without their CR LF; fails on a line without it.
std::vector<std::string> Lines(const std::string& text) {
  // "a\r\nb\r\n" gives two lines, empty text gives none, and a blank line is kept as an empty
  // string.
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << text.substr(pos);
    // Without this stop, npos + 2 would wrap around to 1 and the loop would start again near the
    // beginning of the text.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// What Tavrel writes for one image: the row of its export table and its overlay.
struct ProgramOutput {
  std::string row;
  std::string overlay;
};

// Needed because image paths may hold a quote or an ampersand. Each input character is replaced
// once, so the ampersand of an inserted entity is not escaped again.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c == '"' ? "&quot;" : c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
  }
  return out;
}

// The program runs in its own folder, so image has to be an absolute path. fs1 is inserted as it
// is and has to be spelled for the given locale. The FileName "x" ends up in the table's first
// line, which is not used.
ProgramOutput RunTavrel(const std::string& image, const std::string& fs1, const std::string& locale) {
  ProgramRunner run;
  run.WriteParameters("<P><IN Value=\"" + XmlEscaped(image) +
                      "\"/><OUT Value=\"overlay.bmp\"/><FileName Value=\"x\"/>" + "<fs1 Value=\"" + fs1 +
                      "\"/><Export Value=\"export.txt\"/></P>");
  RunOptions options;
  options.env = {{"LC_ALL", locale}};
  const ProgramResult r = run.Run(options);
  EXPECT_EQ(r.exitCode, 0) << image << ": " << r.err;
  const std::vector<std::string> lines = Lines(run.ReadFile("export.txt"));
  // The export has three lines: file name, header and row. Any other count gives an empty row,
  // which makes the caller's comparison fail instead of indexing past the end.
  return {lines.size() == 3 ? lines[2] : "", run.ReadFile("overlay.bmp")};
}

// A series of lobe images of varied sizes and shapes, and the special rows:
// no pixel above 0, a maximum whose lobe touches the top row.
std::vector<std::pair<std::string, V2UC>> LobeSeries(int count) {
  std::vector<std::pair<std::string, V2UC>> series;
  for (int i = 0; i < count; ++i) {
    // Widths run from 60 to 162 and heights from 30 to 74. The cycles of 7 and 5 share no factor,
    // so a pair of sizes comes back only after 35 images; i = 8 gives 77 x 63.
    const int W = 60 + 17 * (i % 7), H = 30 + 11 * (i % 5);
    // Numbering from 100 keeps the names equally long for up to 900 images.
    series.emplace_back("lobe" + std::to_string(100 + i) + ".bmp", bench::LobeImage(W, H, 7000 + i));
  }
  // These two come on top of count, so LobeSeries(8) returns 10 pictures.
  series.emplace_back("zeros.bmp", V2UC(12, VUC(20, 0)));
  V2UC top(10, VUC(20, 10));
  top[0][4] = 250;
  top[1][4] = 200;
  series.emplace_back("top.bmp", top);
  return series;
}

TEST(Batch, RowsAndOverlaysAreThoseOfTheProgramImageByImage) {
  Batch run;
  // The test does not create the folder ov; the run has to make it.
  std::vector<std::string> args = {"--fs1", "0.5", "--table", "t.txt", "--out", "ov"};
  std::vector<std::string> names;
  for (const auto& [name, image] : LobeSeries(8)) {
    run.WriteImage(name, image);
    names.push_back(name);
  }
  // Pictures of every format and layout the program reads, made by PIL.
  for (const char* name : {"single_palette8.bmp", "single_rgba32.bmp", "single_grey.tif", "single_rgb.png"}) {
    fs::copy_file(std::string(TAVREL_TEST_DATA_DIR) + "/app/" + name, run.PathOf(name));
    names.push_back(name);
  }
  fs::copy_file(std::string(TAVREL_TEST_DATA_DIR) + "/../../examples/polar.bmp", run.PathOf("polar.bmp"));
  names.push_back("polar.bmp");
  args.insert(args.end(), names.begin(), names.end());

  for (const std::string locale : {"en_US.UTF-8", "fr_FR.UTF-8"}) {
    SCOPED_TRACE(locale);
    const ProgramResult r = run.Run(Options(args, locale));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::vector<std::string> lines = Lines(run.ReadFile("t.txt"));
    // Asserted because the loop below indexes lines by the position of each name.
    ASSERT_EQ(lines.size(), names.size() + 1);
    EXPECT_EQ(lines[0], kTextHeader);
    for (size_t i = 0; i < names.size(); ++i) {
      const ProgramOutput tavrel = RunTavrel(run.PathOf(names[i]), "0.5", locale);
      EXPECT_EQ(lines[i + 1], names[i] + "\tok\t" + tavrel.row);
      // An overlay takes the picture's name with the extension .bmp, so single_rgb.png gives
      // ov/single_rgb.bmp. The names in this series must therefore differ before their extensions.
      const std::string overlay = "ov/" + fs::path(names[i]).stem().string() + ".bmp";
      // Compared inside EXPECT_TRUE so that a failure prints the overlay's name and not two binary
      // files.
      EXPECT_TRUE(run.ReadFile(overlay) == tavrel.overlay) << overlay;
    }
    // The rows above are checked against Tavrel, which would not show an error common to both
    // programs; this literal row fixes the measures themselves. It relies on polar.bmp being the
    // last name.
    if (locale == "fr_FR.UTF-8") {
      EXPECT_EQ(lines.back(), "polar.bmp\tok\t1 70,00 41 33 348 54");
    }
  }
}

TEST(Batch, JobsDoNotChangeTheTable) {
  Batch run;
  std::vector<std::string> args = {"--fs1", "0.5"};
  int n = 0;
  for (const auto& [name, image] : LobeSeries(40)) {
    run.WriteImage(name, image);
    args.push_back(name);
    // Puts a missing picture after the 9th, 18th, 27th and 36th image, so that failed rows also
    // have to keep their places among the analysed ones.
    if (++n % 9 == 0) args.push_back("missing" + std::to_string(n) + ".bmp");
  }
  std::string first;
  for (const std::string jobs : {"1", "8", "3"}) {
    SCOPED_TRACE("--jobs " + jobs);
    std::vector<std::string> withJobs = args;
    withJobs.insert(withJobs.end(), {"--jobs", jobs, "--table", "t" + jobs + ".txt"});
    EXPECT_EQ(run.Run(Options(withJobs)).exitCode, 1);
    const std::string table = run.ReadFile("t" + jobs + ".txt");
    // The table of the single-job run becomes the reference for the runs with 8 and 3 jobs.
    if (first.empty()) first = table;
    EXPECT_EQ(table, first);
  }
  // The header, 40 + 2 pictures and 4 missing names: 47 lines.
  EXPECT_EQ(Lines(first).size(), 1 + 42 + 4u);
  // Without --table the same table goes to standard output.
  const ProgramResult r = run.Run(Options(args));
  EXPECT_EQ(r.out, first);
}

TEST(Batch, ImagesThatCannotBeReadGiveTheirStatusAndTheRunGoesOn) {
  Batch run;
  run.WriteImage("a.bmp", bench::LobeImage(80, 40, 1));
  run.WriteImage("z.bmp", bench::LobeImage(90, 40, 2));
  run.WriteFile("junk.bmp", "this is not a picture\n");
  run.WriteFile("empty.bmp", "");
  // Keeps the 54 bytes of headers and 6 bytes of pixels: the file starts like a valid BMP but
  // cannot be decoded.
  run.WriteFile("cut.bmp", run.ReadFile("a.bmp").substr(0, 60));
  // No process ever writes to this FIFO, so a run that opened it as an ordinary file could wait
  // forever.
  ASSERT_EQ(::mkfifo(run.PathOf("fifo.bmp").c_str(), 0600), 0);
  const std::vector<std::string> inputs = {"a.bmp",    "junk.bmp", "missing.bmp", "empty.bmp",
                                           "fifo.bmp", "cut.bmp",  "z.bmp"};
  std::vector<std::string> args = {"--fs1", "0.5", "--table", "t.txt", "--out", "ov"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const ProgramResult r = run.Run(Options(args));
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = Lines(run.ReadFile("t.txt"));
  ASSERT_EQ(lines.size(), 8u);
  const std::string aRow = RunTavrel(run.PathOf("a.bmp"), "0.5", "en_US.UTF-8").row;
  EXPECT_EQ(lines[1], "a.bmp\tok\t" + aRow);
  // A row without measures ends after its status, with no trailing tab.
  EXPECT_EQ(lines[2], "junk.bmp\tundecodable");
  EXPECT_EQ(lines[3], "missing.bmp\tmissing");
  EXPECT_EQ(lines[4], "empty.bmp\tundecodable");
  EXPECT_EQ(lines[5], "fifo.bmp\tnot-a-file");
  EXPECT_EQ(lines[6], "cut.bmp\tundecodable");
  EXPECT_EQ(lines[7], "z.bmp\tok\t" + RunTavrel(run.PathOf("z.bmp"), "0.5", "en_US.UTF-8").row);
  EXPECT_TRUE(run.Exists("ov/a.bmp") && run.Exists("ov/z.bmp"));
  EXPECT_FALSE(run.Exists("ov/junk.bmp"));
  // One line per failed image, naming it, and the count.
  EXPECT_EQ(r.err,
            "TavrelBatch: cannot open or decode the input image: \"junk.bmp\"\n"
            "TavrelBatch: input image not found: \"missing.bmp\"\n"
            "TavrelBatch: cannot open or decode the input image: \"empty.bmp\"\n"
            "TavrelBatch: input image is not a regular file: \"fifo.bmp\"\n"
            "TavrelBatch: cannot open or decode the input image: \"cut.bmp\"\n"
            "TavrelBatch: 5 of 7 images failed: their rows say why\n");

  // An overlay that cannot be written keeps the measures and fails the image.
  fs::create_directory(run.PathOf("ov3"));
  // A folder standing where the overlay of a.bmp belongs makes just that one write fail.
  fs::create_directory(run.PathOf("ov3/a.bmp"));
  const ProgramResult blocked = run.Run(Options({"--fs1", "0.5", "--out", "ov3", "a.bmp", "z.bmp"}));
  EXPECT_EQ(blocked.exitCode, 1);
  // The status changes but the measures stay, because the analysis itself succeeded.
  EXPECT_EQ(Lines(blocked.out)[1], "a.bmp\toverlay-failed\t" + aRow);
  EXPECT_NE(blocked.err.find("no overlay written to \"ov3/a.bmp\": it is a folder"), std::string::npos)
      << blocked.err;
}

TEST(Batch, ReportWritesTheAnnotatedViewOfEachAnalysis) {
  Batch run;
  const std::vector<std::string> names = {"a.bmp", "b.bmp", "zeros.bmp"};
  run.WriteImage("a.bmp", bench::LobeImage(120, 60, 70));
  run.WriteImage("b.bmp", bench::LobeImage(90, 50, 71));
  run.WriteImage("zeros.bmp", V2UC(8, VUC(8, 0)));
  fs::create_directories(run.PathOf("rep/b.png"));  // a folder where b's view would go
  // Three images on three jobs: the failed view of b.bmp must not disturb the other two.
  const ProgramResult r =
      run.Run(Options({"--fs1", "0.5", "--report", "rep", "--jobs", "3", "a.bmp", "b.bmp", "zeros.bmp"}));
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "b.bmp\treport-failed\t" + RunTavrel(run.PathOf("b.bmp"), "0.5", "en_US.UTF-8").row);
  EXPECT_NE(r.err.find("no annotated view written to \"rep/b.png\""), std::string::npos) << r.err;
  // The views are those the library draws for the same analyses.
  for (const std::string name : {"a", "zeros"}) {
    V2UC image;
    ASSERT_EQ(ReadLobeImage(run.PathOf(name + ".bmp"), image), LobeInput::kRead);
    // Draws the expected view in the test process with the same fraction of 0.5; the two PNG files
    // must then agree byte for byte. The picture of zeros has no lobe but still gets a view.
    ASSERT_TRUE(WriteLobeView(image, AnalyseLobe(image, 0.5), run.PathOf(name + "-expected.png")));
    EXPECT_TRUE(run.ReadFile("rep/" + name + ".png") == run.ReadFile(name + "-expected.png")) << name;
  }
}

TEST(Batch, FolderGivesItsPictureFilesSortedByName) {
  Batch run;
  const V2UC image = bench::LobeImage(64, 32, 3);
  // Pictures are recognised by content: the extensions only select the files.
  for (const char* name : {"scans/z.bmp", "scans/a.PNG", "scans/m.tif", "scans/M.bmp", "scans/b.tiff",
                           "scans/.hidden.bmp", "scans/sub/inner.bmp"}) {
    run.WriteImage(name, image);
  }
  run.WriteFile("scans/notes.txt", "not a picture");
  // A link to a picture counts as a picture, while the broken link and the folder named like a
  // picture below are passed over.
  fs::create_symlink(run.PathOf("scans/z.bmp"), run.PathOf("scans/link.bmp"));
  fs::create_symlink(run.PathOf("nothing.bmp"), run.PathOf("scans/broken.bmp"));
  fs::create_directory(run.PathOf("scans/folder.bmp"));
  const ProgramResult r = run.Run(Options({"--fs1", "0.5", "scans", "scans/z.bmp"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> paths;
  // Cuts each line at its first tab, so the header contributes "Path" as the first element.
  for (const std::string& line : Lines(r.out)) paths.push_back(line.substr(0, line.find('\t')));
  // Names sort by byte value, which puts "M.bmp" before "a.PNG" and "m.tif" after "link.bmp".
  // Hidden files and subfolders are left out, and z.bmp appears twice because the folder and the
  // explicit argument each contribute it.
  EXPECT_EQ(paths, (std::vector<std::string>{"Path", "scans/M.bmp", "scans/a.PNG", "scans/b.tiff",
                                             "scans/link.bmp", "scans/m.tif", "scans/z.bmp", "scans/z.bmp"}));
  // A folder without pictures gives the header alone.
  fs::create_directory(run.PathOf("none"));
  // An empty series is not a failure: the run ends with 0 and says so in a warning.
  const ProgramResult empty = run.Run(Options({"--fs1", "0.5", "none"}));
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, kTextHeader + "\r\n");
  EXPECT_NE(empty.err.find("warning: the inputs hold no images"), std::string::npos);
}

TEST(Batch, ListFilePathsAreTakenFromTheListsFolder) {
  Batch run;
  run.WriteImage("img/a.bmp", bench::LobeImage(64, 32, 4));
  run.WriteImage("img/b.bmp", bench::LobeImage(70, 32, 5));
  run.WriteImage("c.bmp", bench::LobeImage(72, 36, 6));
  // CR LF and LF line ends, blank lines, a relative and an absolute path, a folder.
  run.WriteFile("lists/series.txt", "../img/b.bmp\r\n\r\n   \r\n" + run.PathOf("c.bmp") + "\n../img\r\n");
  fs::create_directory(run.PathOf("work"));
  RunOptions options = Options({"--fs1", "0.5", "../c.bmp", "--list", "../lists/series.txt", "../img/a.bmp"});
  // The working directory is neither the list's folder nor the one holding the pictures, so a path
  // resolved from the wrong place finds nothing.
  options.workingDir = run.PathOf("work");
  const ProgramResult r = run.Run(options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> paths;
  for (const std::string& line : Lines(r.out)) paths.push_back(line.substr(0, line.find('\t')));
  // The list's images stand where --list stood on the command line, between the two plain
  // arguments.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"Path", "../c.bmp", "../lists/../img/b.bmp", run.PathOf("c.bmp"),
                                      "../lists/../img/a.bmp", "../lists/../img/b.bmp", "../img/a.bmp"}));
  for (const std::string& line : Lines(r.out)) {
    if (line != kTextHeader) {
      EXPECT_NE(line.find("\tok\t"), std::string::npos) << line;
    }
  }
  // Standard input as the list: paths from the working directory.
  options = Options({"--fs1", "0.5", "--list", "-"});
  options.input = "img/a.bmp\nc.bmp\n";
  EXPECT_EQ(Lines(run.Run(options).out).size(), 3u);
  const std::string aRow = Lines(r.out)[4].substr(Lines(r.out)[4].find('\t'));
  EXPECT_EQ(Lines(run.Run(options).out)[1], "img/a.bmp" + aRow);
}

// Runs /usr/bin/python3 with `script` and `argument`; its standard output.
std::string RunPython(const std::string& script, const std::string& argument) {
  int out[2];
  if (::pipe(out) != 0) return "";
  const pid_t pid = ::fork();
  // In the child, standard output becomes the pipe. execl returns only when it fails, and _exit
  // then ends the child without running the test program's own cleanup.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl("/usr/bin/python3", "python3", "-c", script.c_str(), argument.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // The read ends when Python exits, which works only because the parent has closed its copy of
  // the write end. Reading to the end before waitpid matters as well: waiting first could block
  // both sides once the pipe is full.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

TEST(Batch, CsvIsReadBackByPythonsCsvModule) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  Batch run;
  // A comma and a quote force CSV quoting; a space does not, but it must survive as part of the
  // name.
  const std::vector<std::string> names = {"plain.bmp", "comma,name.bmp", "quote\"name.bmp", "two words.bmp"};
  for (int i = 0; i < 4; ++i) run.WriteImage(names[i], bench::LobeImage(64 + 8 * i, 40, 10 + i));
  // The missing picture comes first, so the record after the header is one with empty measures.
  std::vector<std::string> args = {"--fs1", "0.5", "--csv", "--table", "t.csv", "missing.bmp"};
  args.insert(args.end(), names.begin(), names.end());
  // Under French conventions the CSV keeps "." decimals.
  EXPECT_EQ(run.Run(Options(args, "fr_FR.UTF-8")).exitCode, 1);
  EXPECT_EQ(Lines(run.ReadFile("t.csv"))[0], kCsvHeader);
  // Each record as its fields joined by "|", one a line.
  const std::string read = RunPython(
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
      "    for row in csv.reader(f):\n"
      "        print('|'.join(row))\n",
      run.PathOf("t.csv"));
  // The record of a missing picture still has all eight fields, the last six empty, hence seven
  // separators.
  std::vector<std::string> expected = {
      "Path|Status|Pole|Distance|RadialDeviation|TangentialDeviation|"
      "XPosition|YPosition",
      "missing.bmp|missing||||||"};
  for (const std::string& name : names) {
    // The reference row comes from an English run although the batch ran under French conventions,
    // which is what proves the decimal point.
    std::string row = RunTavrel(run.PathOf(name), "0.5", "en_US.UTF-8").row;
    // Turns the spaces between measures into separators. The name is added afterwards, so the
    // space in "two words.bmp" is untouched.
    for (char& c : row) c = c == ' ' ? '|' : c;
    expected.push_back(name + "|ok|" + row);
  }
  std::string lines;
  for (const std::string& line : expected) lines += line + "\n";
  EXPECT_EQ(read, lines);
}

TEST(Batch, ResumeAnalysesOnlyTheImagesWithoutAnOkRow) {
  Batch run;
  run.WriteImage("a.bmp", bench::LobeImage(64, 32, 20));
  run.WriteImage("c.bmp", bench::LobeImage(64, 40, 21));
  // b.bmp does not exist yet, so this run ends with 1 and leaves a row that is not ok.
  EXPECT_EQ(run.Run(Options({"--fs1", "0.5", "--table", "t.txt", "a.bmp", "b.bmp", "c.bmp"})).exitCode, 1);
  const std::vector<std::string> first = Lines(run.ReadFile("t.txt"));
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[2], "b.bmp\tmissing");

  // b appears; a changes, but its ok row is kept: it is not analysed again.
  run.WriteImage("b.bmp", bench::LobeImage(80, 40, 22));
  // An image of zeros would give the -2 row if a.bmp were analysed again, so the old row in the
  // new table proves that it was not.
  run.WriteImage("a.bmp", V2UC(10, VUC(10, 0)));
  ProgramResult r = run.Run(
      Options({"--fs1", "0.5", "--table", "t.txt", "--resume", "--out", "ov", "a.bmp", "b.bmp", "c.bmp"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> second = Lines(run.ReadFile("t.txt"));
  EXPECT_EQ(second, (std::vector<std::string>{
                        first[0], first[1],
                        "b.bmp\tok\t" + RunTavrel(run.PathOf("b.bmp"), "0.5", "en_US.UTF-8").row, first[3]}));
  // A kept row brings no overlay either: --out applies only to the images analysed in this run.
  EXPECT_FALSE(run.Exists("ov/a.bmp"));
  EXPECT_TRUE(run.Exists("ov/b.bmp"));
  // The journal of the run is gone once the table is complete.
  EXPECT_FALSE(run.Exists("t.txt.partial"));

  // Rows of images left out of the series stay, after its rows.
  r = run.Run(Options({"--fs1", "0.5", "--table", "t.txt", "--resume", "c.bmp"}));
  EXPECT_EQ(r.exitCode, 0);
  // The header, then the series, which is now c.bmp alone, then the kept rows of a.bmp and b.bmp
  // in their old order.
  EXPECT_EQ(Lines(run.ReadFile("t.txt")),
            (std::vector<std::string>{first[0], first[3], first[1], second[2]}));
  EXPECT_NE(r.err.find("keeps 2 rows"), std::string::npos) << r.err;

  // A table of the other form is refused and left as it was.
  const std::string before = run.ReadFile("t.txt");
  r = run.Run(Options({"--fs1", "0.5", "--table", "t.txt", "--resume", "--csv", "c.bmp"}));
  // Refused as an unusable command line, before the existing table is touched.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("not the header of a CSV table"), std::string::npos) << r.err;
  EXPECT_EQ(run.ReadFile("t.txt"), before);
  // Without an existing table, --resume analyses everything.
  r = run.Run(Options({"--fs1", "0.5", "--table", "new.csv", "--resume", "--csv", "c.bmp"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Lines(run.ReadFile("new.csv")).size(), 2u);
}

TEST(Batch, InterruptedRunLeavesTheTableAndResumesFromItsJournal) {
  Batch run;
  run.WriteImage("a.bmp", bench::LobeImage(720, 360, 30));
  run.WriteImage("b.bmp", bench::LobeImage(200, 100, 31));
  run.WriteImage("x.bmp", bench::LobeImage(100, 50, 32));
  // An earlier table must exist, both to show that the interrupted run leaves it alone and to
  // supply a row from outside the new series.
  ASSERT_EQ(run.Run(Options({"--fs1", "0.5", "--table", "t.txt", "x.bmp"})).exitCode, 0);
  const std::string table = run.ReadFile("t.txt");
  // A long series: a.bmp many times over, then b.bmp.
  std::string list;
  // The series is made long so that the signal arrives well before it is finished.
  for (int i = 0; i < 20000; ++i) list += "a.bmp\n";
  run.WriteFile("list.txt", list + "b.bmp\n");
  const std::vector<std::string> before = run.Listing();

  // SIGTERM once the journal holds a row.
  RunOptions options = Options({"--fs1", "0.5", "--table", "t.txt", "--jobs", "1", "--list", "list.txt"});
  bool sent = false;
  // Called repeatedly while the program runs, so sent makes sure that the signal goes out once.
  options.whileRunning = [&](pid_t pid) {
    const std::string journal = run.ReadFile("t.txt.partial");
    // The first and last line ends differ only when there are at least two: the header's and that
    // of a first row. With none, both searches give npos and nothing is sent.
    if (!sent && journal.find("\r\n") != journal.rfind("\r\n")) {
      sent = true;
      ::kill(pid, SIGTERM);
    }
  };
  ProgramResult r = run.Run(options);
  // If the run had ended before the signal, the checks below would say nothing about an
  // interruption.
  ASSERT_TRUE(sent);
  // The process ends by the signal itself and not with an exit code, after printing its message.
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(run.ReadFile("t.txt"), table);
  std::vector<std::string> after = before;
  // The journal is the one new file, and sorting puts it where the listing has it.
  after.push_back("t.txt.partial");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(run.Listing(), after);
  EXPECT_NE(r.err.find("interrupted after"), std::string::npos) << r.err;
  const std::vector<std::string> journal = Lines(run.ReadFile("t.txt.partial"));
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0], kTextHeader);

  // Resuming takes a.bmp's row from the journal although the file changed.
  run.WriteImage("a.bmp", V2UC(10, VUC(10, 0)));
  options.whileRunning = nullptr;
  options.args.push_back("--resume");
  r = run.Run(options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(run.ReadFile("t.txt"));
  // The header, the 20001 images of the series and the row of x.bmp kept from the earlier table.
  ASSERT_EQ(lines.size(), 1 + 20001 + 1u);
  EXPECT_EQ(lines[1], journal[1]);
  // The last repeat of a.bmp has the journal's row too: one ok row for a path serves all of its
  // repeats in the list.
  EXPECT_EQ(lines[20000], journal[1]);
  // b.bmp had not been reached when the signal came, so its row is a new analysis.
  EXPECT_EQ(lines[20001], "b.bmp\tok\t" + RunTavrel(run.PathOf("b.bmp"), "0.5", "en_US.UTF-8").row);
  EXPECT_EQ(lines[20002], Lines(table)[1]);
  EXPECT_FALSE(run.Exists("t.txt.partial"));
}

TEST(Batch, ProgressBarOnATerminalOnly) {
  Batch run;
  run.WriteImage("a.bmp", bench::LobeImage(400, 200, 40));
  std::string list;
  for (int i = 0; i < 400; ++i) list += "a.bmp\n";
  run.WriteFile("list.txt", list);
  const std::vector<std::string> args = {"--fs1",   "0.5",   "--jobs", "1",
                                         "--table", "t.txt", "--list", "list.txt"};
  // Here the output does not go to a terminal, so the bar must be absent; the table serves as
  // reference for the run below.
  const ProgramResult piped = run.Run(Options(args));
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.out + piped.err, "");
  const std::string table = run.ReadFile("t.txt");

  int terminal = -1;
  // The child gets a new terminal as its standard input, output and error, and the parent reads
  // from the other end what is shown there.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(run.Dir().c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>("TavrelBatch")};
    // Taking the arguments by reference matters: the pointers lead into args, whereas pointers
    // into a copy would dangle after each step. execv also needs the closing null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(run.ProgramPath().c_str(), argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buf[4096];
  // Once the child has ended, reading a terminal may report an error on Linux instead of end of
  // file; the test for more than 0 stops on both.
  for (ssize_t n; (n = ::read(terminal, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(shown.find("/400 images"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/s"), std::string::npos);
  EXPECT_NE(shown.find(" left"), std::string::npos);
  // The bar is cleared at the end.
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\x1b[K");
  EXPECT_EQ(run.ReadFile("t.txt"), table);
}

struct UsageCase {
  // May contain spaces: the suite is instantiated without a name function, so the tests are
  // numbered and this text is just printed beside them.
  const char* name;
  std::vector<std::string> args;
  const char* message;  // part of the one line on standard error
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, EndsWith2AndWritesNothing) {
  const UsageCase& c = GetParam();
  Batch run;
  run.WriteImage("a.bmp", bench::LobeImage(64, 32, 50));
  // Shares its file name with a.bmp, which the cases about clashing overlays depend on.
  run.WriteImage("sub/a.bmp", bench::LobeImage(64, 32, 51));
  run.WriteFile("bad.xml", "not xml");
  const std::vector<std::string> before = run.Listing();
  const ProgramResult r = run.Run(Options(c.args));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  // Searching backwards from position 0 can match only at the start. This also catches an empty
  // message, for which the newline check above would pass.
  EXPECT_EQ(r.err.rfind("TavrelBatch: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Nothing may appear, not even the output folder or the table named on the command line.
  EXPECT_EQ(run.Listing(), before);
}

// Several cases name files that do not exist, such as in.png and p.xml, and expect the command
// line's own fault to be reported instead of the missing file. The table case spells its path
// through "sub/..", so the comparison has to resolve paths and not just match text.
INSTANTIATE_TEST_SUITE_P(
    Batch, Usage,
    testing::Values(
        UsageCase{"no threshold fraction", {"a.bmp"}, "give --fs1 or --params"},
        UsageCase{"both fs1 and params", {"--fs1", "0.5", "--params", "p.xml", "a.bmp"}, "excludes"},
        UsageCase{"fs1 not a number", {"--fs1", "half", "a.bmp"}, "--fs1 \"half\" does not read as a number"},
        UsageCase{"missing parameter file", {"--params", "none.xml", "a.bmp"}, "no parameter file none.xml"},
        UsageCase{"parameter file not XML", {"--params", "bad.xml", "a.bmp"}, "bad.xml"},
        UsageCase{"no jobs", {"--fs1", "0.5", "--jobs", "0", "a.bmp"}, "--jobs"},
        UsageCase{"unknown option", {"--fs1", "0.5", "--frobnicate", "a.bmp"}, "--frobnicate"},
        UsageCase{"resume without table", {"--fs1", "0.5", "--resume", "a.bmp"}, "--resume needs --table"},
        UsageCase{"no inputs", {"--fs1", "0.5"}, "no inputs"},
        UsageCase{"missing list file", {"--fs1", "0.5", "--list", "none.txt"}, "cannot read the list file"},
        UsageCase{"overlay over its own image",
                  {"--fs1", "0.5", "--out", ".", "a.bmp"},
                  "\"./a.bmp\" would replace the input image \"a.bmp\""},
        UsageCase{"overlay over another image",
                  {"--fs1", "0.5", "--out", ".", "sub/a.bmp", "a.bmp"},
                  "would replace the input image \"a.bmp\""},
        UsageCase{"view over a PNG image",
                  {"--fs1", "0.5", "--report", ".", "in.png"},
                  "\"./in.png\" would replace the input image \"in.png\""},
        UsageCase{"table over an image",
                  {"--fs1", "0.5", "--table", "./sub/../a.bmp", "a.bmp"},
                  "would replace the input image"},
        UsageCase{"two overlays of one name",
                  {"--fs1", "0.5", "--out", "ov", "a.bmp", "sub/a.bmp"},
                  "\"ov/a.bmp\" would be written for both the image \"a.bmp\" and the image \"sub/a.bmp\""}));

TEST(Batch, HelpVersionAndWarnings) {
  Batch run;
  ProgramResult r = run.Run(Options({"--help"}));
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option :
       {"--fs1", "--params", "--out", "--report", "--table", "--csv", "--resume", "--jobs", "--list"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  r = run.Run(Options({"--version"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string("TavrelBatch ") + TAVREL_VERSION_STRING + "\n");

  // fs1 from a parameter file, with the program's warning on a value outside (0, 1].
  run.WriteImage("a.bmp", bench::LobeImage(64, 32, 60));
  // The same file is used under both locales: the comma groups digits in English, giving 5, and is
  // the decimal mark in French, giving a half.
  run.WriteFile("p.xml", "<P><fs1 Value=\"0,5\"/></P>");
  r = run.Run(Options({"--params", "p.xml", "a.bmp"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err,
            "TavrelBatch: warning: fs1 \"0,5\" reads as 5, outside (0, 1]; under the current conventions the "
            "comma groups digits and a half is written 0.5\n");
  // Passing "5" to Tavrel must give the same row, which shows that the value is used as read and
  // not replaced by a default.
  EXPECT_EQ(Lines(r.out)[1], "a.bmp\tok\t" + RunTavrel(run.PathOf("a.bmp"), "5", "en_US.UTF-8").row);
  r = run.Run(Options({"--params", "p.xml", "a.bmp"}, "fr_FR.UTF-8"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out)[1], "a.bmp\tok\t" + RunTavrel(run.PathOf("a.bmp"), "0,5", "fr_FR.UTF-8").row);

  // A table that cannot be written: nothing is analysed.
  r = run.Run(Options({"--fs1", "0.5", "--table", "missing/t.txt", "--out", "ov", "a.bmp"}));
  // The table's place is tried before any image is analysed, so a long series cannot end without a
  // place for its results; the absent overlay confirms it.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("missing/t.txt"), std::string::npos) << r.err;
  EXPECT_FALSE(run.Exists("ov/a.bmp"));
}

}  // namespace
}  // namespace tavrel
