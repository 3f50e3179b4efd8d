#pragma once

// animgraph edit: its options, and the frame selections and geometry it works with.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "platform/graphics/color.h"

namespace animgraph {
class TAnimgraph;
}

namespace animgraph::cli {

// Frames First to Last as written ('#2-5'); negative counts from the end;
// no Last: to the last frame ('#2-').
struct TFrameRange {
  int First = 0;
  std::optional<int> Last;
};
std::optional<TFrameRange> ParseFrameRange(const std::string& text);
// The frame numbers of range among count frames, in its order (backwards
// when written so); none, with error set, when it names a frame not there.
std::vector<int> ResolveFrameRange(const TFrameRange& range, int count, std::string& error);

// A value for the frames a range names, or every frame.
struct TPerFrame {
  int Value = 0;
  std::optional<TFrameRange> Frames;
};

struct TTransparent {
  int Index = 0;
  std::optional<TColor> Color;  // the entry of this color in each frame's table, instead of Index
};

enum class TResizeMethod { Sample, Smooth };
// "sample", or "smooth" (also gifsicle's "mix").
std::optional<TResizeMethod> ResizeMethodNamed(const std::string& name);

struct TCropRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

struct TEditSource {
  std::string File;
  std::vector<TFrameRange> Ranges;  // none: every frame
};

struct EditOptions {
  std::vector<TEditSource> Sources;  // the first is IN; its File is the job's
  std::vector<TFrameRange> Delete;   // numbers of the frames as selected
  std::vector<TPerFrame> Delays;     // 10 ms units
  std::vector<TPerFrame> Disposals;
  std::optional<TTransparent> Transparent;
  bool NoTransparent = false;
  std::vector<std::string> Comments;
  bool NoComments = false;
  std::optional<unsigned> Loop;
  bool NoLoop = false;
  std::optional<TCropRect> Crop;
  std::optional<std::pair<int, int>> Resize;  // 0 on one side: kept in proportion
  TResizeMethod ResizeMethod = TResizeMethod::Sample;
};

int RunEdit(const EditOptions& options, const TJob& job);
// The whole command: files and selections from args.Files, the other
// options from fill; with args.Batch each file is edited in place.
int RunEditCommand(const TOutputArgs& args, const std::function<void(EditOptions&)>& fill);

// "WxH+X+Y" and "WxH" ("_" for a side kept in proportion).
std::optional<TCropRect> ParseCrop(const std::string& text);
std::optional<std::pair<int, int>> ParseSize(const std::string& text);
// "none", "asis", "background", "previous" or 0-7.
std::optional<int> ParseDisposal(const std::string& text);

// Every frame cut to rect, which becomes the whole screen; a frame outside
// it goes, its delay added to the frame before. False, with the reason
// printed, when rect misses the screen or no frame is left.
bool CropImage(TAnimgraph& image, const TCropRect& rect, const std::string& fileName);
// Screen and frames scaled to width x height, each index taken from the
// nearest pixel (Sample) or from the frame's table entry nearest the average
// color the new pixel covers (Smooth); refused (std::runtime_error) past the
// image's MaxLoadPixels.
void ResizeImage(TAnimgraph& image, int width, int height, TResizeMethod method = TResizeMethod::Sample);

}  // namespace animgraph::cli
