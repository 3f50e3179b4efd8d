// Runs the built animgraph command as a user would and checks what it prints,
// what it writes and how it exits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "animgraph/version.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kCli = ANIMGRAPH_CLI_PATH;
const std::string kCorpus = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/";

using test::ReadFile;
using test::RunProgram;
using test::RunResult;
using test::TempDir;

// Binary mode keeps the GIF bytes as they are, and trunc lets a test write one path again and
// again with other content. The stream closes on return, so the command started next reads the
// whole file.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

RunResult RunCli(const std::vector<std::string>& args) { return RunProgram(kCli, args); }

// Runs info --json and hands back the parsed output. The run is copied out before parsing, so
// callers also get the exit status and error text, which matter for a failed load: it prints JSON
// too.
json InfoJson(const std::string& path, RunResult* run = nullptr) {
  RunResult r = RunCli({"info", "--json", path});
  if (run) *run = r;
  return json::parse(r.out);  // throws, and fails the test, when it is not one JSON object
}

// Asks the shell whether the program is on the path; tests with an outside tool skip or shorten
// themselves without it. The name goes into the command line as it is, so pass a bare program
// name.
bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// ---------------------------------------------------------------- info

TEST(CliInfo, UnknownExtensionIsListedAndTheImageStillShows) {
  // gifsicle's name extension (label 0xCE) stands in front of the only image.
  RunResult run;
  json j = InfoJson(kCorpus + "gifsicle-name.gif", &run);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(j["frames"].size(), 1u);
  // JSON arrays are equal only with the same order, so this also fixes that the loop extension is
  // listed first.
  EXPECT_EQ(j["frames"][0]["extensions"], json({"loop", "unknown"}));
  EXPECT_FALSE(j["frames"][0]["empty"].get<bool>());
  EXPECT_EQ(j["warnings"], json({"Unknown extension type"}));
}

TEST(CliInfo, JsonHasExactlyTheDocumentedKeys) {
  RunResult run = RunCli({"info", "--json", kCorpus + "animated_loop.gif"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Parsed keeping the order of the keys as printed.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(run.out);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "width", "height", "global_colors", "background_index",
                                            "aspect", "loop_count", "frames", "warnings"}));
  ASSERT_FALSE(j["frames"].empty());
  keys.clear();
  for (auto it = j["frames"][0].begin(); it != j["frames"][0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"left", "top", "width", "height", "interlaced", "local_colors", "delay",
                                            "disposal", "transparent_index", "empty", "extensions"}));
}

