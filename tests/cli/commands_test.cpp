// The command line as a shell user meets it: option and file errors, -o,
// --batch, --force, -q/-v and info of many files, one table of command lines.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "animgraph/version.h"
#include "tests/support/cli_run.h"
#include "tests/support/png_bytes.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunProgram;
using test::RunResult;
using test::TempDir;

// Runs the built command-line program as a child process and checks its exit status, its two
// output streams and the files it leaves. A table of single commands covers options, refusals and
// file names; the tests after it take cases that need several runs, a terminal, JSON output or
// files prepared beforehand. The tests that write do so in a scratch folder of their own, so they
// can run in any order.
const std::string kCli = ANIMGRAPH_CLI_PATH;
const std::string kGif = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/animated_loop_variable_delay.gif";

// One row of the table. The arguments and both file lists go through InDir; errHas may stand
// anywhere in stderr.
struct CommandCase {
  std::vector<std::string> args;  // "@" stands for the scratch folder
  int status;
  std::string errHas;                  // "" : stderr must be empty
  std::vector<std::string> written;    // files that must be there afterwards (GIFs)
  std::vector<std::string> notWritten;
};

std::vector<std::string> InDir(const std::vector<std::string>& names, const TempDir& dir) {
  std::vector<std::string> out;
  for (std::string n : names) {
    // Only a leading "@/" is replaced, so options and a lone "-" pass through as they are. Both
    // characters go: with the slash left on, "/o.gif" would be an absolute path and would replace
    // the folder instead of joining it.
    if (n.rfind("@/", 0) == 0) n = (dir.Path() / n.substr(2)).string();
    out.push_back(n);
  }
  return out;
}

TEST(CliCommands, CommandLinesGiveTheirFilesStatusesAndMessages) {
  // Status 0 is success, 1 an input that could not be read, 2 a command line that is refused with
  // no output written. The "@/o.JPG" row expects "named .jpg", so the ending is matched whatever
  // its case and reported in lower case.
  const std::vector<CommandCase> cases = {
      {{"-V"}, 0, "", {}, {}},
      {{"--bogus"}, 2, "--bogus", {}, {}},
      {{"info", "--frobnicate", kGif}, 2, "--frobnicate", {}, {}},
      {{"optimize", "-x", kGif, "@/o.gif"}, 2, "-x", {}, {"@/o.gif"}},
      {{}, 2, "subcommand", {}, {}},
      {{"recode", kGif, "-o", "@/o.gif"}, 0, "", {"@/o.gif"}, {}},
      {{"recode", kGif, "--output", "@/o.gif"}, 0, "", {"@/o.gif"}, {}},
      {{"recode", kGif, "@/a.gif", "-o", "@/o.gif"}, 2, "one IN with -o", {}, {"@/a.gif", "@/o.gif"}},
      {{"recode", kGif}, 2, "OUT", {}, {}},
      {{"recode", kGif, "@/o.png"}, 2, "refusing to write GIF data to a file named .png", {}, {"@/o.png"}},
      {{"optimize", kGif, "-o", "@/o.JPG"}, 2, "named .jpg", {}, {"@/o.JPG"}},
      {{"edit", kGif, "@/o.bmp"}, 2, "named .bmp", {}, {"@/o.bmp"}},
      {{"recode", "--force", kGif, "@/o.png"}, 0, "", {"@/o.png"}, {}},
      {{"convert", kGif, "-o", "@/c.gif"}, 0, "", {"@/c.gif"}, {}},
      {{"frames", kGif, "-o", "@/frames"}, 0, "", {"@/frames/frame_000.png"}, {}},
      {{"optimize", "-q", kGif, "@/o.gif"}, 0, "", {"@/o.gif"}, {}},
      {{"-v", "recode", kGif, "@/o.gif"}, 0, "o.gif: wrote ", {"@/o.gif"}, {}},
      {{"recode", "-q", "@/missing.gif", "@/o.gif"}, 1, "missing.gif: No such file or directory", {}, {"@/o.gif"}},
      {{"recode", "--batch", "-o", "@/o.gif", kGif}, 2, "takes no -o", {}, {"@/o.gif"}},
      {{"edit", "-b", "-"}, 2, "standard input", {}, {}},
  };
  for (const CommandCase& c : cases) {
    // A new folder for each row, because many rows name the same o.gif and a file left by one
    // would decide the checks of the next.
    TempDir dir;
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    RunResult run = RunProgram(kCli, InDir(c.args, dir));
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty string is found at position 0 of any text, so the empty case needs an exact
    // comparison of its own.
    if (c.errHas.empty())
      EXPECT_EQ(run.err, "");
    else
      EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    for (const std::string& f : InDir(c.written, dir)) EXPECT_TRUE(fs::exists(f)) << f;
    for (const std::string& f : InDir(c.notWritten, dir)) EXPECT_FALSE(fs::exists(f)) << f;
  }
}

