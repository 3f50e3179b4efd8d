// animgraph edit against gifsicle doing the same to the same file, and the
// promise that edit changes nothing it is not asked to.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::RunProgram;
using test::RunResult;
using test::TempDir;

const std::string kCli = ANIMGRAPH_CLI_PATH;
const std::string kCorpus = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/";
// 100x100, four frames of different sizes and delays, looping forever.
const std::string kGif = kCorpus + "animated_loop_variable_delay.gif";

bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

json Info(const std::string& path) { return json::parse(RunProgram(kCli, {"info", "--json", path}).out); }

// The frames as ImageMagick composites them.
std::optional<std::string> Shown(const std::string& path) {
  RunResult r = RunProgram("convert", {path, "-coalesce", "rgba:-"});
  if (r.status != 0) return std::nullopt;
  return r.out;
}

std::vector<json> Delays(const json& info) {
  std::vector<json> d;
  for (const json& f : info["frames"]) d.push_back(f["delay"]);
  return d;
}

struct Habit {
  std::vector<std::string> animgraph;  // edit's options and selections after IN
  std::vector<std::string> gifsicle;   // gifsicle's, around IN
  bool inFront;                        // gifsicle's options go before IN
};

TEST(CliEdit, GifsicleHabitsGiveGifsiclesResult) {
  if (!HaveProgram("gifsicle") || !HaveProgram("convert")) GTEST_SKIP() << "gifsicle or ImageMagick missing";
  const std::vector<Habit> habits = {
      {{"#0"}, {"#0"}, false},
      {{"#1-2"}, {"#1-2"}, false},
      {{"#-1"}, {"#-1"}, false},
      {{"#2-"}, {"#2-"}, false},
      {{"#3", "#0"}, {"#3", "#0"}, false},
      {{"--delete", "#1"}, {"--delete", "#1"}, false},
      {{"--delay", "20"}, {"--delay", "20"}, true},
      {{"--loop", "3"}, {"--loopcount=3"}, true},
      {{"--no-loop"}, {"--no-loopcount"}, true},
      {{"--disposal", "background"}, {"--disposal", "background"}, true},
      {{"--crop", "50x50+25+25"}, {"--crop", "25,25+50x50"}, true},
      {{"--comment", "made here"}, {"--comment", "made here"}, true},
      // gifsicle packs the local tables, so the index differs and the pixels do not.
      {{"--transparent", "1"}, {"--transparent", "1"}, true},
  };
  for (const Habit& h : habits) {
    TempDir dir;
    const std::string ours = (dir / "ours.gif").string(), theirs = (dir / "theirs.gif").string();
    std::vector<std::string> a = {"edit", kGif};
    a.insert(a.end(), h.animgraph.begin(), h.animgraph.end());
    a.insert(a.end(), {"-o", ours});
    std::vector<std::string> g = h.inFront ? h.gifsicle : std::vector<std::string>{};
    g.push_back(kGif);
    if (!h.inFront) g.insert(g.end(), h.gifsicle.begin(), h.gifsicle.end());
    g.insert(g.end(), {"-o", theirs});
    SCOPED_TRACE(h.animgraph[0] + (h.animgraph.size() > 1 ? " " + h.animgraph[1] : ""));
    RunResult run = RunProgram(kCli, a);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunProgram("gifsicle", g).status, 0);
    const json mine = Info(ours), other = Info(theirs);
    EXPECT_EQ(mine["width"], other["width"]);
    EXPECT_EQ(mine["height"], other["height"]);
    EXPECT_EQ(mine["loop_count"], other["loop_count"]);
    EXPECT_EQ(Delays(mine), Delays(other));
    for (std::size_t f = 0; f < mine["frames"].size() && f < other["frames"].size(); ++f)
      EXPECT_EQ(mine["frames"][f]["disposal"], other["frames"][f]["disposal"]) << "frame " << f;
    // Each frame's own pixels: gifsicle may swap the global table (and so
    // the background) of a selection, which a composite would show.
    EXPECT_TRUE(RunProgram("convert", {ours, "rgba:-"}).out == RunProgram("convert", {theirs, "rgba:-"}).out)
        << "the frames' pixels differ";
  }
}