TEST(CliInfo, JsonDescribesRealFiles) {
  {
    json j = InfoJson(kCorpus + "animated_loop_variable_delay.gif");
    EXPECT_EQ(j["version"], "89a");
    EXPECT_EQ(j["width"], 100);
    EXPECT_EQ(j["height"], 100);
    EXPECT_EQ(j["global_colors"], 32);
    EXPECT_EQ(j["loop_count"], 0);
    ASSERT_EQ(j["frames"].size(), 4u);
    std::vector<int> delays;
    for (const json& f : j["frames"]) delays.push_back(f["delay"]);
    EXPECT_EQ(delays, (std::vector<int>{100, 100, 10, 100}));
    const json& f2 = j["frames"][2];
    EXPECT_EQ(f2["left"], 30);
    EXPECT_EQ(f2["top"], 30);
    EXPECT_EQ(f2["width"], 40);
    EXPECT_EQ(f2["height"], 40);
    EXPECT_EQ(f2["local_colors"], 2);
    EXPECT_EQ(f2["disposal"], 1);
    // A frame without a transparent color keeps the key and gives it null, since 0 is a valid
    // color index.
    EXPECT_EQ(f2["transparent_index"], nullptr);
    // Here the graphic control stands first, in fire.gif below the loop does: the list has no
    // fixed order of kinds.
    EXPECT_EQ(j["frames"][0]["extensions"], json({"graphic_control", "loop"}));
  }
  {
    // Neither extensions nor sorted tables: the document needs only 87a,
    // and everything a graphic control extension would give is null.
    json j = InfoJson(kCorpus + "treescap-interlaced.gif");
    EXPECT_EQ(j["version"], "87a");
    EXPECT_EQ(j["loop_count"], nullptr);
    ASSERT_EQ(j["frames"].size(), 1u);
    const json& f = j["frames"][0];
    EXPECT_EQ(f["interlaced"], true);
    EXPECT_EQ(f["delay"], nullptr);
    EXPECT_EQ(f["disposal"], nullptr);
    EXPECT_EQ(f["transparent_index"], nullptr);
    EXPECT_EQ(f["extensions"], json::array());
  }
  {
    // The comment behind the last image becomes a last frame without image.
    json j = InfoJson(kCorpus + "fire.gif");
    ASSERT_EQ(j["frames"].size(), 34u);
    EXPECT_EQ(j["frames"][0]["extensions"], json({"loop", "comment", "graphic_control"}));
    EXPECT_EQ(j["frames"][0]["delay"], 5);
    // Index 32 is the last frame with an image, and 33 the one made for the trailing comment
    // alone; without a graphic control extension its delay is null.
    EXPECT_EQ(j["frames"][32]["empty"], false);
    EXPECT_EQ(j["frames"][33]["empty"], true);
    EXPECT_EQ(j["frames"][33]["extensions"], json({"comment"}));
    EXPECT_EQ(j["frames"][33]["delay"], nullptr);
  }
  {
    // The logical screen grows to hold frames that stand outside it.
    json j = InfoJson(kCorpus + "animated_transparent_loop_frames_out_of_bounds.gif");
    EXPECT_EQ(j["width"], 300);
    EXPECT_EQ(j["height"], 110);
    EXPECT_EQ(j["frames"][0]["left"], 200);
    EXPECT_EQ(j["frames"][0]["transparent_index"], 1);
    EXPECT_EQ(j["warnings"], json::array());
  }
  {
    json j = InfoJson(kCorpus + "animated-red-blue.gif");
    EXPECT_EQ(j["loop_count"], 2);
    // An index above 127: read as a signed byte it would come out as -127.
    EXPECT_EQ(j["frames"][3]["transparent_index"], 129);
    EXPECT_EQ(j["frames"][0]["local_colors"], 256);
  }
  {
    // ANIMEXTS1.0 is a looping extension too; other applications are not.
    EXPECT_EQ(InfoJson(kCorpus + "loop-animexts.gif")["loop_count"], 0);
    // A count of 1 is told apart from 0, which stands for endless looping, and from null, which
    // means no looping extension.
    EXPECT_EQ(InfoJson(kCorpus + "loop-once.gif")["loop_count"], 1);
    json unknown = InfoJson(kCorpus + "unknown-application-extension.gif");
    EXPECT_EQ(unknown["loop_count"], nullptr);
    EXPECT_EQ(unknown["frames"][0]["extensions"], json({"application"}));
    EXPECT_EQ(InfoJson(kCorpus + "plain-text.gif")["frames"][0]["extensions"], json({"plain_text"}));
  }
}

TEST(CliInfo, TransparentIndexIsNullWhenItsBitIsClear) {
  // Same file with the transparency bit of its graphic control extension cleared.
  std::string bytes = ReadFile(kCorpus + "static_transparent.gif");
  // Extension introducer, graphic control label and block size 4; the byte behind these three
  // holds the flags.
  std::size_t gce = bytes.find("\x21\xF9\x04", 0, 3);
  ASSERT_NE(gce, std::string::npos);
  ASSERT_EQ(bytes[gce + 3] & 1, 1);
  // Clears bit 0 and leaves the disposal in bits 2 to 4: flags of 0x05 become 0x04, and 4 >> 2 is
  // still disposal 1, as checked below.
  bytes[gce + 3] = static_cast<char>(bytes[gce + 3] & ~1);
  TempDir dir;
  WriteFile(dir / "opaque.gif", bytes);
  json j = InfoJson((dir / "opaque.gif").string());
  EXPECT_EQ(j["frames"][0]["transparent_index"], nullptr);
  EXPECT_EQ(j["frames"][0]["disposal"], 1);
}

TEST(CliInfo, DamagedFileWarnsAndStillSucceeds) {
  // Cut in the middle of its only frame's image data.
  RunResult run;
  json j = InfoJson(kCorpus + "hippopotamus.interlaced.truncated.gif", &run);
  // Image data that ends early costs a warning and the frame stays, whereas a color table cut
  // short, in the next test, fails the load with exit status 1.
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(j.contains("error"));
  EXPECT_EQ(j["warnings"], json({"Premature end of data"}));
  ASSERT_EQ(j["frames"].size(), 1u);
  EXPECT_EQ(j["frames"][0]["width"], 36);
  EXPECT_EQ(j["frames"][0]["empty"], false);
}

