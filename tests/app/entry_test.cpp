// The program entry: where the parameter file is looked for, how its seven
// keys are read, and the exit codes and messages of the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <tavrel/app/parameters.h>
#include "support/program_runner.h"

namespace tavrel {
namespace {

using test::ProgramResult;
using test::ProgramRunner;
using test::RunOptions;

// With a slash in the first element, its folder is used and exeDir is ignored, as the "/elsewhere"
// row shows. Without one, exeDir supplies the folder, and an empty exeDir gives an empty path. The
// base name loses its last extension and gains PAR.xml.
TEST(ParameterFilePath, DirectoryAndBaseNameOfTheFirstElement) {
  struct Case {
    const char* argv0;
    const char* exeDir;
    const char* expected;
  } cases[] = {
      {"/opt/t/Tavrel", "/elsewhere", "/opt/t/TavrelPAR.xml"},
      {"/opt/t/my.tool", "", "/opt/t/myPAR.xml"},  // only the last extension goes
      {"/opt/t/Tavrel.exe", "", "/opt/t/TavrelPAR.xml"},
      {"./Tavrel", "", "./TavrelPAR.xml"},
      {"/Tavrel", "", "/TavrelPAR.xml"},
      {"/opt/v1.2/Tavrel", "", "/opt/v1.2/TavrelPAR.xml"},  // a dot in the folder is no extension
      {"bin/Tavrel", "", "bin/TavrelPAR.xml"},
      {"Tavrel", "/usr/local/bin", "/usr/local/bin/TavrelPAR.xml"},  // started through PATH
      {"Tavrel.bin", "/usr/local/bin", "/usr/local/bin/TavrelPAR.xml"},
      {"Tavrel", "", ""},  // no directory known
  };
  for (const Case& c : cases) EXPECT_EQ(ParameterFilePath(c.argv0, c.exeDir), c.expected) << c.argv0;
}

TEST(ParameterFilePath, WithoutSlashUsesTheRunningExecutablesDirectory) {
  // The link /proc/self/exe names the test binary itself, so the expected folder is that of the
  // running test, wherever it was built.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string dir = exe.substr(0, exe.rfind('/'));
  EXPECT_EQ(ParameterFilePath("Tavrel"), dir + "/TavrelPAR.xml");
  const std::string name = exe.substr(exe.rfind('/') + 1);
  // An empty first element gives no base name either, so both the folder and the name come from
  // the executable.
  EXPECT_EQ(ParameterFilePath(""), dir + "/" + name + "PAR.xml");
}

TEST(ReadParameters, SevenKeysFirstElementWinsMissingGiveEmptyOrZero) {
  // The first IN is nested deeper than the second, so the search follows document order and not
  // depth. The blanks around 0,5 are tolerated, fnall has no Value and reads as empty, and both
  // element and attribute names are case-sensitive.
  const Document doc = Document::FromText(
      "<Params><group><IN Value='first.bmp'/></group><IN Value='second.bmp'/>"
      "<out Value='lower-case is another key'/><FileName Value='na\xC3\xAFve'/><fs1 Value=' 0,5 '/>"
      "<fnall/><Export Value='/tmp/x.txt' value='ignored'/></Params>");
  ASSERT_TRUE(doc.IsLoaded()) << doc.Error();
  const Parameters p = ReadParameters(doc, NumberConventions::French());
  EXPECT_EQ(p.IN, "first.bmp");
  EXPECT_EQ(p.OUT, "");
  EXPECT_EQ(p.FileName, "na\xC3\xAFve");
  EXPECT_EQ(p.OUTPREV, "");
  EXPECT_EQ(p.fs1, 0.5);
  EXPECT_EQ(p.fnall, "");
  EXPECT_EQ(p.Export, "/tmp/x.txt");
  // Under US conventions the comma groups digits.
  EXPECT_EQ(ReadParameters(doc, NumberConventions::English()).fs1, 5.0);
  // The French conventions accept the point as a decimal mark as well as the comma, so 0.5 reads
  // the same under both settings.
  EXPECT_EQ(ReadParameters(Document::FromText("<P><fs1 Value='0.5'/></P>"), NumberConventions::French()).fs1,
            0.5);
  EXPECT_EQ(ReadParameters(Document::FromText("<P/>"), NumberConventions::French()).fs1, 0.0);
}

// The accepted interval leaves out 0 and includes 1. Each message quotes the raw text and then the
// value as read, written with the decimal mark of the current conventions, so 1,5 is reported back
// with its comma.
TEST(Fs1Warning, OnlyForATextThatIsNoFractionInZeroToOne) {
  const NumberConventions fr = NumberConventions::French(), en = NumberConventions::English();
  const NumberConventions german{",", {"."}, "", "+", "-"};
  const struct {
    const char* fs1;
    // A reference, so the conventions named in the table must be declared before it and outlive
    // it.
    const NumberConventions& current;
    std::string warning;
  } cases[] = {
      {"0.5", en, ""},
      {"1", fr, ""},
      {"0,0001", fr, ""},
      {"  ", en, "fs1 is missing or empty: the threshold fraction is 0"},
      {"0.5.1", en, "fs1 \"0.5.1\" does not read as a number: the threshold fraction is 0"},
      {"0", en, "fs1 \"0\" reads as 0, outside (0, 1]"},
      {"1.0000001", en, "fs1 \"1.0000001\" reads as 1.0000001, outside (0, 1]"},
      {"1,5", fr, "fs1 \"1,5\" reads as 1,5, outside (0, 1]"},
      {"1,5", german, "fs1 \"1,5\" reads as 1,5, outside (0, 1]"},
      {"2,5", en,
       "fs1 \"2,5\" reads as 25, outside (0, 1]; under the current conventions the comma groups digits and a "
       "half is written 0.5"},
  };
  // Every text goes through the XML parser and ReadParameters, so the warning is tested on what a
  // real parameter file would give. For "2,5" under English conventions the comma is dropped as a
  // grouping mark, the value is 25, and the message adds a hint about writing a half.
  for (const auto& c : cases) {
    const Document doc = Document::FromText(std::string("<P><fs1 Value='") + c.fs1 + "'/></P>");
    ASSERT_TRUE(doc.IsLoaded());
    EXPECT_EQ(Fs1Warning(ReadParameters(doc, c.current), c.current), c.warning) << c.fs1;
  }
  // A missing element gives the same message as a blank value.
  EXPECT_EQ(Fs1Warning(ReadParameters(Document::FromText("<P/>"), en), en),
            "fs1 is missing or empty: the threshold fraction is 0");
}

// One line on standard error naming the parameter file, nothing on standard output.
void ExpectOneLineNaming(const ProgramResult& r, const std::string& path) {
  EXPECT_EQ(r.out, "");
  // back() needs a non-empty string. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  ASSERT_FALSE(r.err.empty());
  // A line feed at the end and a count of one together mean exactly one complete line.
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
}

// The run went past the parameter file: whatever the analysis stages then
// make of the parameters, no parameter-file exit and no word about that file.
void ExpectParametersAccepted(const ProgramResult& r, const ProgramRunner& run) {
  // A run that was killed or crashed would not have proved that the file was accepted, so both are
  // ruled out beside the exit codes.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  for (int code :
       {kExitNoParameterFile, kExitParameterNotWellFormed, kExitParameterUnreadable, kExitUnexpected}) {
    EXPECT_NE(r.exitCode, code) << r.err;
  }
  EXPECT_EQ(r.err.find(run.ParameterPath()), std::string::npos) << r.err;
}

TEST(Program, NoParameterFileExitsMinusOneAndCreatesNothing) {
  ProgramRunner run;
  const ProgramResult r = run.Run();
  // The system keeps only the low eight bits of an exit code, so -1 is seen as 255, -2 as 254 and
  // -5 as 251.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.exitCode, kExitNoParameterFile);
  ExpectOneLineNaming(r, run.ParameterPath());
  EXPECT_EQ(run.Listing(), std::vector<std::string>{"Tavrel"});
}

TEST(Program, MessageStaysOneLineWhenThePathHoldsALineFeed) {
  ProgramRunner run;
  RunOptions options;
  options.argv0 = run.PathOf("two\nlines/Tavrel");
  const ProgramResult r = run.Run(options);
  EXPECT_EQ(r.status, 255);
  // The message shows a question mark where the folder name has its line feed; printed as it is,
  // the feed would split the message in two.
  ExpectOneLineNaming(r, run.PathOf("two?lines/TavrelPAR.xml"));
}

TEST(Program, DirectoryInPlaceOfTheFileCountsAsNoFile) {
  ProgramRunner run;
  // On Linux a directory can be opened for reading, so a successful open alone does not show that
  // there is a parameter file.
  std::filesystem::create_directory(run.ParameterPath());
  const ProgramResult r = run.Run();
  EXPECT_EQ(r.status, 255);
  ExpectOneLineNaming(r, run.ParameterPath());
}

TEST(Program, NotWellFormedExitsMinusTwo) {
  // Each entity holds ten references to the one before, so l9 stands for a thousand million copies
  // of 'lol', about 3 GB when expanded. The file must be refused without doing that expansion.
  const std::string bomb = [] {
    std::string s = "<?xml version='1.0'?><!DOCTYPE l [<!ENTITY l0 'lol'>";
    for (int i = 1; i < 10; ++i) {
      s += "<!ENTITY l" + std::to_string(i) + " '";
      for (int j = 0; j < 10; ++j) s += "&l" + std::to_string(i - 1) + ";";
      s += "'>";
    }
    return s + "]><P><IN Value='&l9;'/></P>";
  }();
  // The texts are, in order, no markup at all, an empty file, an element left open, two root
  // elements and the nested entities. Each gets a fresh runner, so the listing below shows what
  // that one run left behind.
  for (const std::string& text :
       {std::string("plain text, not XML"), std::string(), std::string("<P><IN Value='a'>"),
        std::string("<P><IN Value='a'/></P><P/>"), bomb}) {
    ProgramRunner run;
    run.WriteParameters(text);
    const ProgramResult r = run.Run();
    EXPECT_EQ(r.status, 254) << text.substr(0, 40);
    ExpectOneLineNaming(r, run.ParameterPath());
    EXPECT_EQ(run.Listing(), (std::vector<std::string>{"Tavrel", "TavrelPAR.xml"}));
  }
}

TEST(Program, HugeAttributeIsRejectedQuickly) {
  ProgramRunner run;
  // The value is well-formed XML of 100 million characters, so it is its size that leads to the
  // exit code for a file that is not well-formed.
  run.WriteParameters("<P><IN Value='" + std::string(100 * 1000 * 1000, 'x') + "'/></P>");
  RunOptions options;
  options.timeoutSeconds = 30;
  const ProgramResult r = run.Run(options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 254);
  ExpectOneLineNaming(r, run.ParameterPath());
}

// A parameter file naming an external DTD and an external entity: were either
// opened, the program would block on the FIFOs and be killed at the timeout.
TEST(Program, ExternalDtdAndEntitiesAreNeverOpened) {
  ProgramRunner run;
  for (const char* fifo : {"dtd.fifo", "entity.fifo"}) ASSERT_EQ(::mkfifo(run.PathOf(fifo).c_str(), 0600), 0);
  run.WriteParameters("<?xml version='1.0'?><!DOCTYPE P SYSTEM '" + run.PathOf("dtd.fifo") +
                      "' [<!ENTITY x SYSTEM '" + run.PathOf("entity.fifo") +
                      "'>]><P>&x;<fs1 Value='0.5'/></P>");
  RunOptions options;
  options.timeoutSeconds = 10;
  const ProgramResult r = run.Run(options);
  // The reference &x; stays unresolved, yet the file still counts as accepted.
  ExpectParametersAccepted(r, run);
}

TEST(Program, UnreadableFileExitsMinusFive) {
  ProgramRunner run;
  // The link resolves in the program itself, to a file that opens but cannot be read.
  std::filesystem::create_symlink("/proc/self/mem", run.ParameterPath());
  // Reading that file starts at address 0, which is normally not mapped, so the open succeeds and
  // the first read fails. This separates an unreadable file from a missing one.
  const ProgramResult r = run.Run();
  EXPECT_EQ(r.exitCode, kExitParameterUnreadable);
  EXPECT_EQ(r.status, 251);
  ExpectOneLineNaming(r, run.ParameterPath());
}

TEST(Program, FurtherArgumentsChangeNothing) {
  ProgramRunner run;
  run.WriteParameters(
      "<?xml version='1.0' encoding='utf-8'?><Params><IN Value='in.bmp'/><fs1 Value='0,5'/></Params>");
  RunOptions plain;
  // The French locale goes with the comma in 0,5. The runs with arguments start from a copy of
  // these options, so the arguments are the only difference.
  plain.env = {{"LC_ALL", "fr_FR.UTF-8"}};
  const ProgramResult reference = run.Run(plain);
  ExpectParametersAccepted(reference, run);
  // The arguments include an option, a negative number, a path to another parameter file and an
  // empty string; status and both outputs must equal those of the run without them.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-1", run.PathOf("other/TavrelPAR.xml"), ""}}) {
    RunOptions withArgs = plain;
    withArgs.args = args;
    const ProgramResult r = run.Run(withArgs);
    EXPECT_EQ(r.status, reference.status);
    EXPECT_EQ(r.out, reference.out);
    EXPECT_EQ(r.err, reference.err);
  }
  EXPECT_EQ(run.Listing(), (std::vector<std::string>{"Tavrel", "TavrelPAR.xml"}));
}

