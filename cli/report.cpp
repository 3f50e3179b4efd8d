// What a command says besides its errors: warnings and notes as -q and -v
// ask, and a progress line on a terminal for work that takes a while.
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

#include "cli/cli.h"

namespace animgraph::cli {
namespace {

TVerbosity gVerbosity = TVerbosity::Normal;
// The line on the terminal now, which any other message wipes first.
TProgressLine* gShownLine = nullptr;

// Work shorter than this shows no progress at all.
constexpr auto kProgressDelay = std::chrono::seconds(1);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

void SetVerbosity(TVerbosity verbosity) { gVerbosity = verbosity; }
TVerbosity Verbosity() { return gVerbosity; }

void PrintWarning(const std::string& fileName, const std::string& message) {
  if (gVerbosity != TVerbosity::Quiet) PrintError(fileName, "warning: " + message);
}

void PrintNote(const std::string& fileName, const std::string& message) {
  if (gVerbosity == TVerbosity::Verbose) PrintError(fileName, message);
}

TProgressLine::TProgressLine(std::string label)
    : FLabel(std::move(label)),
      FEnabled(gVerbosity != TVerbosity::Quiet && ::isatty(STDERR_FILENO) == 1),
      FStart(std::chrono::steady_clock::now()) {}

TProgressLine::~TProgressLine() { Done(); }

void TProgressLine::Done() {
  Wipe();
  FEnabled = false;
}

void TProgressLine::Wipe() {
  // Wiped, so what follows starts on a clean line.
  if (!FShown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  FShown = false;
  if (gShownLine == this) gShownLine = nullptr;
}

void WipeProgressLine() {
  if (gShownLine != nullptr) gShownLine->Wipe();
}

void TProgressLine::Update(int percent, const std::string& stage) {
  if (!FEnabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - FStart < kProgressDelay || (FShown && now - FLast < kProgressInterval)) return;
  FLast = now;
  FShown = true;
  gShownLine = this;
  std::fprintf(stderr, "\ranimgraph: %s: %s%s%d%%\033[K", FLabel.c_str(), stage.c_str(), stage.empty() ? "" : " ",
               percent < 0 ? 0 : percent > 100 ? 100 : percent);
  std::fflush(stderr);
}

void TProgressLine::Step(int done, int total) { Update(total > 0 ? static_cast<int>(100LL * done / total) : 0, std::string()); }

}  // namespace animgraph::cli
