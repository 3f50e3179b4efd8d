// animgraph edit: changes only what its options name in a GIF (frames
// chosen, deleted or taken from other files, timing, looping, disposal,
// transparency, comments, crop and resize) and keeps the rest as it was.
#include <algorithm>
#include <functional>
#include <iostream>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/edit.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "platform/base/stream.h"

namespace animgraph::cli {
namespace {

// Turns a list of files, frame selections and options into one edited GIF, held in memory until it
// is complete. RunEditCommand sorts the arguments into sources and an output name, and RunEdit
// hands them to a TEditor. Its Run loads the sources, rebuilds the frame list if needed, crops,
// resizes, then sets timing, transparency, comments and looping before it encodes. The first
// source's image is the one changed and written; the others only lend frames. Rebuilding and
// cropping can renumber frames, so the later steps count them as they stand by then.
struct TPick {
  std::size_t Source;
  int Frame;
};

struct TLoaded {
  std::string Name;
  std::unique_ptr<TAnimgraph> Image;
};

// Joins the ranges in the order written and keeps repeats: '#0-1' and '#1' give 0, 1, 1. A range
// that fails empties the result, so callers must look at error, not at the list.
std::vector<int> FramesOf(const std::vector<TFrameRange>& ranges, int count, std::string& error) {
  std::vector<int> frames;
  for (const TFrameRange& range : ranges) {
    std::vector<int> some = ResolveFrameRange(range, count, error);
    if (!error.empty()) return {};
    frames.insert(frames.end(), some.begin(), some.end());
  }
  return frames;
}

// A range that cannot be resolved selects nothing and its message is dropped here, so Run resolves
// each one beforehand to report it.
bool Selected(const std::optional<TFrameRange>& range, int frame, int count) {
  if (!range) return true;
  std::string error;
  std::vector<int> frames = ResolveFrameRange(*range, count, error);
  return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

// Does one edit per object, since Load appends to FLoaded. Options and job are held by reference
// and must outlive it.
class TEditor {
 public:
  TEditor(const EditOptions& options, const TJob& job) : FOptions(options), FJob(job), FProgress(job.Out) {}
  // Prints its own failure and answers 1, else 0.
  int Run();

 private:
  bool Load();
  bool Rebuild();
  bool CheckRanges();
  void SetTiming();
  void SetTransparency();
  void SetComments();

  // Needs a successful Load, which puts IN at entry 0.
  TAnimgraph& Image() { return *FLoaded[0].Image; }

  const EditOptions& FOptions;
  const TJob& FJob;
  // Parallel to FOptions.Sources: Rebuild uses one index for both, and TPick keeps it in Source.
  std::vector<TLoaded> FLoaded;
  TProgressLine FProgress;
};

bool TEditor::Load() {
  for (std::size_t i = 0; i < FOptions.Sources.size(); ++i) {
    const std::string& name = i == 0 ? FJob.In : FOptions.Sources[i].File;
    auto image = std::make_unique<TAnimgraph>();
    image->OnParseWarning = [name](TObject*, int, const std::string& message) { PrintWarning(name, message); };
    image->OnProgress = [this](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                               const std::string& stage) { FProgress.Update(percent, stage); };
    if (!LoadImage(*image, name)) return false;
    FLoaded.push_back({name, std::move(image)});
  }
  return true;
}

// The frames the selections name, in their order, with the deleted ones left
// out. A frame of IN used once is moved, so it keeps every byte; copies and
// frames of other files are duplicated, with the table they are drawn with.
bool TEditor::Rebuild() {
  std::vector<TPick> picks;
  for (std::size_t s = 0; s < FLoaded.size(); ++s) {
    const int count = FLoaded[s].Image->Frames().ItemCount();
    std::string error;
    std::vector<int> frames = FramesOf(FOptions.Sources[s].Ranges, count, error);
    if (!error.empty()) {
      PrintError(FLoaded[s].Name, error);
      return false;
    }
    if (FOptions.Sources[s].Ranges.empty())
      for (int f = 0; f < count; ++f) frames.push_back(f);
    for (int f : frames) picks.push_back({s, f});
  }
  std::string error;
  // Deletion counts positions among the picks, not frame numbers in a file: with '#3 #1' selected,
  // deleting #0 drops frame 3 and keeps frame 1.
  const std::vector<int> deleted = FramesOf(FOptions.Delete, static_cast<int>(picks.size()), error);
  if (!error.empty()) {
    PrintError(FJob.In, "--delete: " + error);
    return false;
  }
  const std::set<int> gone(deleted.begin(), deleted.end());
  std::vector<TPick> kept;
  for (std::size_t i = 0; i < picks.size(); ++i)
    if (gone.count(static_cast<int>(i)) == 0) kept.push_back(picks[i]);
  if (kept.empty()) {
    PrintError(FJob.In, "no frames left to write");
    return false;
  }

  TAnimgraph& image = Image();
  // Read while the frames are still in place, because the looping extension sits with the first
  // frame, which may be moved or dropped below.
  const std::optional<unsigned> loop = LoopCount(image);
  std::vector<std::unique_ptr<TGIFSubImage>> originals;
  std::vector<TGIFSubImage*> inFrames;  // alive until the end, moved or not
  TAnimgraphList& frames = image.Frames();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    inFrames.push_back(frames.FrameAt(f));
    originals.emplace_back(frames.FrameAt(f));
  }
  // The list lets go of the frames that originals now owns, so each has a single owner again.
  for (auto& frame : originals) frames.Detach(frame.get());

  for (const TPick& pick : kept) {
    // The first pick of a frame moves it and leaves its slot null, so a second pick of the same
    // frame falls through to the copy.
    if (pick.Source == 0 && originals[static_cast<std::size_t>(pick.Frame)]) {
      frames.Append(std::move(originals[static_cast<std::size_t>(pick.Frame)]));
      continue;
    }
    TAnimgraph& from = *FLoaded[pick.Source].Image;
    // A frame of IN may already sit at another place in the list, so it is found through inFrames.
    // Moved frames belong to the list and the rest to originals, which keeps these pointers valid
    // until the return.
    TGIFSubImage& source =
        pick.Source == 0 ? *inFrames[static_cast<std::size_t>(pick.Frame)] : *from.Frames().FrameAt(pick.Frame);
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->Assign(&source);
    // Without a table of its own the copy would be drawn with IN's global colors, where its
    // indexes can mean something else.
    if (pick.Source != 0 && frame->LocalColors().Count() == 0) frame->LocalColors().Assign(&from.GlobalColors());
    // The screen only grows here: a frame 30 wide at left 90 widens a 100 pixel screen to 120.
    const int right = frame->Left() + frame->Width(), bottom = frame->Top() + frame->Height();
    if (right > image.GetWidth()) image.SetWidth(right);
    if (bottom > image.GetHeight()) image.SetHeight(bottom);
    image.AddFrame(std::move(frame));
  }
  // The looping extension belongs at the front whichever frame comes first now.
  SetLoopCount(image, loop);
  return true;
}

void TEditor::SetTiming() {
  TAnimgraphList& frames = Image().Frames();
  const int count = frames.ItemCount();
  for (int f = 0; f < count; ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    // Entries apply in order, so the last one naming a frame wins: a value for every frame, then
    // one for '#2', leaves frame 2 with the second.
    for (const TPerFrame& delay : FOptions.Delays)
      if (Selected(delay.Frames, f, count)) ControlOf(frame).SetFrameDelay(static_cast<std::uint16_t>(delay.Value));
    for (const TPerFrame& disposal : FOptions.Disposals)
      if (Selected(disposal.Frames, f, count))
        ControlOf(frame).SetFrameDisposal(static_cast<TDisposalKind>(disposal.Value));
  }
}

void TEditor::SetTransparency() {
  if (!FOptions.Transparent && !FOptions.NoTransparent) return;
  TAnimgraphList& frames = Image().Frames();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    // Wins if both options are set. It asks for ControlExt itself, so a frame with no control
    // block is left alone.
    if (FOptions.NoTransparent) {
      if (frame.ControlExt()) frame.ControlExt()->SetHasTransparentIndex(false);
      continue;
    }
    int index = FOptions.Transparent->Index;
    // A color names the entry of each frame's own table; a frame without it keeps what it had.
    if (FOptions.Transparent->Color) index = frame.EffectiveColors().FindColor(*FOptions.Transparent->Color);
    // Negative when the color was not found; leaving before ControlOf keeps the frame's control
    // block untouched.
    if (index < 0) continue;
    TGIFGraphicControlExtension& control = ControlOf(frame);
    control.SetTransparentIndex(static_cast<std::uint8_t>(index));
    control.SetHasTransparentIndex(true);
  }
}

void TEditor::SetComments() {
  TAnimgraphList& frames = Image().Frames();
  if (FOptions.NoComments)
    for (int f = 0; f < frames.ItemCount(); ++f) {
      TGIFExtensionList& exts = frames.FrameAt(f)->Extensions();
      // Runs backwards because a deletion shifts the later extensions down: with three, it visits
      // 2, 1, 0.
      for (int e = exts.ItemCount(); e-- > 0;)
        if (dynamic_cast<TGIFCommentExtension*>(exts.ExtensionAt(e))) exts.DeleteAt(e);
    }
  // Old comments are gone by now, so giving both options replaces them.
  if (FOptions.Comments.empty() || frames.ItemCount() == 0) return;
  // In front of the first frame's control block, after its looping extension.
  TGIFSubImage& first = *frames.FrameAt(0);
  TGIFExtensionList& exts = first.Extensions();
  int at = exts.ItemCount();
  for (int e = 0; e < exts.ItemCount(); ++e)
    if (exts.ExtensionAt(e) == first.ControlExt()) at = e;
  for (const std::string& text : FOptions.Comments) {
    auto comment = std::make_unique<TGIFCommentExtension>(&first);
    comment->TextLines().push_back(text);
    // Stepping the position keeps the given order: with the control block at 1, two texts land at
    // 1 and 2 and the block moves to 3.
    exts.Insert(at++, std::move(comment));
  }
}

int TEditor::Run() {
  if (!Load()) return 1;
  TAnimgraph& image = Image();
  TMemoryStream encoded;
  image.OnProgress = [this](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                            const std::string& stage) { FProgress.Update(percent, stage); };
  try {
    // A single source taken whole needs no new list, so its frames stay in place.
    const bool reorder = FLoaded.size() > 1 || !FOptions.Delete.empty() || !FOptions.Sources[0].Ranges.empty();
    if (reorder && !Rebuild()) return 1;
    // Cropping comes first, so its rectangle is in pixels of the unscaled screen and the resize
    // then works on what is left.
    if (FOptions.Crop && !CropImage(image, *FOptions.Crop, FJob.In)) return 1;
    if (FOptions.Resize) ResizeImage(image, FOptions.Resize->first, FOptions.Resize->second, FOptions.ResizeMethod);
    // Checked only now because Rebuild and CropImage may have removed frames: when five shrink to
    // three, '#3' is refused.
    for (const std::vector<TPerFrame>* values : {&FOptions.Delays, &FOptions.Disposals})
      for (const TPerFrame& value : *values) {
        std::string error;
        if (value.Frames) ResolveFrameRange(*value.Frames, image.Frames().ItemCount(), error);
        if (!error.empty()) {
          PrintError(FJob.In, error);
          return 1;
        }
      }
    SetTiming();
    SetTransparency();
    SetComments();
    // NoLoop wins over Loop; with neither, this step leaves looping alone.
    if (FOptions.NoLoop)
      SetLoopCount(image, std::nullopt);
    else if (FOptions.Loop)
      SetLoopCount(image, FOptions.Loop);
    // Encoding to memory means a failure up to here returns before WriteOutput is reached, which
    // matters when the output is also the input.
    image.SaveToStream(encoded);
  } catch (...) {
    PrintError(FJob.In, CurrentExceptionMessage());
    return 1;
  }
  std::vector<std::string> inputs;
  for (const TLoaded& loaded : FLoaded) inputs.push_back(loaded.Name);
  return WriteOutput(FJob.Out, encoded.Bytes(), inputs) ? 0 : 1;
}

}  // namespace