TEST(Program, StartedThroughPathFindsTheFileBesideTheExecutable) {
  ProgramRunner run;
  ProgramRunner elsewhere;  // a working directory holding a decoy parameter file
  elsewhere.WriteParameters("not XML");
  RunOptions viaPath;
  viaPath.workingDir = elsewhere.Dir().string();
  // Without a slash the folder must come from the executable. Reading the decoy in the working
  // directory would end with 254, so 255 and a message naming the runner's own path show that it
  // was not used.
  viaPath.argv0 = "Tavrel";
  const ProgramResult missing = run.Run(viaPath);
  EXPECT_EQ(missing.status, 255);
  ExpectOneLineNaming(missing, run.ParameterPath());
  // The same options now succeed, and only the file beside the executable has been added.
  run.WriteParameters("<P/>");
  ExpectParametersAccepted(run.Run(viaPath), run);
}

TEST(Program, RelativeFirstElementIsResolvedFromTheWorkingDirectory) {
  ProgramRunner run;
  run.WriteParameters("<P/>");
  RunOptions relative;
  relative.workingDir = run.Dir().string();
  relative.argv0 = "./Tavrel";
  ExpectParametersAccepted(run.Run(relative), run);
  // Only the working directory changes, and the file that was found a moment ago is now missing: a
  // first element with a slash is not replaced by the executable's real folder.
  relative.workingDir = "/";
  EXPECT_EQ(run.Run(relative).status, 255);  // ./TavrelPAR.xml is looked for in "/"
}

}  // namespace
}  // namespace tavrel
