// `animgraph optimize` as a user runs it: what it prints and writes, how it
// fails, and that the frames command draws the same pictures, for the same
// time, from what it wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ReadFile;
using test::RunProgram;
using test::RunResult;
using test::TempDir;

const std::string kCli = ANIMGRAPH_CLI_PATH;
const std::string kCorpus = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/";

RunResult RunCli(const std::vector<std::string>& args) { return RunProgram(kCli, args); }

struct Shown {
  std::string Png;
  long Units;
};

// The painted pictures of one pass with the time each stays; a picture
// painted by several frames in a row is one entry.
std::vector<Shown> ShownPictures(const std::string& gif, const TempDir& dir, const std::string& name) {
  const fs::path out = dir / name;
  RunResult frames = RunCli({"frames", gif, out.string()});
  EXPECT_EQ(frames.status, 0) << frames.err;
  RunResult info = RunCli({"info", "--json", gif});
  EXPECT_EQ(info.status, 0) << info.err;
  const json j = json::parse(info.out);
  std::vector<Shown> shown;
  const std::vector<std::string> files = test::Entries(out);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const json& delay = j["frames"][i]["delay"];
    long units = delay.is_null() || delay.get<long>() == 0 ? 10 : std::max(delay.get<long>(), 3L);
    std::string png = ReadFile(out / files[i]);
    if (!shown.empty() && shown.back().Png == png) {
      shown.back().Units += units;
    } else {
      shown.push_back({png, units});
    }
  }
  return shown;
}

TEST(CliOptimize, WritesASmallerFileThatShowsTheSame) {
  TempDir dir;
  for (const char* name :
       {"animated_transparent_frame_restoreprev_loop.gif", "animated_transparent_frame_restorebackground_loop.gif",
        "dispose-restore-previous.gif", "fire.gif", "animated-red-blue.gif", "comment.gif"}) {
    SCOPED_TRACE(name);
    const std::string in = kCorpus + name;
    const std::string out = (dir / (std::string("opt-") + name)).string();
    RunResult run = RunCli({"optimize", in, out});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::uintmax_t before = fs::file_size(in), after = fs::file_size(out);
    EXPECT_TRUE(std::regex_search(run.out, std::regex(": " + std::to_string(before) + " bytes\n")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex(": " + std::to_string(after) + " bytes \\(")));

    const json inInfo = json::parse(RunCli({"info", "--json", in}).out);
    const json outInfo = json::parse(RunCli({"info", "--json", out}).out);
    EXPECT_EQ(outInfo["loop_count"], inInfo["loop_count"]);
    const std::vector<Shown> expected = ShownPictures(in, dir, std::string("in-") + name);
    const std::vector<Shown> shown = ShownPictures(out, dir, std::string("out-") + name);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(shown[i].Png == expected[i].Png) << "picture " << i;
      // A still has no time to keep.
      if (outInfo["frames"].size() > 1) {
        EXPECT_EQ(shown[i].Units, expected[i].Units) << "picture " << i;
      }
    }
  }
}

TEST(CliOptimize, StepsChooseWhatIsDone) {
  TempDir dir;
  const std::string in = kCorpus + "comment.gif", out = (dir / "out.gif").string();
  // Without drop the comment stays.
  ASSERT_EQ(RunCli({"optimize", "--steps", "trim,diff,pack", in, out}).status, 0);
  EXPECT_NE(ReadFile(out).find("Hello World!"), std::string::npos);
  ASSERT_EQ(RunCli({"optimize", "--steps", "drop", in, out}).status, 0);
  EXPECT_EQ(json::parse(RunCli({"info", "--json", out}).out)["frames"][0]["extensions"], json::array());

  // The steps past the eighth bit reach the optimizer too: diffed whole,
  // this noisy animation grows and the input is kept; choose and smallest
  // mask only where it pays, and it shrinks.
  const std::string noise = kCorpus + "fire.gif";
  const std::string classic = "trim,diff,drop,pack,merge,crop,codesize";
  ASSERT_EQ(RunCli({"optimize", "--steps", classic, noise, out}).status, 0);
  EXPECT_EQ(fs::file_size(out), fs::file_size(noise));
  for (const char* step : {",choose", ",smallest"}) {
    SCOPED_TRACE(step);
    ASSERT_EQ(RunCli({"optimize", "--steps", classic + step, noise, out}).status, 0);
    EXPECT_LT(fs::file_size(out), fs::file_size(noise));
  }
  // unseen drops the looping extension's buffer-size sub-block (6 bytes).
  const std::string looping = kCorpus + "loop-animexts.gif";
  ASSERT_EQ(RunCli({"optimize", "--steps", classic, looping, out}).status, 0);
  const auto dropped = fs::file_size(out);
  ASSERT_EQ(RunCli({"optimize", "--steps", classic + ",unseen", looping, out}).status, 0);
  EXPECT_EQ(fs::file_size(out) + 6, dropped);
}