std::optional<TFrameRange> ParseFrameRange(const std::string& text) {
  // #N, #N-M, #N- ; a negative N or M counts from the end (#-1: the last).
  if (text.size() < 2 || text[0] != '#') return std::nullopt;
  std::size_t at = 1;
  // Reads an optional minus and one to six digits, few enough for std::stoi to stay within int. On
  // failure it restores the position and leaves value alone.
  auto number = [&](int& value) {
    const std::size_t start = at;
    if (at < text.size() && text[at] == '-') ++at;
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == digits || at - digits > 6) {
      at = start;
      return false;
    }
    value = std::stoi(text.substr(start, at - start));
    return true;
  };
  TFrameRange range;
  if (!number(range.First)) return std::nullopt;
  if (at == text.size()) {
    range.Last = range.First;
    return range;
  }
  // This dash is the separator, and a second one is the sign of Last: '#-3--1' gives First -3 and
  // Last -1.
  if (text[at++] != '-') return std::nullopt;
  if (at == text.size()) return range;  // open end: to the last frame
  int last;
  if (!number(last) || at != text.size()) return std::nullopt;
  range.Last = last;
  return range;
}

// Sets error on failure but does not clear it on success, so callers pass an empty string. With
// ten frames '#-3-' gives 7, 8, 9; with no frames every range fails.
std::vector<int> ResolveFrameRange(const TFrameRange& range, int count, std::string& error) {
  auto place = [count](int n) { return n < 0 ? count + n : n; };
  const int first = place(range.First), last = range.Last ? place(*range.Last) : count - 1;
  for (int n : {first, last})
    if (n < 0 || n >= count) {
      // Turns a negative place back into the number written: with 5 frames '#-7' becomes -2 and is
      // reported as -7.
      error = "frame #" + std::to_string(n < 0 ? n - count : n) + " is not there (" + std::to_string(count) +
              (count == 1 ? " frame)" : " frames)");
      return {};
    }
  std::vector<int> frames;
  // A range written backwards takes the frames backwards.
  for (int f = first;; f += first <= last ? 1 : -1) {
    frames.push_back(f);
    // Tested after the push, so last is included and a one-frame range works: '#4-2' gives 4, 3,
    // 2.
    if (f == last) break;
  }
  return frames;
}

