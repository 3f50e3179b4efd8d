// animgraph: inspect, re-encode, optimize, draw, play and time GIF files with the animgraph library.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "animgraph/version.h"
#include "cli/cli.h"
#include "cli/edit.h"

int main(int argc, char** argv) {
  CLI::App app{"Inspect, re-encode, optimize, draw, play and time GIF files.", "animgraph"};
  // A missing subcommand is reported after parsing, so an unknown option is named first.
  app.require_subcommand(0, 1);
  // Options of the program (-q, -v) are taken after the subcommand too.
  app.fallthrough();
  // The version of the library the program runs with, which a shared build can change under it.
  app.set_version_flag("-V,--version", std::string("animgraph ") + animgraph::LibraryVersionString(),
                       "Print the library version and exit");
  // Like the other option variables below, these are bound by reference: app.parse writes into
  // them, so they must live until it has run, and the value set here is what remains when the
  // option is absent.
  bool quiet = false, verbose = false;
  app.add_flag("-q,--quiet", quiet, "Print errors only: no warnings, sizes or progress");
  app.add_flag("-v,--verbose", verbose, "Also say what each command wrote");

  // -o OUT beside the positional OUT, --batch and --force, for every command that writes a GIF.
  auto addOutput = [](CLI::App* command, animgraph::cli::TOutputArgs& args, bool batch, const char* files) {
    // Positional names and -o are stored apart, and nothing here checks how many came. ResolveJobs
    // does that for recode and optimize; the convert and paste branches near the end of main count
    // their own.
    command->add_option("FILES", args.Files, files);
    command->add_option("-o,--output", args.Output, "GIF file to write (\"-\": standard output)");
    command->add_flag("--force", args.Force, "Write even to a name that ends in another picture type (.png, .jpg, ...)");
    // Where batch is false the flag is not registered at all, so convert and paste refuse --batch
    // as an unknown option.
    if (batch) command->add_flag("-b,--batch", args.Batch, "Rewrite each FILE in place; one failure does not stop the rest");
  };

  bool json = false;
  std::vector<std::string> infoFiles;
  CLI::App* info = app.add_subcommand("info", "Print the structure of GIF files");
  info->add_flag("--json", json, "Print JSON instead of a summary: an object for one FILE, an array for several");
  info->add_option("FILE", infoFiles, "GIF files")->required();

  bool rle = false;
  animgraph::cli::TOutputArgs recodeArgs;
  CLI::App* recode = app.add_subcommand("recode", "Load IN and save it to OUT");
  recode->add_flag("--rle", rle, "Run-length code the image data instead of LZW");
  addOutput(recode, recodeArgs, true, "IN [OUT], or with --batch FILE...");

  // Validators run on text from the command line, not on this default, so the default must itself
  // be a list that ParseOptimizeSteps accepts: the result is dereferenced after parsing without a
  // test.
  std::string steps = "trim,diff,drop,pack,reduce,merge,crop,codesize,choose,smallest,unseen";
  animgraph::cli::TOutputArgs optimizeArgs;
  CLI::App* optimize = app.add_subcommand("optimize", "Load IN, shrink the animation and save it to OUT");
  optimize
      ->add_option("--steps", steps,
                   "Comma-separated steps: trim (crop transparent frames), diff (unchanged pixels transparent),\n"
                   "drop (what playback does not need), pack (sort and shorten color tables), reduce,\n"
                   "merge (one entry per color), crop (cleared frames where safe), codesize (by the pixels),\n"
                   "choose (diff only where it encodes smaller), smallest (choose, and more encodings tried),\n"
                   "unseen (what no player shows)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // An empty string tells CLI11 that the value is valid, and any other text becomes the
            // error message. The parsed steps are dropped here and computed again once the command
            // runs.
            return animgraph::cli::ParseOptimizeSteps(text)
                       ? std::string()
                       : "wants names of trim, diff, drop, pack, reduce, merge, crop, codesize, choose, smallest, unseen, not '" + text + "'";
          },
          "LIST"))
      ->capture_default_str();
  int lossy = 0;
  // The braces in the flag's name hold the value that a bare --lossy stores. That makes three
  // cases: no flag leaves 0, --lossy stores kDefaultLossy, and --lossy=20 stores 20 after the
  // check.
  optimize
      ->add_flag("--lossy{" + std::to_string(animgraph::cli::kDefaultLossy) + "}", lossy,
                 "Lossy LZW: a pixel may take another color of its table at most N away (Euclidean in RGB,\n"
                 "0 to 441) where that makes longer strings; transparency stays exact. --lossy alone: N = " +
                     std::to_string(animgraph::cli::kDefaultLossy))
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseLossy(text) ? std::string() : "wants a whole number from 0 to 441, not '" + text + "'";
          },
          "N"));
  optimize->footer("Prints the sizes before and after (on stderr when OUT is standard output), except with -q.");
  addOutput(optimize, optimizeArgs, true, "IN [OUT], or with --batch FILE...");

  animgraph::cli::ConvertOptions convertOptions;
  std::string methodName = "quality", ditherName = "floyd-steinberg";
  std::string colorTable = "auto";
  animgraph::cli::TOutputArgs convertArgs;
  CLI::App* convert = app.add_subcommand("convert", "Make a GIF of PNG, BMP, ICO and GIF pictures");
  // The two lambdas inside are called on the spot to join the names with ", ", so the help text
  // follows whatever ReductionMethodNames and DitherKindNames return.
  convert->footer(
      "Each PNG, BMP or ICO input becomes one frame; a GIF input gives all its frames. More than one frame\n"
      "make an animation. Frames from a GIF keep their delays and disposals, and the first GIF's loop\n"
      "count stands, unless --delay or --loop is given; a picture's frame gets a delay of 10.\n"
      "Methods: " + [] {
        std::string all;
        for (const std::string& n : animgraph::cli::ReductionMethodNames()) all += (all.empty() ? "" : ", ") + n;
        return all;
      }() + "\nDithers: " + [] {
        std::string all;
        for (const std::string& n : animgraph::cli::DitherKindNames()) all += (all.empty() ? "" : ", ") + n;
        return all;
      }());
  // Makes a validator from a lookup whose result tests false for an unknown name. Both arguments
  // are captured by value because the validator is used during parsing, long after this call has
  // returned.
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
  convert->add_option("--delay", convertOptions.Delay, "Delay of every frame of an animation, in 10 ms units")
      ->check(CLI::Range(0, 65535));
  convert->add_option("--loop", convertOptions.Loop, "Times an animation plays; 0 = forever")
      ->check(CLI::Range(0, 65535));
  // IsMember lets only these three words through, which is why the code after parsing can test for
  // "global" and "local" and take anything else as auto.
  convert->add_option("--color-table", colorTable,
                      "auto: one global table for the pictures of an animation when it serves them about as well "
                      "as a table each (octree, quality); global; local")
      ->check(CLI::IsMember({"auto", "global", "local"}))
      ->capture_default_str();
  convert->add_flag("--rle", convertOptions.Rle, "Run-length code the image data instead of LZW");
  std::string matte;
  convert->add_option("--matte", matte, "Color under partly transparent PNG pixels, RRGGBB in hex")
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseHexColor(text) ? std::string() : "wants RRGGBB in hex, not '" + text + "'";
          },
          "RRGGBB"));
  addOutput(convert, convertArgs, false, "INPUT... OUT.gif, or INPUT... with -o OUT.gif");

  // edit: positionals are files, each followed by the frames it gives ('#0', '#2-5', '#-1').
  animgraph::cli::TOutputArgs editArgs;
  // Edit's options are kept as raw text and turned into values only when the command runs. An
  // empty list or string there means that the option was not given.
  std::vector<std::string> editDelays, editDisposals, editDeletes, editComments;
  std::string editTransparent, editCrop, editResize, editResizeMethod;
  // Optional because 0 is a real count, meaning forever, and so cannot also stand for an absent
  // option.
  std::optional<unsigned> editLoop;
  bool editNoLoop = false, editNoComments = false, editNoTransparent = false;
  CLI::App* edit = app.add_subcommand("edit", "Change frames, timing, looping, comments or geometry of a GIF");
  edit->footer(
      "Only what an option names changes; with none, the GIF comes out with the same frames, extensions\n"
      "and timing. FILES are IN (or several GIFs whose frames follow one another), each followed by the\n"
      "frames it gives: '#0' the first, '#2-5', '#3-' to the end, '#-1' the last, '#5-2' backwards.\n"
      "Without -o the last file is OUT. --delay and --disposal take VALUE or VALUE@#FRAMES.");
  addOutput(edit, editArgs, true, "IN ['#FRAMES'...] [MORE.gif ['#FRAMES'...]...] [OUT]");
  // An option bound to a vector would go on taking the words after it. allow_extra_args(false)
  // limits each --delete to one, so in "--delete '#1' in.gif" the file name stays a positional;
  // repeating the option adds more ranges.
  edit->add_option("--delete", editDeletes, "Leave out these frames ('#1', '#2-4'), numbered as selected")
      ->allow_extra_args(false)
      ->check(CLI::Validator([](std::string& t) { return animgraph::cli::ParseFrameRange(t) ? "" : "wants #N, #N-M or #N-, not '" + t + "'"; }, "#FRAMES"));
  auto perFrame = [](auto parse, const char* what) {
    return CLI::Validator(
        [parse, what](std::string& t) {
          // For "10@#2-5" the value is "10" and the range is "#2-5". Without an '@' find gives
          // npos, substr(0, npos) is the whole text, and the frames part counts as valid.
          const std::size_t at = t.find('@');
          const bool frames = at == std::string::npos || animgraph::cli::ParseFrameRange(t.substr(at + 1));
          return parse(t.substr(0, at)) && frames ? std::string() : std::string("wants ") + what + "[@#FRAMES], not '" + t + "'";
        },
        "VALUE[@#FRAMES]");
  };
  auto delayOf = [](const std::string& t) -> std::optional<int> {
    // The length is limited before stoi runs, so the conversion cannot overflow: "99999" converts
    // and then fails the 65535 limit, while "100000" is already refused for its six digits. The
    // digit test also refuses signs and spaces.
    if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int v = std::stoi(t);
    return v <= 65535 ? std::optional<int>(v) : std::nullopt;
  };
  edit->add_option("--delay", editDelays, "Delay in 10 ms units, of every frame or of @#FRAMES")
      ->allow_extra_args(false)
      ->check(perFrame(delayOf, "0-65535"));
  edit->add_option("--disposal", editDisposals, "none, asis, background or previous, of every frame or of @#FRAMES")
      ->allow_extra_args(false)
      ->check(perFrame(animgraph::cli::ParseDisposal, "none|asis|background|previous"));
  // The pointer is kept so that --no-loop can exclude this option. Giving both is a usage error,
  // so Loop and NoLoop never both reach the edit options; --transparent and --no-transparent are
  // paired the same way.
  CLI::Option* loopOption = edit->add_option("--loop", editLoop, "Times the animation plays; 0 = forever")->check(CLI::Range(0, 65535));
  edit->add_flag("--no-loop", editNoLoop, "Remove the looping extension: the animation plays once")->excludes(loopOption);
  CLI::Option* transparentOption =
      edit->add_option("--transparent", editTransparent, "Transparent color: an index, or #RRGGBB in each frame's table")
          ->check(CLI::Validator(
              [](std::string& t) {
                // A color is '#' and exactly six hex digits, and ParseHexColor gets the digits
                // alone. Failing that, one to three decimal digits up to 255 are an index: "255"
                // passes, "256" fails the range, and "1000" fails the length test that runs before
                // stoi.
                bool ok = t.size() == 7 && t[0] == '#' && animgraph::cli::ParseHexColor(t.substr(1));
                ok = ok || (!t.empty() && t.size() <= 3 && t.find_first_not_of("0123456789") == std::string::npos && std::stoi(t) <= 255);
                return ok ? std::string() : "wants an index 0-255 or #RRGGBB, not '" + t + "'";
              },
              "INDEX|#RRGGBB"));
  edit->add_flag("--no-transparent", editNoTransparent, "No frame has a transparent color")->excludes(transparentOption);
  edit->add_option("--comment", editComments, "Add a comment in front of the first frame")->allow_extra_args(false);
  edit->add_flag("--no-comments", editNoComments, "Remove every comment (before any --comment is added)");
  edit->add_option("--crop", editCrop, "Keep WxH+X+Y of the screen")
      ->check(CLI::Validator([](std::string& t) { return animgraph::cli::ParseCrop(t) ? "" : "wants WxH+X+Y, not '" + t + "'"; }, "WxH+X+Y"));
  CLI::Option* resizeOption =
      edit->add_option("--resize", editResize, "Scale screen and frames to WxH (_ keeps the proportion)")
          ->check(CLI::Validator([](std::string& t) { return animgraph::cli::ParseSize(t) ? "" : "wants WxH, not '" + t + "'"; }, "WxH"));
  // Without --resize this option is a usage error. It has no default text, so when it is absent
  // the string stays empty and ResizeMethod keeps the value EditOptions starts with.
  edit->add_option("--resize-method", editResizeMethod,
                   "sample: each pixel the nearest old one's index (the default); smooth: the average of the colors "
                   "covered, in the frame's own table")
      ->needs(resizeOption)
      ->check(CLI::Validator(
          [](std::string& t) {
            return animgraph::cli::ResizeMethodNamed(t) ? std::string() : "wants sample or smooth, not '" + t + "'";
          },
          "sample|smooth"));

  std::vector<std::string> benchFiles;
  double seconds = 1.0;
  CLI::App* bench = app.add_subcommand("bench", "Time loading and saving of GIF files");
  bench->add_option("--seconds", seconds, "Time spent on each of decoding and encoding per file")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  bench->add_option("FILE", benchFiles, "GIF files")->required();

  std::string background = "ffffff";
  std::string framesFile, framesDir, framesOutput;
  CLI::App* frames = app.add_subcommand("frames", "Draw one pass of the animation, each frame as a PNG");
  frames->add_option("--background", background, "Color under the frames, RRGGBB in hex")
      ->check(CLI::Validator(
          [](std::string& text) {
            return animgraph::cli::ParseHexColor(text) ? std::string() : "wants RRGGBB in hex, not '" + text + "'";
          },
          "RRGGBB"))
      ->capture_default_str();
  // Positionals fill in the order they are added, so the first word is FILE and the second OUTDIR.
  // OUTDIR is not marked required because -o can supply it; the frames branch below checks that
  // exactly one of the two was given.
  frames->add_option("FILE", framesFile, "GIF file")->required();
  frames->add_option("OUTDIR", framesDir, "Folder for frame_000.png, frame_001.png, ... (created when missing)");
  frames->add_option("-o,--output", framesOutput, "The OUTDIR");

  bool headless = false, trace = false;
  // Stays empty when --seconds is absent, and is passed on like that, so RunPlayHeadless can tell
  // "no time given" from a number.
  std::optional<double> playSeconds;
  std::string playFile;
  CLI::App* play = app.add_subcommand("play", "Play the animation at real speed");
  play->footer(
      "In a window the animation repeats as its looping extension says; the window stays until it is closed.\n"
      "With --headless and without --seconds play ends when the animation does: after the passes its loop\n"
      "count asks for, or after one pass when it loops forever. With --seconds it repeats until the time is up.");
  int scale = 1;
  // --seconds and --trace need this flag and --scale excludes it. The parser thus refuses
  // mixtures, and neither play branch below has to drop an option the user gave.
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
  animgraph::cli::TOutputArgs pasteArgs;
  addOutput(paste, pasteArgs, false, "OUT: GIF file to write (replaced only when the save succeeds)");

  try {
    app.parse(argc, argv);
    // Thrown inside the try block so that a missing subcommand takes the same path as other parse
    // errors: a message on standard error and exit code 2.
    if (app.get_subcommands().empty()) throw CLI::RequiredError("A subcommand");
  } catch (const CLI::ParseError& e) {
    // --help and --version are "parse errors" with exit code 0; every real usage error exits 2.
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "animgraph: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  using namespace animgraph::cli;
  // Quiet wins when both flags are given. The level is set ahead of the dispatch so that it holds
  // for whichever command runs.
  SetVerbosity(quiet ? TVerbosity::Quiet : verbose ? TVerbosity::Verbose : TVerbosity::Normal);
  // An App tests true when its subcommand was parsed. The parser allows at most one and the check
  // in the try block refuses none, so exactly one command is selected here.
  if (*info) return RunInfo(infoFiles, json);
  if (*recode) {
    auto jobs = ResolveJobs("recode", recodeArgs);
    // ResolveJobs has already printed the reason, so only the exit code is left to give: 2 for a
    // wrong command line, against the 1 that RunJobs returns when a job fails.
    if (!jobs) return 2;
    return RunJobs(*jobs, [&](const TJob& job) { return RunRecode(job.In, job.Out, rle); });
  }
  if (*optimize) {
    auto jobs = ResolveJobs("optimize", optimizeArgs);
    if (!jobs) return 2;
    // Parsed once and shared by all jobs. The dereference relies on the option's validator having
    // accepted the text, or on the default being a valid list.
    const animgraph::TOptimizeSteps optimizeSteps = *ParseOptimizeSteps(steps);
    return RunJobs(*jobs, [&](const TJob& job) { return RunOptimize(job.In, job.Out, optimizeSteps, lossy); });
  }
  // The callback fills the options from the raw strings. It dereferences parser results without
  // testing them, which holds because each string already passed a check with the same parser
  // while the command line was read; loosening a check above means adding a test here.
  if (*edit) return RunEditCommand(editArgs, [&](EditOptions& options) {
    auto perFrame = [](const std::string& text, auto parse) {
      const std::size_t at = text.find('@');
      // "10@#2-5" becomes the value 10 with the frames 2 to 5. Without an '@' Frames stays empty,
      // and the value is meant for every frame.
      TPerFrame value{*parse(text.substr(0, at)), std::nullopt};
      if (at != std::string::npos) value.Frames = ParseFrameRange(text.substr(at + 1));
      return value;
    };
    // The lambda of the same name above has already checked digits and range, so stoi cannot throw
    // here. The optional is there only because perFrame dereferences what its parser returns.
    auto delayOf = [](const std::string& t) { return std::optional<int>(std::stoi(t)); };
    for (const std::string& d : editDelays) options.Delays.push_back(perFrame(d, delayOf));
    for (const std::string& d : editDisposals) options.Disposals.push_back(perFrame(d, ParseDisposal));
    for (const std::string& d : editDeletes) options.Delete.push_back(*ParseFrameRange(d));
    if (!editTransparent.empty()) {
      TTransparent t;
      // Sets one of the two fields: "#ff0000" fills Color, and "12" fills Index.
      if (editTransparent[0] == '#') t.Color = ParseHexColor(editTransparent.substr(1));
      else t.Index = std::stoi(editTransparent);
      options.Transparent = t;
    }
    options.NoTransparent = editNoTransparent;
    options.Comments = editComments;
    options.NoComments = editNoComments;
    options.Loop = editLoop;
    options.NoLoop = editNoLoop;
    if (!editCrop.empty()) options.Crop = ParseCrop(editCrop);
    if (!editResize.empty()) options.Resize = ParseSize(editResize);
    if (!editResizeMethod.empty()) options.ResizeMethod = *ResizeMethodNamed(editResizeMethod);
  });

  if (*convert) {
    // The -o name is appended as if it were the last positional, so both forms end in one list:
    // "a.png b.png -o c.gif" and "a.png b.png c.gif" each give three names with the output last.
    // The size test then asks for one input and the output.
    if (!convertArgs.Output.empty()) convertArgs.Files.push_back(convertArgs.Output);
    if (convertArgs.Files.size() < 2) {
      std::cerr << "animgraph: convert: wants at least one INPUT and then OUT.gif (or -o OUT.gif)\n";
      return 2;
    }
    convertOptions.Method = *ReductionMethodNamed(methodName);
    convertOptions.Dither = *DitherKindNamed(ditherName);
    convertOptions.Tables = colorTable == "global"  ? animgraph::TClipTables::Global
                            : colorTable == "local" ? animgraph::TClipTables::Local
                                                    : animgraph::TClipTables::Auto;
    if (!matte.empty()) convertOptions.Matte = static_cast<long>(*ParseHexColor(matte));
    // The order matters: the last name is copied before pop_back removes it, and Inputs is taken
    // afterwards, so the output is not read as an input.
    convertOptions.Output = convertArgs.Files.back();
    convertArgs.Files.pop_back();
    convertOptions.Inputs = convertArgs.Files;
    if (!CheckOutputName(convertOptions.Output, convertArgs.Force)) return 2;
    return RunConvert(convertOptions);
  }
  if (*copy) return RunCopy(copyFile, copySeconds);
  if (*paste) {
    // As in convert, -o joins the positionals. Exactly one name must result, so no name at all and
    // "a.gif -o b.gif" are both refused.
    if (!pasteArgs.Output.empty()) pasteArgs.Files.push_back(pasteArgs.Output);
    if (pasteArgs.Files.size() != 1) {
      std::cerr << "animgraph: paste: wants one OUT (or -o OUT)\n";
      return 2;
    }
    if (!CheckOutputName(pasteArgs.Files[0], pasteArgs.Force)) return 2;
    return RunPaste(pasteArgs.Files[0], pasteSeconds);
  }
  if (*frames) {
    // The two tests are equal when both names are missing and when both are given, and either is
    // an error. Past this point exactly one is set, which is what the choice in the RunFrames call
    // relies on.
    if (framesOutput.empty() == framesDir.empty()) {
      std::cerr << "animgraph: frames: wants OUTDIR or -o OUTDIR\n";
      return 2;
    }
    return RunFrames(framesFile, framesDir.empty() ? framesOutput : framesDir, *ParseHexColor(background));
  }
  if (*play) {
    if (!headless) return RunPlayWindow(playFile, scale);
    return RunPlayHeadless(playFile, playSeconds, trace);
  }
  // Each other command has returned by now, so bench is the one that was selected.
  return RunBench(benchFiles, seconds);
}