TEST(CliInfo, FailedLoadPrintsWhatWasReadWithTheError) {
  // The local color table of the fourth frame is cut short: three frames
  // were read completely and stay.
  std::string bytes = ReadFile(kCorpus + "animated_loop.gif");
  // Walks from one graphic control extension to the next; each search starts one byte behind the
  // last hit. Starting at 1 misses nothing, as the file begins with its signature. After four
  // rounds pos is at the fourth.
  std::size_t pos = 0;
  for (int frame = 0; frame < 4; ++frame) {
    pos = bytes.find("\x21\xF9\x04", pos + 1, 3);
    ASSERT_NE(pos, std::string::npos);
  }
  const std::size_t descriptor = pos + 8;  // the 8-byte graphic control extension ends here
  ASSERT_EQ(bytes[descriptor], 0x2C);
  // Byte 9 of the image descriptor, after the 0x2C and four 16-bit numbers, is its flags; 0x80
  // announces a local color table.
  ASSERT_NE(bytes[descriptor + 9] & 0x80, 0) << "the fourth frame should have a local table";
  TempDir dir;
  const std::string cut = (dir / "cut.gif").string();
  // Keeps the 10 descriptor bytes and 2 of the table, which is less than a single 3-byte color.
  WriteFile(cut, bytes.substr(0, descriptor + 10 + 2));

  RunResult run;
  json j = InfoJson(cut, &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(j["error"], "Premature end of data");
  EXPECT_EQ(j["frames"].size(), 3u);
  EXPECT_EQ(j["width"], 100);
  EXPECT_EQ(run.err, "animgraph: " + cut + ": Premature end of data\n");

  // A real file whose only frame cannot be read: no frame, but the warning of the way there.
  json zero = InfoJson(kCorpus + "image-zero-size.gif", &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(zero["error"], "Premature end of data");
  EXPECT_EQ(zero["frames"], json::array());
  EXPECT_EQ(zero["warnings"], json({"Image exceeds Logical Screen size"}));
}

TEST(CliInfo, EveryPrefixOfAFileGivesOneConsistentAnswer) {
  // Whatever the cut, the command prints one JSON object, exits 0 or 1, says
  // "error" exactly when it exits 1, and never loses or invents images as
  // the cut moves on. (The count of all frames may drop: a cut inside a
  // graphic control extension ends a frame without image, one a few bytes
  // later inside the descriptor fails that frame.)
  const std::string bytes = ReadFile(kCorpus + "animated_loop.gif");
  TempDir dir;
  const std::string path = (dir / "prefix.gif").string();
  std::vector<std::size_t> cuts;
  // Each length up to 40 is tried, which takes in the 13 bytes of header and screen descriptor,
  // then the steps grow to seven: 39, 40, 47, 54. The loop stops short of the full size, so that
  // is added behind it.
  for (std::size_t n = 0; n < bytes.size(); n += (n < 40 ? 1 : 7)) cuts.push_back(n);
  cuts.push_back(bytes.size());
  std::size_t previousImages = 0;
  for (std::size_t n : cuts) {
    WriteFile(path, bytes.substr(0, n));
    RunResult run;
    json j = InfoJson(path, &run);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << n;
    // Both ways: an error without status 1 fails, and so does status 1 without an error. The next
    // line ties the error stream to the status in the same manner.
    EXPECT_EQ(j.contains("error"), run.status == 1) << n;
    EXPECT_EQ(run.err.empty(), run.status == 0) << n;
    std::size_t images = 0;
    for (const json& f : j["frames"]) images += f["empty"] ? 0 : 1;
    EXPECT_GE(images, previousImages) << n;
    EXPECT_LE(j["frames"].size(), 4u) << n;
    previousImages = images;
  }
  // The last cut is the whole file, so all four images must have turned up; without this, a
  // command that found none would pass the loop.
  EXPECT_EQ(previousImages, 4u);
}

TEST(CliInfo, MissingFileNamesTheFileAndTheReason) {
  TempDir dir;
  const std::string missing = (dir / "no-such.gif").string();
  RunResult run = RunCli({"info", missing});
  EXPECT_EQ(run.status, 1);
  // Without --json a failed load leaves standard output empty; with it, below, an object still
  // comes, with no frames and a null version.
  EXPECT_EQ(run.out, "");
  // The name once, then the reason.
  EXPECT_EQ(run.err, "animgraph: " + missing + ": No such file or directory\n");

  json j = InfoJson(missing, &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(j.contains("error"));
  EXPECT_EQ(j["frames"], json::array());
  EXPECT_EQ(j["version"], nullptr);
}

TEST(CliInfo, HumanSummaryMentionsTheEssentials) {
  RunResult run = RunCli({"info", kCorpus + "animated_loop_variable_delay.gif"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("screen 100x100"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("4 frames"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("loop forever"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("frame 2: 40x40 at 30,30"), std::string::npos) << run.out;
  // The comma belongs to the search: "delay 10" alone would also match the other frames' "delay
  // 100".
  EXPECT_NE(run.out.find("delay 10,"), std::string::npos) << run.out;
}

TEST(CliUsage, UsageErrorsExitTwo) {
  // In turn: no command, no file, an unknown option, no output file, an unknown command, no file
  // to bench and a negative time. a.gif need not exist: a file that cannot be opened would give
  // status 1, not 2.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"info"},
      {"info", "--bogus", "a.gif"},
      {"recode", "a.gif"},
      {"frobnicate", "a.gif"},
      {"bench"},
      {"bench", "--seconds", "-1", "a.gif"},
  };
  for (const auto& args : cases) {
    RunResult run = RunCli(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_FALSE(run.err.empty()) << shown;
  }
  RunResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("recode"), std::string::npos);
}

// The version printed is the one the headers were made with, and the one
// the library answers at run time.
TEST(CliUsage, VersionIsTheLibrarys) {
  RunResult run = RunCli({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("animgraph ") + ANIMGRAPH_VERSION_STRING + "\n");
  EXPECT_STREQ(LibraryVersionString(), ANIMGRAPH_VERSION_STRING);
  const TLibraryVersion v = LibraryVersion();
  EXPECT_EQ(std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Patch),
            ANIMGRAPH_VERSION_STRING);
}

// ---------------------------------------------------------------- recode

// Frames, geometry, tables, timing and every pixel, as the library sees them.
void ExpectSameDocument(const std::string& expectedPath, const std::string& actualPath) {
  TAnimgraph expected, actual;
  expected.LoadFromFile(expectedPath);
  actual.LoadFromFile(actualPath);
  // An ASSERT in a helper ends the helper, not the calling test. The count must agree before the
  // loop asks both documents for frame i.
  ASSERT_EQ(actual.Frames().ItemCount(), expected.Frames().ItemCount());
  EXPECT_EQ(actual.Width(), expected.Width());
  EXPECT_EQ(actual.Height(), expected.Height());
  EXPECT_EQ(actual.GlobalColors().Count(), expected.GlobalColors().Count());
  for (int i = 0; i < expected.Frames().ItemCount(); ++i) {
    TGIFSubImage& e = *expected.Frames().FrameAt(i);
    TGIFSubImage& a = *actual.Frames().FrameAt(i);
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(a.FrameBounds(), e.FrameBounds());
    EXPECT_EQ(a.LocalColors().Count(), e.LocalColors().Count());
    EXPECT_EQ(a.Extensions().ItemCount(), e.Extensions().ItemCount());
    // Has to agree before the pixels are looked at: a frame without image is skipped below, and
    // Pixels is read from both sides or from neither.
    ASSERT_EQ(a.IsEmpty(), e.IsEmpty());
    if (e.ControlExt()) {
      ASSERT_NE(a.ControlExt(), nullptr);
      EXPECT_EQ(a.ControlExt()->FrameDelay(), e.ControlExt()->FrameDelay());
    }
    if (e.IsEmpty()) continue;
    ASSERT_EQ(a.PixelCount(), e.PixelCount());
    EXPECT_EQ(std::vector<std::uint8_t>(a.Pixels(), a.Pixels() + a.PixelCount()),
              std::vector<std::uint8_t>(e.Pixels(), e.Pixels() + e.PixelCount()));
  }
}

// The composited frames as ImageMagick decodes them: an opinion independent
// of our own decoder on whether the written data is valid.
std::optional<std::string> MagickFrames(const std::string& path) {
  // -coalesce fills each frame up to the whole canvas and rgba:- writes bare pixel bytes to
  // standard output, so tables, coder and file layout drop out of the comparison. A failed run
  // gives nullopt instead of an empty picture.
  RunResult r = RunProgram("convert", {path, "-coalesce", "rgba:-"});
  if (r.status != 0) return std::nullopt;
  return r.out;
}

TEST(CliRecode, LzwAndRleRoundTripKeepEveryPixel) {
  const bool magick = HaveProgram("convert");
  TempDir dir;
  for (const char* name : {"animated-red-blue.gif", "fire.gif", "treescap-interlaced.gif",
                           "animated_transparent_frame_restoreprev_loop.gif", "plain-text.gif"}) {
    for (bool rle : {false, true}) {
      SCOPED_TRACE(std::string(name) + (rle ? " rle" : " lzw"));
      const std::string in = kCorpus + name;
      // The coder is part of the name, so both results stay in the folder and can be compared
      // after the loops.
      const std::string out = (dir / (std::string(rle ? "rle-" : "lzw-") + name)).string();
      std::vector<std::string> args = {"recode"};
      if (rle) args.push_back("--rle");
      args.insert(args.end(), {in, out});
      RunResult run = RunCli(args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      ExpectSameDocument(in, out);
      if (magick) {
        std::optional<std::string> original = MagickFrames(in), recoded = MagickFrames(out);
        // Checked before the optionals are dereferenced; an input that ImageMagick itself refuses
        // ends the test here as well.
        ASSERT_TRUE(original && recoded);
        // Compared as a plain bool: EXPECT_EQ would print the raw pixel data on a difference.
        EXPECT_TRUE(*original == *recoded) << "ImageMagick decodes the recoded file differently";
      }
    }
  }
  // The flag chooses the coder: run-length data is not the LZW data.
  EXPECT_NE(ReadFile(dir / "rle-fire.gif"), ReadFile(dir / "lzw-fire.gif"));
  EXPECT_GT(ReadFile(dir / "rle-fire.gif").size(), ReadFile(dir / "lzw-fire.gif").size());
}

TEST(CliRecode, RecodingAFileOntoItselfIsSafe) {
  TempDir dir;
  const std::string path = (dir / "fire.gif").string();
  fs::copy_file(kCorpus + "fire.gif", path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  RunResult run = RunCli({"recode", "--rle", path, path});
  ASSERT_EQ(run.status, 0) << run.err;
  // Compared with the corpus file, as path itself has been overwritten. Had the output been opened
  // and emptied before the input was read, no frames would be left to match.
  ExpectSameDocument(kCorpus + "fire.gif", path);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"fire.gif"}) << "temporary file left behind";
  // The replacement keeps the mode of the file it replaced.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(CliRecode, FailureLeavesTheTargetUntouched) {
  TempDir dir;
  const std::string out = (dir / "out.gif").string();
  const std::string keep = "previous content";
  // A header and screen without frames loads, but cannot be saved.
  WriteFile(dir / "noframes.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13));
  // Twenty bytes: the 13 of header and screen descriptor and 7 more, so loading breaks off long
  // before a first image could be complete.
  WriteFile(dir / "cut.gif", ReadFile(kCorpus + "animated_loop.gif").substr(0, 20));

  struct Case {
    std::string in;
    std::string blamed;  // the file the error message names
  };
  const std::vector<Case> cases = {
      {(dir / "missing.gif").string(), (dir / "missing.gif").string()},  // IN cannot be opened
      {(dir / "cut.gif").string(), (dir / "cut.gif").string()},          // IN fails to load
      {(dir / "noframes.gif").string(), out},                            // the save fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    WriteFile(out, keep);
    RunResult run = RunCli({"recode", c.in, out});
    EXPECT_EQ(run.status, 1);
    // rfind from position 0 can match at the very start alone, which makes it a test for a prefix.
    // The reason behind the name is left open.
    EXPECT_EQ(run.err.rfind("animgraph: " + c.blamed + ": ", 0), 0u) << run.err;
    EXPECT_EQ(ReadFile(out), keep);
    // An exact listing: a temporary file left by a failed save would show up as a fourth entry,
    // and so would a missing.gif created by mistake.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"cut.gif", "noframes.gif", "out.gif"}));
  }

  // OUT in a folder that does not exist.
  const std::string nowhere = (dir / "no-dir" / "out.gif").string();
  RunResult run = RunCli({"recode", kCorpus + "treescap.gif", nowhere});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("animgraph: " + nowhere + ": ", 0), 0u) << run.err;
}

// ---------------------------------------------------------------- bench

TEST(CliBench, PrintsOneLinePerFile) {
  TempDir dir;
  const std::string lzw = (dir / "lzw.gif").string();
  // Made with the default coder, as a yardstick: its size must equal the bytes figure bench prints
  // for the same picture.
  ASSERT_EQ(RunCli({"recode", kCorpus + "fire.gif", lzw}).status, 0);
  RunResult run = RunCli({"bench", "--seconds", "0.05", kCorpus + "fire.gif", kCorpus + "treescap.gif"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> files;
  std::vector<std::size_t> sizes;
  // Groups 1 to 4 are path, decoding speed, encoding speed and size. regex_match wants the whole
  // line, so an extra field fails, and \S+ rules out blanks in the path.
  const std::regex form(R"((\S+) decode_mpix_s=([0-9.]+) encode_mpix_s=([0-9.]+) bytes=([0-9]+))");
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    EXPECT_GT(std::stod(m[2]), 0.0);
    EXPECT_GT(std::stod(m[3]), 0.0);
    files.push_back(m[1]);
    sizes.push_back(std::stoul(m[4]));
  }
  EXPECT_EQ(files, (std::vector<std::string>{kCorpus + "fire.gif", kCorpus + "treescap.gif"}));
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], ReadFile(lzw).size()) << "bytes is the size of one LZW save";

  // The missing file stands first, so the line for treescap.gif shows that bench went on after the
  // failure; the exit status still reports it.
  RunResult missing = RunCli({"bench", "--seconds", "0.01", (dir / "none.gif").string(), kCorpus + "treescap.gif"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("treescap.gif decode_mpix_s="), std::string::npos) << "the other files still run";
}

// ---------------------------------------------------------------- gifsicle

struct OracleFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int localColors = 0;
  int delay = 0;     // centiseconds; gifsicle prints none for 0
  int disposal = 0;  // gifsicle prints none for 0
  std::optional<int> transparent;
};
struct OracleInfo {
  int width = 0, height = 0;
  // Empty for a file without looping, 0 for endless looping, as info --json has null and 0.
  std::optional<int> loop;
  std::vector<OracleFrame> frames;
};

// Reads the text line by line. Two leading blanks mark lines about the file or a new image, four
// mark details of the image before them, so each detail goes to the last frame pushed; one that
// comes before the first image is passed over.
OracleInfo ParseGifsicleInfo(const std::string& text) {
  OracleInfo info;
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  static const std::regex screen(R"(^  logical screen (\d+)x(\d+))");
  static const std::regex loopForever(R"(^  loop forever)");
  static const std::regex loopCount(R"(^  loop count (\d+))");
  // Groups 1 and 2 are the size, 3 and 4 the optional position, 5 the rest: "  + image #2 40x40 at
  // 30,30 transparent 5" gives 40, 40, 30, 30 and " transparent 5".
  static const std::regex image(R"(^  \+ image #\d+ (\d+)x(\d+)(?: at (\d+),(\d+))?(.*)$)");
  static const std::regex transparent(R"(transparent (\d+))");
  static const std::regex local(R"(^    local color table \[(\d+)\])");
  static const std::regex disposal(R"(disposal (\w+))");
  static const std::regex delay(R"(delay (\d+)\.(\d\d)s)");
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, screen)) {
      info.width = std::stoi(m[1]);
      info.height = std::stoi(m[2]);
    } else if (std::regex_search(line, loopForever)) {
      info.loop = 0;
    } else if (std::regex_search(line, m, loopCount)) {
      info.loop = std::stoi(m[1]);
    } else if (std::regex_search(line, m, image)) {
      OracleFrame f;
      f.width = std::stoi(m[1]);
      f.height = std::stoi(m[2]);
      if (m[3].matched) {
        f.left = std::stoi(m[3]);
        f.top = std::stoi(m[4]);
      }
      const std::string rest = m[5];
      f.interlaced = rest.find("interlaced") != std::string::npos;
      std::smatch t;
      if (std::regex_search(rest, t, transparent)) f.transparent = std::stoi(t[1]);
      info.frames.push_back(f);
    } else if (!info.frames.empty() && std::regex_search(line, m, local)) {
      // Tested before the general branch for four blanks, which would otherwise take this line and
      // drop the count.
      info.frames.back().localColors = std::stoi(m[1]);
    } else if (!info.frames.empty() && line.rfind("    ", 0) == 0) {
      if (std::regex_search(line, m, disposal)) {
        // The place in the list is the GIF disposal number: "background" is third and gives 2. A
        // word not listed is read as a number.
        static const std::vector<std::string> names = {"none", "asis", "background", "previous"};
        auto it = std::find(names.begin(), names.end(), m[1].str());
        info.frames.back().disposal = it != names.end() ? int(it - names.begin()) : std::stoi(m[1]);
      }
      // A second if, not an else: disposal and delay can stand in one line. Seconds become
      // hundredths: "delay 1.05s" gives 1 * 100 + 5 = 105.
      if (std::regex_search(line, m, delay)) info.frames.back().delay = std::stoi(m[1]) * 100 + std::stoi(m[2]);
    }
  }
  return info;
}

TEST(CliInfo, AgreesWithGifsicle) {
  if (!HaveProgram("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  const std::vector<std::string> files = {
      "animated_loop.gif", "animated_loop_interlaced.gif", "animated_loop_variable_delay.gif",
      "animated_noloop.gif", "animated_transparent_frame_restoreprev_loop.gif",
      "animated_transparent_frame_restorebackground_loop.gif",
      "animated_transparent_loop_frames_out_of_bounds.gif", "static_transparent.gif",
      "animated-red-blue.gif", "fire.gif", "treescap.gif", "treescap-interlaced.gif",
      "hippopotamus.interlaced.truncated.gif", "comment.gif", "dispose-restore-previous.gif",
      "invalid-transparent.gif", "loop-animexts.gif", "loop-once.gif", "plain-text.gif",
      "unknown-application-extension.gif",
  };
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string path = kCorpus + name;
    RunResult oracleRun = RunProgram("gifsicle", {"--info", path});
    ASSERT_EQ(oracleRun.status, 0) << oracleRun.err;
    OracleInfo oracle = ParseGifsicleInfo(oracleRun.out);
    RunResult run;
    json j = InfoJson(path, &run);
    // Holds for the truncated file in the list too: damage in its image data is a warning and no
    // failed run.
    ASSERT_EQ(run.status, 0) << run.err;

    // Rule: extensions behind the last image make a last frame without
    // image; gifsicle lists them as "end" extensions, not as an image.
    std::vector<json> frames;
    for (const json& f : j["frames"])
      if (!f["empty"]) frames.push_back(f);
    ASSERT_EQ(frames.size(), oracle.frames.size());

    // Rule: the logical screen grows to hold every frame; gifsicle shows the
    // screen as stored.
    int width = oracle.width, height = oracle.height;
    // The stored size is widened here in the same way: a frame 50 wide at left 80 on a screen 100
    // wide asks for 130.
    for (const OracleFrame& f : oracle.frames) {
      width = std::max(width, f.left + f.width);
      height = std::max(height, f.top + f.height);
    }
    EXPECT_EQ(j["width"], width);
    EXPECT_EQ(j["height"], height);
    // Null and 0 are kept apart, as gifsicle has a line for endless looping and none for a file
    // that does not loop.
    EXPECT_EQ(j["loop_count"].is_null() ? std::nullopt : std::optional<int>(j["loop_count"]), oracle.loop);

    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const json& f = frames[i];
      const OracleFrame& o = oracle.frames[i];
      EXPECT_EQ(f["left"], o.left);
      EXPECT_EQ(f["top"], o.top);
      EXPECT_EQ(f["width"], o.width);
      EXPECT_EQ(f["height"], o.height);
      EXPECT_EQ(f["interlaced"], o.interlaced);
      EXPECT_EQ(f["local_colors"], o.localColors);
      // gifsicle prints no delay or disposal for 0, so "no graphic control
      // extension" (null here) and "0" look the same there.
      EXPECT_EQ(f["delay"].is_null() ? 0 : int(f["delay"]), o.delay);
      EXPECT_EQ(f["disposal"].is_null() ? 0 : int(f["disposal"]), o.disposal);
      // Unlike delay and disposal, null is not taken as 0 here: a transparent index of 0 is a real
      // one.
      EXPECT_EQ(f["transparent_index"].is_null() ? std::nullopt : std::optional<int>(f["transparent_index"]),
                o.transparent);
    }
  }
}

}  // namespace
}  // namespace animgraph