// Sources must hold at least one entry, as Run uses Sources[0] directly.
int RunEdit(const EditOptions& options, const TJob& job) { return TEditor(options, job).Run(); }

// Returns 2 for bad arguments or a refused output name, 1 when an edit fails and 0 on success.
int RunEditCommand(const TOutputArgs& args, const std::function<void(EditOptions&)>& fill) {
  auto usage = [](const std::string& message) {
    std::cerr << "animgraph: edit: " << message << "\nRun with --help for more information.\n";
    return 2;
  };
  // Each file with the frames named after it; a file named like a selection is written ./#name.
  std::vector<TEditSource> sources;
  for (const std::string& arg : args.Files) {
    // A lone '#' counts as a file name.
    if (arg.size() > 1 && arg[0] == '#') {
      std::optional<TFrameRange> range = ParseFrameRange(arg);
      if (!range) return usage("'" + arg + "' is not a frame selection (#N, #N-M, #N-)");
      if (sources.empty()) return usage("frames '" + arg + "' come before any file");
      sources.back().Ranges.push_back(*range);
    } else {
      sources.push_back({arg, {}});
    }
  }
  EditOptions options;
  fill(options);
  if (args.Batch) {
    if (!args.Output.empty()) return usage("--batch rewrites each file in place and takes no -o");
    if (sources.empty()) return usage("--batch wants at least one FILE");
    for (const TEditSource& source : sources)
      if (source.File == kStandardStream) return usage("--batch cannot rewrite standard input in place");
    int status = 0;
    for (const TEditSource& source : sources) {
      EditOptions one = options;
      one.Sources = {source};
      // A failure is remembered, but the remaining files are still edited.
      if (RunEdit(one, {source.File, source.File}) != 0) status = 1;
    }
    return status;
  }
  std::string out = args.Output;
  // Without -o the last file is OUT: 'a.gif #0 b.gif out.gif' leaves a.gif and b.gif as sources.
  if (out.empty()) {
    if (sources.size() < 2) return usage("wants IN and OUT (or -o OUT)");
    if (!sources.back().Ranges.empty()) return usage("OUT '" + sources.back().File + "' cannot take frames");
    out = sources.back().File;
    sources.pop_back();
  }
  if (sources.empty()) return usage("wants IN");
  if (!CheckOutputName(out, args.Force)) return 2;
  options.Sources = sources;
  return RunEdit(options, {sources[0].File, out});
}

}  // namespace animgraph::cli
