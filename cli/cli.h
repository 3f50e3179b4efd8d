#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/clip_palette.h"
#include "gif/types.h"
#include "platform/graphics/color.h"

namespace animgraph {
class TAnimgraph;
class TBitmap;
class TGIFSubImage;
class TGIFGraphicControlExtension;
}

namespace animgraph::cli {

// Each command answers the process exit status: 0 success, 1 failure.
// Lists each file, going on past one that fails.
int RunInfo(const std::vector<std::string>& fileNames, bool json);
int RunRecode(const std::string& inName, const std::string& outName, bool rle);
// Loads IN, optimizes it by steps (reduction none), saves it LZW-coded to
// OUT (lossy by the tolerance, 0 for exact) and prints both sizes.
int RunOptimize(const std::string& inName, const std::string& outName, TOptimizeSteps steps, int lossy = 0);
// --lossy without a value, as gifsicle's.
inline constexpr int kDefaultLossy = 20;
inline constexpr int kMaxLossy = 441;
// The tolerance of --lossy=N: a whole number from 0 to 441 (the largest
// distance there is).
std::optional<int> ParseLossy(const std::string& text);

struct ConvertOptions {
  TReductionMethod Method = rdHighQuality;
  int Bits = 8;
  TDitherKind Dither = dtFloydSteinberg;
  std::string PaletteFile;  // the palette of rdCustomPalette: a GIF's global or first local table
  // Unset, frames from a GIF keep their delay, others get kDefaultDelay;
  // set, every frame of an animation gets it (10 ms units).
  std::optional<unsigned> Delay;
  // Unset, the first GIF input's loop count stands, else forever when a
  // picture is among the inputs; 0: forever.
  std::optional<unsigned> Loop;
  bool Rle = false;
  long Matte = -1;          // the color under partly transparent PNG pixels; -1: none
  // Whether the true-color pictures of an animation share the global table
  // (octree and quality only; color/clip_palette.h has the Auto rule).
  TClipTables Tables = TClipTables::Auto;
  std::vector<std::string> Inputs;
  std::string Output;
};
inline constexpr unsigned kDefaultDelay = 10;
// Each PNG, BMP or ICO input becomes one frame, each GIF input gives all its
// frames; more than one frame make an animation.
int RunConvert(const ConvertOptions& options);
// The names the command knows the methods and dither kinds by.
std::optional<TReductionMethod> ReductionMethodNamed(const std::string& name);
std::optional<TDitherKind> DitherKindNamed(const std::string& name);
std::vector<std::string> ReductionMethodNames();
std::vector<std::string> DitherKindNames();
int RunBench(const std::vector<std::string>& fileNames, double seconds);
// One pass of the animation over background, each painted frame written to
// outDir as frame_000.png, frame_001.png, ...
int RunFrames(const std::string& fileName, const std::string& outDir, TColor background);
// Plays at real speed into an off-screen window for `seconds` (repeating),
// or until the painter ends; with trace, "frame INDEX MS" per painted frame.
int RunPlayHeadless(const std::string& fileName, std::optional<double> seconds, bool trace);
// Plays in a window of the image's size times scale (at least 64 x 64) until
// the window is closed; fails without a display.
int RunPlayWindow(const std::string& fileName, int scale);

// Puts the image on the desktop clipboard (X11) and serves it until another
// program takes the clipboard or `seconds` pass.
int RunCopy(const std::string& fileName, std::optional<double> seconds);
// Writes what the desktop clipboard holds as "GIF Image", else as a bitmap
// (one frame), to outName; fetching it may take at most `seconds`.
int RunPaste(const std::string& outName, double seconds);

// RRGGBB in hex, nothing else.
std::optional<TColor> ParseHexColor(const std::string& text);

// The optimization steps named in a comma-separated list of trim, diff,
// drop, pack and reduce; none when a name is unknown.
std::optional<TOptimizeSteps> ParseOptimizeSteps(const std::string& list);

// The name of standard input or output wherever a command takes a file.
inline constexpr const char* kStandardStream = "-";

// The whole of fileName ("-": standard input); a pipe or a device is read to
// its end. Raises EFOpenError or EReadError, also past 1 GiB.
std::vector<std::uint8_t> ReadInput(const std::string& fileName);
// image loaded from ReadInput(fileName); raises what either raises.
void LoadImageFrom(TAnimgraph& image, const std::string& fileName);

// bytes into outName: a regular file (or a missing name) through a temporary
// file renamed over it, so OUT is never left half written and may be IN; a
// symbolic link's target the same way, the link kept; a device, a FIFO or a
// terminal written as it is; "-" standard output. Where the file replaced
// is one of inputs (the command read it), the new bytes reach the disk
// before the rename: a crash then cannot lose the old file and the new. On
// failure prints the error and answers false.
bool WriteOutput(const std::string& outName, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::string>& inputs = {});

// "animgraph: FILE: message" on stderr.
void PrintError(const std::string& fileName, const std::string& message);

// -q: errors only; -v: a note of each file written too.
enum class TVerbosity { Quiet, Normal, Verbose };
void SetVerbosity(TVerbosity verbosity);
TVerbosity Verbosity();
// "animgraph: FILE: warning: message", unless quiet.
void PrintWarning(const std::string& fileName, const std::string& message);
// "animgraph: FILE: message", when verbose.
void PrintNote(const std::string& fileName, const std::string& message);

// "animgraph: LABEL: N%" rewritten in place on stderr, once the work has
// taken a second, and only on a terminal and when not quiet: a pipe or a
// file never sees it. Wiped when destroyed.
class TProgressLine {
 public:
  explicit TProgressLine(std::string label);
  ~TProgressLine();
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;
  // stage, when given, stands before the figure ("Saving 40%").
  void Update(int percent, const std::string& stage);
  // done of total, as a percentage.
  void Step(int done, int total);
  // Wipes the line for good: the work is over.
  void Done();
  // Wipes the line until the next update: a message goes first.
  void Wipe();

