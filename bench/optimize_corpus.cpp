// The corpus half of bench-optimize: each GIF named on the command line is
// optimized with the default steps as `animgraph optimize` does (the input
// kept when the result is not smaller), and both are played by the painter
// over two passes; every picture (hashed) and the time it stays must match,
// and the loop count too. One line per file: name, input bytes, output
// bytes, whether playback matched, and the milliseconds optimizing and
// saving took. With --steps N (a number) those steps run instead; with
// --same A B only whether A and B play the same is printed (to check what
// another tool wrote).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/threads/thread.h"
#include "render/painter.h"
#include "tests/support/playback_watch.h"

using namespace animgraph;

namespace {

using animgraph::test::TShownPicture;

// A picture as a digest of its colors: long animations of large pictures
// would not fit kept whole.
std::vector<TColor> Digest(TBitmap& bitmap) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      h ^= bitmap.Canvas().Pixel(x, y);
      h *= 1099511628211ull;
    }
  return {static_cast<TColor>(h), static_cast<TColor>(h >> 32)};
}

std::optional<unsigned> LoopCount(const TAnimgraph& image) {
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    const TGIFExtensionList& list = image.Frames().FrameAt(f)->Extensions();
    for (int e = 0; e < list.ItemCount(); ++e)
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list.ExtensionAt(e))) return loop->FLoopCount;
  }
  return std::nullopt;
}

// Two passes as `animgraph frames` paints them, as the optimize fuzzer
// watches them.
std::vector<TShownPicture> Watch(TAnimgraph& image) { return animgraph::test::WatchOverGray(image, Digest); }

std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool Load(TAnimgraph& image, const std::vector<std::uint8_t>& bytes) {
  TBytesViewStream stream(bytes.data(), bytes.size());
  try {
    image.LoadFromStream(stream);
  } catch (const Exception&) {
    return false;
  }
  return !image.Empty();
}

bool PlaysTheSame(TAnimgraph& reference, TAnimgraph& optimized) {
  if (LoopCount(optimized) != LoopCount(reference)) return false;
  const std::vector<TShownPicture> expected = Watch(reference);
  const std::vector<TShownPicture> shown = Watch(optimized);
  if (reference.Frames().ItemCount() == 1 || optimized.Frames().ItemCount() == 1) {
    return !shown.empty() && std::all_of(expected.begin(), expected.end(),
                                         [&](const TShownPicture& s) { return s.Picture == shown.front().Picture; });
  }
  return shown == expected;
}

}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  if (argc == 4 && std::string(argv[1]) == "--same") {
    TAnimgraph first, second;
    const bool same = Load(first, ReadFile(argv[2])) && Load(second, ReadFile(argv[3])) && PlaysTheSame(first, second);
    std::printf("%s\n", same ? "same" : "DIFFERENT");
    return 0;
  }
  TOptimizeSteps steps = kBestOptimizeSteps;
  if (argc > 2 && std::string(argv[1]) == "--steps") {
    steps = static_cast<TOptimizeSteps>(std::stoi(argv[2], nullptr, 0));
    a = 3;
  }
  for (; a < argc; ++a) {
    const std::string name = argv[a];
    const std::vector<std::uint8_t> input = ReadFile(name);
    TAnimgraph reference;
    if (!Load(reference, input)) {
      std::printf("%s - - unreadable -\n", name.c_str());
      continue;
    }
    // Nothing to play: not an animation to optimize.
    if (reference.Frames().FrameAt(0)->IsEmpty()) {
      std::printf("%s - - no-picture -\n", name.c_str());
      continue;
    }
    TAnimgraph image;
    Load(image, input);
    image.EncodingKind = enLZW;
    TMemoryStream encoded;
    const auto start = std::chrono::steady_clock::now();
    try {
      image.OptimizeAnimation(steps, rdNone);
      image.SaveToStream(encoded);
    } catch (const Exception& e) {
      std::printf("%s %zu - failed:%s -\n", name.c_str(), input.size(), e.what());
      continue;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const bool kept = encoded.Bytes().size() >= input.size();
    const std::vector<std::uint8_t>& written = kept ? input : encoded.Bytes();

    TAnimgraph optimized;
    const bool same = Load(optimized, written) && PlaysTheSame(reference, optimized);
    std::printf("%s %zu %zu %s %.1f\n", name.c_str(), input.size(), written.size(), same ? "same" : "DIFFERENT", ms);
    std::fflush(stdout);
  }
  return 0;
}