// Re-encoded without any step this file grows (2913 to 2941 bytes): what
// goes out is the input itself, and the report says so. With every step
// it is never larger either.
TEST(CliOptimize, NeverWritesALargerFile) {
  TempDir dir;
  const std::string in = kCorpus + "animated-red-blue.gif", out = (dir / "out.gif").string();
  RunResult plain = RunCli({"optimize", "--steps", "", in, out});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(ReadFile(out) == ReadFile(in));
  EXPECT_NE(plain.out.find("input kept"), std::string::npos) << plain.out;

  ASSERT_EQ(RunCli({"optimize", in, out}).status, 0);
  EXPECT_LE(fs::file_size(out), fs::file_size(in));
}

// --lossy changes colors only: the same frames, places, delays, disposals,
// transparent indices and loop count, and a smaller file the higher N.
// --lossy alone is --lossy=20, and --lossy=0 is no loss at all.
TEST(CliOptimize, LossyChangesColorsOnly) {
  TempDir dir;
  const std::string in = kCorpus + "fire.gif";
  auto optimized = [&](const std::string& option) {
    const std::string out = (dir / ("out" + option + ".gif")).string();
    std::vector<std::string> args = {"optimize", "--steps", "drop,pack,merge", in, out};
    if (!option.empty()) args.insert(args.begin() + 1, option);
    RunResult run = RunCli(args);
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
    return out;
  };
  const std::string plain = optimized("");
  EXPECT_TRUE(ReadFile(optimized("--lossy=0")) == ReadFile(plain));
  EXPECT_TRUE(ReadFile(optimized("--lossy")) == ReadFile(optimized("--lossy=20")));

  json structure = json::parse(RunCli({"info", "--json", plain}).out);
  std::uintmax_t previous = fs::file_size(plain);
  for (const char* option : {"--lossy=20", "--lossy=80", "--lossy=200"}) {
    SCOPED_TRACE(option);
    const std::string out = optimized(option);
    EXPECT_LT(fs::file_size(out), previous);
    previous = fs::file_size(out);
    json info = json::parse(RunCli({"info", "--json", out}).out);
    EXPECT_EQ(info, structure);
  }
}

TEST(CliOptimize, FailuresNameTheFileAndExitNonZero) {
  TempDir dir;
  const std::string out = (dir / "out.gif").string();
  RunResult bad = RunCli({"optimize", "--steps", "trim,squash", kCorpus + "comment.gif", out});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("squash"), std::string::npos);
  for (const char* lossy : {"--lossy=-1", "--lossy=442", "--lossy=x", "--lossy=1.5"}) {
    RunResult refused = RunCli({"optimize", lossy, kCorpus + "comment.gif", out});
    EXPECT_EQ(refused.status, 2) << lossy;
    EXPECT_EQ(refused.err.rfind("animgraph: --lossy: wants a whole number from 0 to 441", 0), 0u) << refused.err;
  }

  const std::string missing = (dir / "missing.gif").string();
  RunResult gone = RunCli({"optimize", missing, out});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err.rfind("animgraph: " + missing + ": ", 0), 0u) << gone.err;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace animgraph
