#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/base/stream.h"

namespace animgraph::cli {
namespace {

struct StepName {
  const char* Name;
  TOptimizeStep Step;
};
constexpr StepName kStepNames[] = {
    {"trim", opTrimTransparent}, {"diff", opDiffFrames},      {"drop", opDropRedundant},
    {"pack", opPackColorTables}, {"reduce", opColorReduction}, {"merge", opMergeColors},
    {"crop", opCropCleared},     {"codesize", opFitCodeSize}, {"choose", opDiffWherePaying},
    {"smallest", opEncodeSmallest}, {"unseen", opDropUnseen},
};

std::string Percent(std::size_t after, std::size_t before) {
  if (before == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, " (%.1f%%)", 100.0 * static_cast<double>(after) / static_cast<double>(before));
  return text;
}

}  // namespace

std::optional<TOptimizeSteps> ParseOptimizeSteps(const std::string& list) {
  TOptimizeSteps steps = 0;
  if (list.empty()) return steps;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    bool known = false;
    for (const StepName& s : kStepNames) {
      if (name == s.Name) {
        steps |= OptimizeStepBit(s.Step);
        known = true;
      }
    }
    if (!known) return std::nullopt;
    start = end + 1;
  }
  return steps;
}

std::optional<int> ParseLossy(const std::string& text) {
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int value = std::stoi(text);
  if (value > kMaxLossy) return std::nullopt;
  return value;
}

int RunOptimize(const std::string& inName, const std::string& outName, TOptimizeSteps steps, int lossy) {
#if defined(__GLIBC__)
  // The steps take and free frame-sized buffers over and over; handed back
  // to the system each time, their pages fault in again on the next one,
  // which cost a fifth of the command's time. The process is short-lived.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
#endif
  TAnimgraph image;
  image.OnParseWarning = [&inName](TObject*, int, const std::string& message) {
    PrintWarning(inName, message);
  };
  // Loading and saving report their progress; optimizing between them is quicker.
  TProgressLine progress(outName);
  image.OnProgress = [&progress](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                                 const std::string& stage) { progress.Update(percent, stage); };
  TMemoryStream input;
  try {
    input.Bytes() = ReadInput(inName);
    image.LoadFromStream(input);
  } catch (...) {
    PrintError(inName, CurrentExceptionMessage());
    return 1;
  }

  image.EncodingKind = enLZW;
  image.LossyTolerance = lossy;
  TMemoryStream encoded;
  try {
    image.OptimizeAnimation(steps, rdNone);
    image.SaveToStream(encoded);
  } catch (...) {
    PrintError(outName, CurrentExceptionMessage());
    return 1;
  }
  // A result that is not smaller is worth nothing: the input goes out as it
  // came, byte for byte.
  const std::size_t before = input.Bytes().size();
  const bool unchanged = encoded.Bytes().size() >= before;
  const std::vector<std::uint8_t>& written = unchanged ? input.Bytes() : encoded.Bytes();
  if (!WriteOutput(outName, written, {inName})) return 1;

  const std::size_t after = written.size();
  // The sizes are the command's report, as gifsicle's --verbose would give
  // it; -q leaves them out. They must not mix with a GIF on standard output.
  if (Verbosity() == TVerbosity::Quiet) return 0;
  progress.Done();
  std::ostream& report = outName == kStandardStream ? std::cerr : std::cout;
  report << inName << ": " << before << " bytes\n" << outName << ": " << after << " bytes" << Percent(after, before);
  if (unchanged) report << ", input kept: optimizing gave " << encoded.Bytes().size() << " bytes";
  report << '\n';
  return 0;
}

}  // namespace animgraph::cli
