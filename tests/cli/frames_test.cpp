// `animgraph frames` against ImageMagick's composited frames, and the timing
// of `animgraph play --headless --trace`. The expected pictures and the
// fixtures come from scripts/make_render_fixtures.sh.
//
// Where we draw differently from ImageMagick on purpose, the fixtures stay
// away: frames with disposal 4-7 are not drawn, a frame without image ends
// the pass, and frames outside the logical screen grow the screen.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/png.h"
#include "tests/support/cli_run.h"
#include "tests/support/gif_bytes.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;

const std::string kCli = ANIMGRAPH_CLI_PATH;
const fs::path kData = ANIMGRAPH_TEST_DATA;
const fs::path kRender = kData / "render";
const fs::path kCorpus = kData / "corpus";

using test::Entries;
using test::RunResult;
using test::TempDir;

RunResult RunCli(const std::vector<std::string>& args) { return test::RunProgram(kCli, args); }

// ---------------------------------------------------------------- frames against ImageMagick

// One directory of expected frames and what made it: expected/corpus-NAME
// is corpus/NAME.gif, expected/NAME-on-RRGGBB is render/NAME.gif over that
// color, anything else render/NAME.gif over white.
struct RenderCase {
  std::string name;
  fs::path gif;
  std::string background = "ffffff";
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

std::vector<RenderCase> RenderCases() {
  std::vector<RenderCase> cases;
  for (const std::string& name : Entries(kRender / "expected")) {
    RenderCase c{name, {}};
    const std::size_t on = name.rfind("-on-");
    if (name.rfind("corpus-", 0) == 0) {
      c.gif = kCorpus / (name.substr(7) + ".gif");
    } else if (on != std::string::npos) {
      c.gif = kRender / (name.substr(0, on) + ".gif");
      c.background = name.substr(on + 4);
    } else {
      c.gif = kRender / (name + ".gif");
    }
    cases.push_back(c);
  }
  return cases;
}

std::string CaseName(const testing::TestParamInfo<RenderCase>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Empty when the two pictures are equal, else where and how they differ.
std::string PictureDifference(const fs::path& expectedPath, const fs::path& actualPath) {
  TBitmap expected, actual;
  LoadBitmapFromPNGFile(expected, expectedPath.string());
  LoadBitmapFromPNGFile(actual, actualPath.string());
  std::ostringstream why;
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
    why << "size " << actual.Width() << "x" << actual.Height() << ", expected " << expected.Width() << "x"
        << expected.Height();
    return why.str();
  }
  if (actual.PixelFormat() != pf24bit || expected.PixelFormat() != pf24bit) return "not a 24-bit picture";
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < expected.Height(); ++y) {
    const std::uint8_t* e = expected.ScanLine(y);
    const std::uint8_t* a = actual.ScanLine(y);
    for (int x = 0; x < expected.Width(); ++x) {
      if (std::memcmp(e + 3 * x, a + 3 * x, 3) == 0) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) return {};
  auto hex = [](const std::uint8_t* p) {  // rows hold blue, green, red
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", p[2], p[1], p[0]);
    return std::string(text);
  };
  why << differing << " pixels differ, the first at " << firstX << "," << firstY << ": "
      << hex(actual.ScanLine(firstY) + 3 * firstX) << ", expected " << hex(expected.ScanLine(firstY) + 3 * firstX);
  return why.str();
}

class FramesMatchImageMagick : public testing::TestWithParam<RenderCase> {};

TEST_P(FramesMatchImageMagick, EveryFramePixelForPixel) {
  const RenderCase& c = GetParam();
  const fs::path expectedDir = kRender / "expected" / c.name;
  TempDir dir;
  const fs::path outDir = dir / "not" / "there" / "yet";  // created by the command
  RunResult run = RunCli({"frames", "--background", c.background, c.gif.string(), outDir.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> expected = Entries(expectedDir);
  ASSERT_EQ(Entries(outDir), expected);
  for (const std::string& frame : expected) {
    const std::string difference = PictureDifference(expectedDir / frame, outDir / frame);
    EXPECT_EQ(difference, "") << c.gif << " " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Render, FramesMatchImageMagick, testing::ValuesIn(RenderCases()), CaseName);

TEST(CliFrames, EveryFixtureHasExpectedFrames) {
  for (const auto& entry : fs::directory_iterator(kRender)) {
    if (entry.path().extension() != ".gif") continue;
    EXPECT_TRUE(fs::is_directory(kRender / "expected" / entry.path().stem())) << entry.path();
  }
}

// ---------------------------------------------------------------- frames: the command

TEST(CliFrames, StillImageWritesOneFrame) {
  TempDir dir;
  RunResult run = RunCli({"frames", (kCorpus / "treescap.gif").string(), (dir / "out").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{"frame_000.png"});
}

TEST(CliFrames, UsageErrorsExitTwo) {
  const std::string gif = (kRender / "dispose-none.gif").string();
  TempDir dir;
  const std::string out = (dir / "out").string();
  const std::vector<std::vector<std::string>> cases = {
      {"frames", "--background", "fff", gif, out},      {"frames", "--background", "#ffffff", gif, out},
      {"frames", "--background", "12345g", gif, out},   {"frames", "--background", "1234567", gif, out},
      {"frames", "--background", "", gif, out},         {"frames", gif},
      {"play", "--headless", "--seconds", "0", gif},    {"play", "--headless"},
      {"play", "--scale", "0", gif},                    {"play", "--scale", "17", gif},
      {"play", "--headless", "--scale", "2", gif},      {"play", "--seconds", "1", gif},
      {"play", "--trace", gif},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += "'" + a + "' ";
    RunResult run = RunCli(args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_FALSE(run.err.empty()) << shown;
    EXPECT_FALSE(fs::exists(out)) << shown;
  }
}

TEST(CliFrames, FailuresNameTheFileAndExitOne) {
  TempDir dir;
  const std::string missing = (dir / "no-such.gif").string();
  RunResult run = RunCli({"frames", missing, (dir / "out").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("animgraph: " + missing + ": ", 0), 0u) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out"));

  // Header, a 1x1 screen without color table, trailer: a document without frames.
  const std::string empty = (dir / "empty.gif").string();
  std::ofstream(empty, std::ios::binary) << std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B", 14);
  run = RunCli({"frames", empty, (dir / "out").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + empty + ": no frames to draw\n");
  run = RunCli({"play", "--headless", empty});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + empty + ": no frames to play\n");

  // An output folder below a plain file cannot be made (as root too).
  std::ofstream(dir / "file") << "x";
  const std::string blocked = (dir / "file" / "out").string();
  run = RunCli({"frames", (kRender / "dispose-none.gif").string(), blocked});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("animgraph: " + blocked + ": ", 0), 0u) << run.err;
}

// Screens and frames the file declares, drawn: what fails must fail the command.
void WriteBytes(const fs::path& path, const test::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A frame of one pixel of index 0, the 10-unit control extension of an
// animation in front of it.
test::GifBytes& OnePixelFrame(test::GifBytes& gif) {
  return gif.Control(0, 10).Descriptor(0, 0, 1, 1).ImageData(1, {0}, 1, 1);
}

TEST(CliFrames, WhatTheDrawingCannotDoFailsTheCommand) {
  TempDir dir;
  // 65535 x 65535 declared, one 1x1 frame: the 24-bit screen would take
  // 12 GiB, which the bitmap refuses with an exception.
  test::GifBytes huge;
  huge.Header(65535, 65535, 0x80).Colors(2);
  OnePixelFrame(OnePixelFrame(huge)).Trailer();
  const std::string hugeGif = (dir / "huge.gif").string();
  WriteBytes(hugeGif, huge.Get());
  // No global table and no local one: the threaded painter's first render
  // fails, on its own thread.
  test::GifBytes bare;
  bare.Header(2, 2);
  OnePixelFrame(OnePixelFrame(bare)).Trailer();
  const std::string bareGif = (dir / "bare.gif").string();
  WriteBytes(bareGif, bare.Get());

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string out = (dir / "out").string();
  const Case cases[] = {
      {{"frames", hugeGif, out}, "animgraph: " + hugeGif + ": Out of memory for a 65535x65535 screen\n"},
      {{"play", "--headless", hugeGif}, "animgraph: " + hugeGif + ": Out of memory for a 65535x65535 screen\n"},
      {{"frames", bareGif, out}, "animgraph: " + bareGif + ": No global or local color table defined\n"},
      {{"play", "--headless", bareGif}, "animgraph: " + bareGif + ": No global or local color table defined\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunCli(c.args);
    EXPECT_EQ(run.status, 1) << c.args[0] << ", expecting " << c.err;
    EXPECT_EQ(run.err, c.err);
    // The screen is sized before the folder is made.
    if (c.args[1] == hugeGif) EXPECT_FALSE(fs::exists(out));
    if (fs::exists(out)) EXPECT_TRUE(Entries(out).empty());
  }
}

// ---------------------------------------------------------------- play --headless --trace

struct TraceLine {
  int frame;
  long ms;
};

std::vector<TraceLine> ParseTrace(const std::string& out) {
  std::vector<TraceLine> lines;
  std::istringstream in(out);
  std::string word;
  TraceLine line{};
  while (in >> word >> line.frame >> line.ms) {
    EXPECT_EQ(word, "frame");
    lines.push_back(line);
  }
  EXPECT_TRUE(in.eof()) << "trace ends in something else: " << out;
  return lines;
}

std::vector<int> FrameOrder(const std::vector<TraceLine>& trace) {
  std::vector<int> order;
  for (const TraceLine& t : trace) order.push_back(t.frame);
  return order;
}

TEST(CliPlay, TraceFollowsTheFrameDelays) {
  // Stored 3, 5, 0, 1, 10, 50: a delay of 0 plays as 10 units, 1 as 3, a
  // unit is 12 ms. Repeating, so the last delay shows before frame 0 again.
  const std::vector<long> expected = {36, 60, 120, 36, 120, 600};
  RunResult run = RunCli({"play", "--headless", "--seconds", "2", "--trace", (kRender / "delays.gif").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<TraceLine> trace = ParseTrace(run.out);
  ASSERT_GE(trace.size(), expected.size() + 1) << run.out;
  EXPECT_LE(trace[0].ms, 200) << run.out;
  for (std::size_t i = 0; i <= expected.size(); ++i) EXPECT_EQ(trace[i].frame, int(i % expected.size())) << run.out;
  // Bounds for a busy machine: a frame may come late, and the painter then
  // takes half of that lateness off the next wait.
  long total = 0;
  long late = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const long interval = trace[i + 1].ms - trace[i].ms;
    EXPECT_GE(interval, expected[i] - 5 - late / 2 - 1) << "after frame " << i << "\n" << run.out;
    EXPECT_LE(interval, expected[i] + 200) << "after frame " << i << "\n" << run.out;
    late = std::max(0L, interval - expected[i]);
    total += interval;
  }
  // Lateness does not add up.
  EXPECT_GE(total, 972 - 5) << run.out;
  EXPECT_LE(total, 972 + 250) << run.out;
}

TEST(CliPlay, WithoutSecondsPlayEndsWithTheAnimation) {
  // No looping extension: one pass.
  RunResult run = RunCli({"play", "--headless", "--trace", (kRender / "delays.gif").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FrameOrder(ParseTrace(run.out)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Looping forever: one pass too, or the command would never end.
  run = RunCli({"play", "--headless", "--trace", (kRender / "mixed.gif").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FrameOrder(ParseTrace(run.out)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Without --trace nothing is printed.
  run = RunCli({"play", "--headless", "--seconds", "0.3", (kRender / "mixed.gif").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace animgraph