 private:
  std::string FLabel;
  bool FEnabled;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStart, FLast;
};

// Wipes the progress line shown, if any (every message does first).
void WipeProgressLine();

// The file a rewriting command reads and the one it writes.
struct TJob {
  std::string In, Out;
};
struct TOutputArgs {
  std::vector<std::string> Files;  // positional: IN [OUT], or with Batch every FILE
  std::string Output;              // -o
  bool Batch = false;
  bool Force = false;
};
// The jobs the arguments name; none, with the usage error printed, when
// they do not fit (or OUT is named as another picture type without Force).
std::optional<std::vector<TJob>> ResolveJobs(const std::string& command, const TOutputArgs& args);
// Runs each job, one failure not stopping the rest: 0 when all succeed.
int RunJobs(const std::vector<TJob>& jobs, const std::function<int(const TJob&)>& run);
// The extension of outName when it is that of another picture type (".png").
std::string OtherPictureType(const std::string& outName);
// False, with the refusal printed, when outName ends in another picture type and not force.
bool CheckOutputName(const std::string& outName, bool force);
// The two names lead to one file (standard streams never do).
bool SameFile(const std::string& a, const std::string& b);

// Loads fileName into image; on failure prints the error and answers false.
bool LoadImage(TAnimgraph& image, const std::string& fileName);

// bitmap made 24-bit and width x height, the size of an image's screen,
// which comes from the file: EOutOfMemory names the size when it is too large.
void SizeScreenBitmap(TBitmap& bitmap, int width, int height);

// The count of the first looping extension in frame order (0: forever), as
// playback follows it; none without one.
std::optional<unsigned> LoopCount(const TAnimgraph& image);
// One looping extension with count at the front of the first frame, the
// others removed; none at all without count.
void SetLoopCount(TAnimgraph& image, std::optional<unsigned> count);
// The frame's graphic control extension, appended when it has none.
TGIFGraphicControlExtension& ControlOf(TGIFSubImage& frame);

// The message of whatever a load or save threw: the library's own
// exceptions carry theirs, anything else falls back to what().
std::string CurrentExceptionMessage();

}  // namespace animgraph::cli