TEST(CliEdit, ResizeScalesScreenFramesAndIndicesLikeGifsiclesSampling) {
  if (!HaveProgram("gifsicle") || !HaveProgram("convert")) GTEST_SKIP() << "gifsicle or ImageMagick missing";
  TempDir dir;
  const std::string ours = (dir / "ours.gif").string(), theirs = (dir / "theirs.gif").string();
  ASSERT_EQ(RunProgram(kCli, {"edit", "--resize", "50x_", kGif, ours}).status, 0);
  ASSERT_EQ(RunProgram("gifsicle", {"--resize-method", "sample", "--resize", "50x50", kGif, "-o", theirs}).status, 0);
  const json mine = Info(ours), other = Info(theirs);
  EXPECT_EQ(mine["width"], 50);
  EXPECT_EQ(mine["height"], 50);
  ASSERT_EQ(mine["frames"].size(), other["frames"].size());
  for (std::size_t f = 0; f < mine["frames"].size(); ++f)
    for (const char* key : {"left", "top", "width", "height", "delay"})
      EXPECT_EQ(mine["frames"][f][key], other["frames"][f][key]) << "frame " << f << " " << key;
  // Halving an even picture samples the same pixels either way.
  EXPECT_TRUE(Shown(ours) == Shown(theirs)) << "the composited frames differ";
}

// Through edit with no options, and with options that change nothing of
// these files, every frame, extension and delay stays.
TEST(CliEdit, WithoutOptionsEveryFrameExtensionAndDelayStays) {
  TempDir dir;
  for (const char* name : {"animated_loop_variable_delay.gif", "comment.gif", "plain-text.gif", "loop-once.gif",
                           "gifsicle-name.gif", "unknown-application-extension.gif",
                           "dispose-restore-previous.gif"}) {
    SCOPED_TRACE(name);
    const std::string in = kCorpus + name, out = (dir / name).string();
    RunResult run = RunProgram(kCli, {"edit", in, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Info(out), Info(in));
    if (HaveProgram("convert")) {
      EXPECT_TRUE(Shown(out) == Shown(in)) << "the composited frames differ";
    }
  }
}

TEST(CliEdit, FramesFromOtherFilesAndBadSelections) {
  TempDir dir;
  const std::string out = (dir / "o.gif").string();
  RunResult run = RunProgram(kCli, {"edit", kGif, "#0", kCorpus + "animated-red-blue.gif", "#-1", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = Info(out);
  ASSERT_EQ(j["frames"].size(), 2u);
  EXPECT_EQ(j["loop_count"], 0);  // IN's looping stays
  EXPECT_GT(j["frames"][1]["local_colors"], 0);  // drawn with its own file's table

  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"edit", kGif, "#4", out}, "frame #4 is not there (4 frames)"},
      {{"edit", kGif, "#-5", out}, "frame #-5 is not there"},
      {{"edit", kGif, "#x", out}, "not a frame selection"},
      {{"edit", kGif, "--delete", "#0-", out}, "no frames left"},
      {{"edit", kGif, "--crop", "10x10+200+0", out}, "outside the 100x100 screen"},
      {{"edit", kGif, "--delay", "7@#9", out}, "frame #9"},
      {{"edit", kGif, "--resize", "65535x65535", out}, "Image too large"},
  };
  fs::remove(out);
  for (const auto& [args, message] : bad) {
    SCOPED_TRACE(message);
    RunResult r = RunProgram(kCli, args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A GIF through convert keeps its own timing unless an option replaces it.
TEST(CliConvertTiming, GifInputsKeepDelaysDisposalsAndLoopCount) {
  TempDir dir;
  const std::string out = (dir / "o.gif").string(), once = kCorpus + "loop-once.gif";
  for (const std::string& in : {kGif, once}) {
    ASSERT_EQ(RunProgram(kCli, {"convert", in, out}).status, 0);
    const json before = Info(in), after = Info(out);
    EXPECT_EQ(Delays(after), Delays(before)) << in;
    EXPECT_EQ(after["loop_count"], before["loop_count"]) << in;
    for (std::size_t f = 0; f < before["frames"].size(); ++f)
      EXPECT_EQ(after["frames"][f]["disposal"], before["frames"][f]["disposal"]) << in;
  }
  ASSERT_EQ(RunProgram(kCli, {"convert", "--delay", "3", kGif, out}).status, 0);
  const json delayed = Info(out);
  EXPECT_EQ(delayed["loop_count"], 0);  // --delay alone leaves the loop count
  for (const json& f : delayed["frames"]) EXPECT_EQ(f["delay"], 3);
}

}  // namespace
}  // namespace animgraph
