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

  std::string steps = "trim,diff,drop,pack,reduce,merge,crop,codesize,choose";
  std::string optimizeIn, optimizeOut;
  CLI::App* optimize = app.add_subcommand("optimize", "Load IN, shrink the animation and save it to OUT");
  optimize
      ->add_option("--steps", steps,
                   "Comma-separated steps: trim (crop transparent frames), diff (unchanged pixels transparent),\n"
                   "drop (what playback does not need), pack (sort and shorten color tables), reduce,\n"
                   "merge (one entry per color), crop (cleared frames where safe), codesize (by the pixels),\n"
                   "choose (diff only where it encodes smaller)")
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseOptimizeSteps(text)
                       ? std::string()
                       : "wants names of trim, diff, drop, pack, reduce, merge, crop, codesize, choose, not '" + text + "'";
          },
          "LIST"))
      ->capture_default_str();
  optimize->add_option("IN", optimizeIn, "GIF file to read")->required();
  optimize->add_option("OUT", optimizeOut, "GIF file to write (replaced only when the save succeeds)")->required();

  animgraph::cli::ConvertOptions convertOptions;
  std::string methodName = "quality", ditherName = "floyd-steinberg";
  std::vector<std::string> convertFiles;
  CLI::App* convert = app.add_subcommand("convert", "Make a GIF of PNG, BMP, ICO and GIF pictures");
  convert->footer(
      "Each PNG, BMP or ICO input becomes one frame; a GIF input gives all its frames. More than one frame\n"
      "make an animation: every frame gets the delay, the first the loop count.\n"
      "Methods: " + [] {
        std::string all;
        for (const std::string& n : animgraph::cli::ReductionMethodNames()) all += (all.empty() ? "" : ", ") + n;
        return all;
      }() + "\nDithers: " + [] {
        std::string all;
        for (const std::string& n : animgraph::cli::DitherKindNames()) all += (all.empty() ? "" : ", ") + n;
        return all;
      }());
  auto named = [](auto lookup, const char* what) {
    return CLI::Validator(
        [lookup, what](std::string& text) {
          return lookup(text) ? std::string() : std::string("unknown ") + what + " '" + text + "'";
        },
        "NAME");
  };
  convert->add_option("--method", methodName, "Color reduction of pictures that are not paletted")
      ->check(named(animgraph::cli::ReductionMethodNamed, "method"))
      ->capture_default_str();
  convert->add_option("--bits", convertOptions.Bits, "Bits per pixel of the octree palette (2^N colors)")
      ->check(CLI::Range(0, 8))
      ->capture_default_str();
  convert->add_option("--palette", convertOptions.PaletteFile,
                      "GIF whose global table, else first local table, is the palette of --method custom");
  convert->add_option("--dither", ditherName, "Dithering used with the reduction")
      ->check(named(animgraph::cli::DitherKindNamed, "dither"))
      ->capture_default_str();
  convert->add_option("--delay", convertOptions.Delay, "Delay of each frame of an animation, in 10 ms units")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  convert->add_option("--loop", convertOptions.Loop, "Times an animation plays; 0 = forever")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  convert->add_flag("--rle", convertOptions.Rle, "Run-length code the image data instead of LZW");
  std::string matte;
  convert->add_option("--matte", matte, "Color under partly transparent PNG pixels, RRGGBB in hex")
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseHexColor(text) ? std::string() : "wants RRGGBB in hex, not '" + text + "'";
          },
          "RRGGBB"));
  convert->add_option("FILES", convertFiles, "INPUT... OUT.gif")->required();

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
      "In a window the animation repeats as its looping extension says; the window stays until it is closed.\n"
      "With --headless and without --seconds play ends when the animation does: after the passes its loop\n"
      "count asks for, or after one pass when it loops forever. With --seconds it repeats until the time is up.");
  int scale = 1;
  CLI::Option* headlessFlag = play->add_flag("--headless", headless, "Play into an off-screen bitmap instead of a window");
  play->add_option("--seconds", playSeconds, "Play this long, repeating")
      ->check(CLI::Range(0.001, 3.0e6))
      ->needs(headlessFlag);
  play->add_flag("--trace", trace, "Print \"frame INDEX MS\" for each painted frame, MS since play started")
      ->needs(headlessFlag);
  play->add_option("--scale", scale, "Draw the window's picture N times larger")
      ->check(CLI::Range(1, 16))
      ->excludes(headlessFlag);
  play->add_option("FILE", playFile, "GIF file")->required();

  std::optional<double> copySeconds;
  std::string copyFile, pasteFile;
  CLI::App* copy = app.add_subcommand("copy", "Put a GIF on the desktop clipboard and serve it");
  copy->footer("Offers image/gif and \"GIF Image\" (the file as saved) and image/png and image/bmp (the first\n"
               "frame) on the X server's CLIPBOARD selection, until another program takes it or --seconds pass.");
  copy->add_option("--seconds", copySeconds, "Serve at most this long")->check(CLI::Range(0.0, 3.0e6));
  copy->add_option("FILE", copyFile, "GIF file")->required();
  CLI::App* paste = app.add_subcommand("paste", "Write the desktop clipboard's image to a GIF file");
  paste->footer("Takes image/gif or \"GIF Image\" as it is, else image/png or image/bmp as one frame.");
  double pasteSeconds = 30;
  paste->add_option("--timeout", pasteSeconds, "Give up when the clipboard's owner has not handed the image over by then")
      ->check(CLI::Range(0.001, 3.0e6))
      ->capture_default_str();
  paste->add_option("OUT", pasteFile, "GIF file to write (replaced only when the save succeeds)")->required();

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

  if (*convert) {
    if (convertFiles.size() < 2) {
      std::cerr << "animgraph: convert: wants at least one INPUT and then OUT.gif\n";
      return 2;
    }
    convertOptions.Method = *ReductionMethodNamed(methodName);
    convertOptions.Dither = *DitherKindNamed(ditherName);
    if (!matte.empty()) convertOptions.Matte = static_cast<long>(*ParseHexColor(matte));
    convertOptions.Output = convertFiles.back();
    convertFiles.pop_back();
    convertOptions.Inputs = convertFiles;
    return RunConvert(convertOptions);
  }
  if (*copy) return RunCopy(copyFile, copySeconds);
  if (*paste) return RunPaste(pasteFile, pasteSeconds);
  if (*frames) return RunFrames(framesFile, framesDir, *ParseHexColor(background));
  if (*play) {
    if (!headless) return RunPlayWindow(playFile, scale);
    return RunPlayHeadless(playFile, playSeconds, trace);
  }
  return RunBench(benchFiles, seconds);
}
