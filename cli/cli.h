#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gif/types.h"
#include "platform/graphics/color.h"

namespace animgraph {
class TAnimgraph;
class TBitmap;
}

namespace animgraph::cli {

// Each command answers the process exit status: 0 success, 1 failure.
int RunInfo(const std::string& fileName, bool json);
int RunRecode(const std::string& inName, const std::string& outName, bool rle);
// Loads IN, optimizes it by steps (reduction none), saves it LZW-coded to
// OUT and prints both sizes.
int RunOptimize(const std::string& inName, const std::string& outName, TOptimizeSteps steps);

struct ConvertOptions {
  TReductionMethod Method = rdHighQuality;
  int Bits = 8;
  TDitherKind Dither = dtFloydSteinberg;
  std::string PaletteFile;  // the palette of rdCustomPalette: a GIF's global or first local table
  unsigned Delay = 10;      // per frame of an animation, in 10 ms units
  unsigned Loop = 0;        // 0: forever
  bool Rle = false;
  long Matte = -1;          // the color under partly transparent PNG pixels; -1: none
  std::vector<std::string> Inputs;
  std::string Output;
};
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
// terminal written as it is; "-" standard output. On failure prints the
// error and answers false.
bool WriteOutput(const std::string& outName, const std::vector<std::uint8_t>& bytes);

// "animgraph: FILE: message" on stderr.
void PrintError(const std::string& fileName, const std::string& message);

// Loads fileName into image; on failure prints the error and answers false.
bool LoadImage(TAnimgraph& image, const std::string& fileName);

// bitmap made 24-bit and width x height, the size of an image's screen,
// which comes from the file: EOutOfMemory names the size when it is too large.
void SizeScreenBitmap(TBitmap& bitmap, int width, int height);

// The count of the first looping extension in frame order (0: forever), as
// playback follows it; none without one.
std::optional<unsigned> LoopCount(const TAnimgraph& image);

// The message of whatever a load or save threw: the library's own
// exceptions carry theirs, anything else falls back to what().
std::string CurrentExceptionMessage();

}  // namespace animgraph::cli
