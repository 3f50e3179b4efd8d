// Where the animgraph command reads and writes: "-" for standard input and
// output, pipes, and OUT names that are links, devices or FIFOs, which must
// be written through, never renamed over.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cli_run.h"
#include "tests/support/gif_bytes.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;

const std::string kCli = ANIMGRAPH_CLI_PATH;
const fs::path kCorpus = fs::path(ANIMGRAPH_TEST_DATA) / "corpus";
const std::string kGif = (kCorpus / "animated_loop.gif").string();

using test::ReadFile;
using test::RunProgram;
using test::RunResult;
using test::TempDir;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// script run by sh, with $CLI the command and $GIF the test file.
RunResult RunShell(const std::string& script) {
  return RunProgram("sh", {"-c", "export CLI=" + Quoted(kCli) + " GIF=" + Quoted(kGif) + "; " + script});
}

// The start of a script that runs in dir.
std::string In(const TempDir& dir) { return "cd " + Quoted((dir / "").string()) + " && "; }

mode_t FileType(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// What recode writes for kGif, as a plain file gets it.
std::string RecodedBytes(const TempDir& dir) {
  const fs::path plain = dir / "plain.gif";
  EXPECT_EQ(RunProgram(kCli, {"recode", kGif, plain.string()}).status, 0);
  return ReadFile(plain);
}

TEST(CliFiles, EveryCommandReadsStandardInputAndPipes) {
  TempDir dir;
  const std::string out = Quoted((dir / "out.gif").string()), frames = Quoted((dir / "frames").string());
  // Fed through a pipe: no size to ask the stream for.
  const std::vector<std::string> commands = {
      "info -",
      "info --json -",
      "recode - " + out,
      "optimize - " + out,
      "convert - " + out,
      "frames - " + frames,
      "play --headless --seconds 0.1 -",
      "bench --seconds 0.01 -",
  };
  for (const std::string& command : commands) {
    RunResult run = RunShell("cat \"$GIF\" | \"$CLI\" " + command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
    EXPECT_EQ(run.err, "") << command;
  }
  EXPECT_EQ(test::Entries(dir / "frames").size(), 4u);

  // Many reads' worth through a pipe: noise that LZW cannot shrink.
  std::vector<std::uint8_t> noise(700 * 700);
  std::uint32_t seed = 1;
  for (std::uint8_t& pixel : noise) pixel = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  test::GifBytes big;
  big.Header(700, 700, 0xF7).Colors(256).Descriptor(0, 0, 700, 700).ImageData(8, noise, 700, 700).Trailer();
  {
    std::ofstream file(dir / "big.gif", std::ios::binary);
    file.write(reinterpret_cast<const char*>(big.Get().data()), static_cast<std::streamsize>(big.Get().size()));
  }
  ASSERT_GT(fs::file_size(dir / "big.gif"), 500000u);
  RunResult plain = RunProgram(kCli, {"recode", (dir / "big.gif").string(), "-"});
  RunResult piped = RunShell(In(dir) + "cat big.gif | \"$CLI\" recode - -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(plain.out.size(), piped.out.size());
  EXPECT_TRUE(plain.out == piped.out);
  // A named pipe is read to its end as well.
  RunResult run = RunShell(In(dir) + "mkfifo in && { timeout 10 sh -c 'cat \"$GIF\" > in' & } && \"$CLI\" info in");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("in: GIF89a, screen 100x100, 4 frames"), std::string::npos) << run.out;
}

TEST(CliFiles, InputWithoutEndIsRefusedPastALimit) {
  // A device that never ends: refused once 1 GiB has come, not read for ever.
  RunResult run = RunProgram(kCli, {"info", "/dev/zero"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: /dev/zero: Input larger than 1 GiB\n");
}

TEST(CliFiles, StandardOutputTakesTheGifAlone) {
  TempDir dir;
  const std::string expected = RecodedBytes(dir);
  struct Case {
    std::string command;
    bool sameAsRecode;
  };
  const Case cases[] = {
      {"recode \"$GIF\" -", true},
      {"cat \"$GIF\" | \"$CLI\" recode - -", true},
      // The sizes go to stderr; the GIF is the input itself when
      // re-encoding it would not make it smaller.
      {"optimize --steps '' \"$GIF\" -", false},
      {"convert \"$GIF\" -", false},
  };
  for (const Case& c : cases) {
    // Once into a file, once into a pipe.
    for (const std::string& tail : {std::string(" > got"), std::string(" | cat > got")}) {
      const std::string command = (c.command.rfind("cat", 0) == 0 ? "" : "\"$CLI\" ") + c.command;
      RunResult run = RunShell(In(dir) + command + tail);
      EXPECT_EQ(run.status, 0) << command << tail << "\n" << run.err;
      const std::string got = ReadFile(dir / "got");
      EXPECT_EQ(got.substr(0, 6), "GIF89a") << command << tail;
      if (c.sameAsRecode) EXPECT_EQ(got, expected) << command << tail;
    }
  }
}

TEST(CliFiles, OutIsWrittenThroughWhatStandsThere) {
  TempDir dir;
  const std::string expected = RecodedBytes(dir);

  // A link to a file that is not world-readable: the file is replaced with
  // its mode, the link stays a link.
  std::ofstream(dir / "target.gif") << "old";
  fs::permissions(dir / "target.gif", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("target.gif", dir / "link.gif");
  // A link to nothing yet: the file it names is made.
  fs::create_symlink("made.gif", dir / "dangling.gif");
  // A device node of our own, the same device as /dev/null (made privately,
  // so that a fault cannot replace the system's).
  const bool haveDevice = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::create_symlink("null", dir / "null-link");
  fs::create_directory(dir / "folder");

  struct Case {
    std::string out;
    std::string written;  // where the bytes land, "" when nowhere to look
    mode_t type;          // of out afterwards
  };
  std::vector<Case> cases = {
      {"link.gif", "target.gif", S_IFLNK},
      {"dangling.gif", "made.gif", S_IFLNK},
  };
  if (haveDevice) {
    cases.push_back({"null", "", S_IFCHR});
    cases.push_back({"null-link", "", S_IFLNK});
  }
  for (const Case& c : cases) {
    RunResult run = RunProgram(kCli, {"recode", kGif, (dir / c.out).string()});
    EXPECT_EQ(run.status, 0) << c.out << "\n" << run.err;
    EXPECT_EQ(run.err, "") << c.out;
    EXPECT_EQ(FileType(dir / c.out), c.type) << c.out;
    if (!c.written.empty()) EXPECT_EQ(ReadFile(dir / c.written), expected) << c.out;
  }
  EXPECT_EQ(fs::status(dir / "target.gif").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  if (haveDevice) EXPECT_EQ(FileType(dir / "null"), S_IFCHR);

  // A FIFO, read by another process: it gets the bytes, and stays a FIFO.
  RunResult run = RunShell(In(dir) + "mkfifo fifo && { timeout 10 cat fifo > from-fifo & } && \"$CLI\" recode \"$GIF\" fifo; s=$?; wait; exit $s");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FileType(dir / "fifo"), S_IFIFO);
  EXPECT_EQ(ReadFile(dir / "from-fifo"), expected);

  // A folder is no place for a GIF, and stays as it was.
  const std::string folder = (dir / "folder").string();
  run = RunProgram(kCli, {"recode", kGif, folder});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + folder + ": Is a directory\n");
  EXPECT_TRUE(test::Entries(folder).empty());
  if (!haveDevice) GTEST_SKIP() << "no device node could be made here: the device cases did not run";
}

}  // namespace
}  // namespace animgraph