TEST(CliCommands, VersionFlagsAgree) {
  for (const char* flag : {"-V", "--version"}) {
    RunResult run = RunProgram(kCli, {flag});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("animgraph ") + ANIMGRAPH_VERSION_STRING + "\n");
  }
}

TEST(CliCommands, OptimizeSizesOnlyWhenNotQuiet) {
  TempDir dir;
  const std::string out = (dir / "o.gif").string();
  RunResult loud = RunProgram(kCli, {"optimize", kGif, out});
  EXPECT_NE(loud.out.find(" bytes"), std::string::npos) << loud.out;
  RunResult quiet = RunProgram(kCli, {"optimize", "--quiet", kGif, out});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");  // and no progress line on a file
}

// A terminal from script(1); the input arrives late, so the work passes the
// second after which progress shows.
TEST(CliCommands, ProgressShowsOnATerminalOnlyAndLeavesACleanLine) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script is not installed";
  TempDir dir;
  const std::string out = (dir / "o.gif").string();
  const std::string slow = "(sleep 1.2; cat " + kGif + ") | " + kCli + " optimize - " + out;
  // script gives the command a terminal, and its -e hands back the command's own status.
  RunResult tty = RunProgram("script", {"-qec", slow, "/dev/null"});
  EXPECT_EQ(tty.status, 0);
  EXPECT_NE(tty.out.find("animgraph: " + out + ": Loading... "), std::string::npos) << tty.out;
  // Wiped before the sizes, which start a line of their own.
  EXPECT_NE(tty.out.find("\r\033[K-: "), std::string::npos) << tty.out;

  // The same slow run without a terminal on stderr: the wait is as long, yet no progress may be
  // written.
  RunResult file = RunProgram("sh", {"-c", slow});
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.err, "");
}

TEST(CliCommands, InfoListsEveryFileAndOneJsonArray) {
  TempDir dir;
  const std::string missing = (dir / "missing.gif").string();
  // The missing file stands in the middle, so the third entry shows that a failure does not end
  // the run.
  RunResult run = RunProgram(kCli, {"info", "--json", kGif, missing, kGif});
  EXPECT_EQ(run.status, 1);  // one failed, the others still listed
  nlohmann::json j = nlohmann::json::parse(run.out);
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["file"], kGif);
  EXPECT_EQ(j[0]["frames"].size(), 4u);
  EXPECT_TRUE(j[1].contains("error"));
  EXPECT_EQ(j[2]["frames"].size(), 4u);

  RunResult text = RunProgram(kCli, {"info", kGif, kGif});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.find(kGif + ": GIF89a"), 0u);
  EXPECT_NE(text.out.find(kGif + ": GIF89a", 1), std::string::npos);
}

TEST(CliCommands, BatchRewritesEachFileInPlaceAndGoesOnPastAFailure) {
  TempDir dir;
  const std::string a = (dir / "a.gif").string(), b = (dir / "b.gif").string(), bad = (dir / "bad.gif").string();
  fs::copy_file(kGif, a);
  fs::copy_file(kGif, b);
  std::ofstream(bad) << "not a gif";
  // bad comes between the two good files: b can only get its new loop count if the batch went on.
  RunResult run = RunProgram(kCli, {"edit", "--batch", "--loop", "3", a, bad, b});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.gif"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(bad), "not a gif");
  for (const std::string& f : {a, b}) {
    // With a single file the JSON is an object, not an array, so its keys are read directly.
    nlohmann::json j = nlohmann::json::parse(RunProgram(kCli, {"info", "--json", f}).out);
    EXPECT_EQ(j["loop_count"], 3) << f;
  }
  // Only the file itself is left: no temporary beside it.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.gif", "b.gif", "bad.gif"}));
  EXPECT_EQ(RunProgram(kCli, {"optimize", "-q", "-b", a, b}).status, 0);
}

TEST(CliCommands, ConvertNeverOverwritesItsPictureInput) {
  TempDir dir;
  const std::string png = (dir / "red.png").string();
  const std::vector<std::uint8_t> bytes = test::MakeZeroPng(4, 4, 8, 0);
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string before = ReadFile(png);
  RunResult plain = RunProgram(kCli, {"convert", png, png});
  EXPECT_EQ(plain.status, 2);
  // --force lifts the check on the name but not the guard on the input. The extra "." spells the
  // same file differently, so comparing the two path strings would not be enough to notice it.
  RunResult forced = RunProgram(kCli, {"convert", "--force", png, (dir / "." / "red.png").string()});
  EXPECT_EQ(forced.status, 1);
  EXPECT_NE(forced.err.find("refusing to overwrite"), std::string::npos) << forced.err;
  EXPECT_EQ(ReadFile(png), before);
}

}  // namespace
}  // namespace animgraph
