// animgraph: inspect, re-encode, optimize, draw, play and time GIF files with the animgraph library.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "animgraph/version.h"
#include "cli/cli.h"

int main(int argc, char** argv) {
  CLI::App app{"Inspect, re-encode, optimize, draw, play and time GIF files.", "animgraph"};
  app.require_subcommand(1);
  // The version of the library the program runs with, which a shared build can change under it.
  app.set_version_flag("--version", std::string("animgraph ") + animgraph::LibraryVersionString(),
                       "Print the library version and exit");

  bool json = false;
  std::string infoFile;
  CLI::App* info = app.add_subcommand("info", "Print the structure of a GIF file");
  info->add_flag("--json", json, "Print one JSON object instead of a summary");
  info->add_option("FILE", infoFile, "GIF file")->required();

  bool rle = false;
  std::string inFile, outFile;
  CLI::App* recode = app.add_subcommand("recode", "Load IN and save it to OUT");
  recode->add_flag("--rle", rle, "Run-length code the image data instead of LZW");
  recode->add_option("IN", inFile, "GIF file to read")->required();
  recode->add_option("OUT", outFile, "GIF file to write (replaced only when the save succeeds)")->required();

  std::string steps = "trim,diff,drop,pack,reduce";
  std::string optimizeIn, optimizeOut;
  CLI::App* optimize = app.add_subcommand("optimize", "Load IN, shrink the animation and save it to OUT");
  optimize
      ->add_option("--steps", steps,
                   "Comma-separated steps: trim (crop transparent frames), diff (unchanged pixels transparent),\n"
                   "drop (what playback does not need), pack (sort and shorten color tables), reduce")
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseOptimizeSteps(text) ? std::string()
                                                            : "wants names of trim, diff, drop, pack, reduce, not '" +
                                                                  text + "'";
          },
          "LIST"))
      ->capture_default_str();
  optimize->add_option("IN", optimizeIn, "GIF file to read")->required();
  optimize->add_option("OUT", optimizeOut, "GIF file to write (replaced only when the save succeeds)")->required();

  std::vector<std::string> benchFiles;
  double seconds = 1.0;
  CLI::App* bench = app.add_subcommand("bench", "Time loading and saving of GIF files");
  bench->add_option("--seconds", seconds, "Time spent on each of decoding and encoding per file")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  bench->add_option("FILE", benchFiles, "GIF files")->required();

  std::string background = "ffffff";
  std::string framesFile, framesDir;
  CLI::App* frames = app.add_subcommand("frames", "Draw one pass of the animation, each frame as a PNG");
  frames->add_option("--background", background, "Color under the frames, RRGGBB in hex")
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseHexColor(text) ? std::string() : "wants RRGGBB in hex, not '" + text + "'";
          },
          "RRGGBB"))
      ->capture_default_str();
  frames->add_option("FILE", framesFile, "GIF file")->required();
  frames->add_option("OUTDIR", framesDir, "Folder for frame_000.png, frame_001.png, ... (created when missing)")
      ->required();

  bool headless = false, trace = false;
  std::optional<double> playSeconds;
  std::string playFile;
  CLI::App* play = app.add_subcommand("play", "Play the animation at real speed");
  play->footer(
      "Without --seconds play ends when the animation does: after the passes its loop count asks for, or\n"
      "after one pass when it loops forever. With --seconds it repeats until the time is up.");
  play->add_flag("--headless", headless, "Play into an off-screen bitmap (the only form built so far)");
  play->add_option("--seconds", playSeconds, "Play this long, repeating")->check(CLI::Range(0.001, 3.0e6));
  play->add_flag("--trace", trace, "Print \"frame INDEX MS\" for each painted frame, MS since play started");
  play->add_option("FILE", playFile, "GIF file")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a "parse error" with exit code 0; every real usage error exits 2.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  using namespace animgraph::cli;
  if (*info) return RunInfo(infoFile, json);
  if (*recode) return RunRecode(inFile, outFile, rle);
  if (*optimize) return RunOptimize(optimizeIn, optimizeOut, *ParseOptimizeSteps(steps));
  if (*frames) return RunFrames(framesFile, framesDir, *ParseHexColor(background));
  if (*play) {
    if (!headless) {
      std::cerr << "animgraph: play: the windowed player is not built yet; use --headless\n";
      return 2;
    }
    return RunPlayHeadless(playFile, playSeconds, trace);
  }
  return RunBench(benchFiles, seconds);
}
