// How well a threaded painter keeps time, and what it costs between frames.
//
//   animgraph_painter_timing [FILE]
//
// FILE (default: generated into the build folder, cached) is an animation
// of 100 frames of 64x64 with a delay of 3 units (36 ms). Four measurements,
// each drawing into a 24-bit bitmap at speed 100:
//   1. the mean interval between OnFramePainted events over a whole pass;
//   2. the intervals after one stall of 100 ms in the handler of frame 50:
//      the painter takes half of each overrun off the next wait;
//   3. how often the GUI loop (CheckSynchronize with a long timeout) woke,
//      against the frames painted: it should wake on synchronized calls,
//      not poll;
//   4. the CPU time of the process over the wall time of a 3 s play;
//   5. the same over a 5 s play of 10 frames of 64x64 with delays of 8 units
//      (96 ms), generated the same way: what a painter costs between frames.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/threads/thread.h"
#include "render/painter.h"

namespace {

using namespace animgraph;
namespace fs = std::filesystem;

constexpr int kFrames = 100;
constexpr int kDelayMs = 3 * DelayUnitMs;
constexpr int kStallFrame = 50;
constexpr std::uint32_t kStallMs = 100;

// 64x64 frames of a rolled gradient, `frames` of them with `delay` units each.
std::string GeneratedFile(const char* name, int frames, int delay) {
  const fs::path dir = fs::path(ANIMGRAPH_BINARY_DIR) / "bench-data";
  const fs::path file = dir / name;
  if (fs::exists(file)) return file.string();
  fs::create_directories(dir);
  std::printf("generating %s\n", file.c_str());
  // -delay before the picture is read, so the picture and its clones carry it.
  std::string command = "convert -delay " + std::to_string(delay) + " -size 64x64 gradient:'#ff4000-#0040ff' -colors 64";
  for (int i = 1; i < frames; ++i) command += " \\( -clone 0 -roll +" + std::to_string(i % 64) + "+0 \\)";
  command += " '" + file.string() + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "animgraph_painter_timing: ImageMagick failed\n");
  return file.string();
}

std::string DefaultFile() { return GeneratedFile("timing-64x64x100.gif", kFrames, 3); }

struct Play {
  std::vector<std::uint32_t> stamps;  // TimeGetTime at each OnFramePainted
  long wakeups = 0;                   // CheckSynchronize calls that ran something
  long timeouts = 0;                  // those that ran nothing
};

// Plays image once (or for `seconds`, repeating) into a bitmap, serving the
// painter with a long CheckSynchronize timeout.
Play PlayInto(TAnimgraph& image, TBitmap& target, bool stall, double seconds = 0) {
  Play play;
  bool stalled = false;
  image.OnFramePainted = [&](TObject* sender) {
    play.stamps.push_back(TimeGetTime());
    if (stall && !stalled && static_cast<TGIFPainter*>(sender)->FrameIndex() == kStallFrame) {
      stalled = true;
      Sleep(kStallMs);
    }
  };
  TPaintFlags flags = PaintFlagBit(pfThreaded) | PaintFlagBit(pfHonorTransparency) | PaintFlagBit(pfPlay) |
                      PaintFlagBit(pfPaintDirect);
  if (seconds > 0) flags |= PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever);
  image.SetPaintFlags(flags);
  image.PlaybackSpeed = 100;
  image.Draw(target.Canvas(), TRect{0, 0, image.Width(), image.Height()});
  const std::uint32_t start = TimeGetTime();
  const auto limit = static_cast<std::uint32_t>(seconds * 1000);
  bool stopped = false;
  while (image.PainterCount() > 0) {
    if (seconds > 0 && !stopped && TimeGetTime() - start >= limit) {
      image.StopAllPainters();
      stopped = true;
      continue;  // it may have ended meanwhile
    }
    const int timeout = seconds > 0 && !stopped ? static_cast<int>(limit - (TimeGetTime() - start)) : 1000;
    if (CheckSynchronize(std::max(1, std::min(timeout, 1000))))
      ++play.wakeups;
    else
      ++play.timeouts;
  }
  image.OnFramePainted = nullptr;
  return play;
}

std::vector<long> Intervals(const std::vector<std::uint32_t>& stamps) {
  std::vector<long> intervals;
  for (std::size_t i = 1; i < stamps.size(); ++i) intervals.push_back(static_cast<long>(stamps[i] - stamps[i - 1]));
  return intervals;
}

double Mean(const std::vector<long>& values) {
  if (values.empty()) return 0;
  double sum = 0;
  for (long v : values) sum += static_cast<double>(v);
  return sum / static_cast<double>(values.size());
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : DefaultFile();
  try {
    TAnimgraph image;
    image.LoadFromFile(file);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(image.Width(), image.Height());
    std::printf("%s: %d frames of %dx%d\n", file.c_str(), image.Frames().ItemCount(), image.Width(), image.Height());

    // 1. A whole pass.
    Play pass = PlayInto(image, target, false);
    std::vector<long> intervals = Intervals(pass.stamps);
    std::printf("1. whole pass: %zu frames painted, mean interval %.2f ms (delay %d ms; goal <= 38), min %ld, max %ld\n",
                pass.stamps.size(), Mean(intervals), kDelayMs,
                intervals.empty() ? 0 : *std::min_element(intervals.begin(), intervals.end()),
                intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end()));

    // 2. One stall.
    Play stalled = PlayInto(image, target, true);
    std::vector<long> after = Intervals(stalled.stamps);
    std::printf("2. after a %u ms stall at frame %d, intervals from frame %d on:", kStallMs, kStallFrame, kStallFrame);
    for (std::size_t i = kStallFrame; i < after.size() && i < kStallFrame + 12; ++i) std::printf(" %ld", after[i]);
    long stallTotal = 0;
    for (std::size_t i = kStallFrame; i < after.size(); ++i) stallTotal += after[i];
    const long stallPlanned = static_cast<long>(after.size() > kStallFrame ? after.size() - kStallFrame : 0) * kDelayMs;
    std::printf("\n   frames %d to the end took %ld ms, %ld planned without the stall (+%u)\n", kStallFrame,
                stallTotal, stallPlanned, kStallMs);

    // 3. Wake-ups of the GUI loop, from pass 1.
    std::printf("3. GUI loop (timeout 1000 ms): %ld wake-ups with calls, %ld timeouts, for %zu frames (%.2f per frame)\n",
                pass.wakeups, pass.timeouts, pass.stamps.size(),
                pass.stamps.empty() ? 0.0 : static_cast<double>(pass.wakeups) / static_cast<double>(pass.stamps.size()));

    // The share of a core the process used while image played for seconds.
    struct Share {
      std::size_t frames;
      double cpu, wall;
      double Percent() const { return wall > 0 ? 100.0 * cpu / wall : 0.0; }
    };
    const auto measure = [&](TAnimgraph& played, double seconds) {
      const double cpuStart = CpuSeconds();
      const std::uint32_t wallStart = TimeGetTime();
      Play play = PlayInto(played, target, false, seconds);
      return Share{play.stamps.size(), CpuSeconds() - cpuStart,
                   static_cast<double>(TimeGetTime() - wallStart) / 1000.0};
    };

    // 4. CPU use over a 3 s play.
    const Share three = measure(image, 3.0);
    std::printf("4. 3 s play: %zu frames, CPU %.3f s over %.3f s wall = %.2f%% of a core (goal < 2%%)\n", three.frames,
                three.cpu, three.wall, three.Percent());

    // 5. CPU use between frames 96 ms apart.
    TAnimgraph slow;
    slow.LoadFromFile(GeneratedFile("timing-64x64x10-96ms.gif", 10, 8));
    const Share five = measure(slow, 5.0);
    std::printf("5. 5 s play, 96 ms delays: %zu frames, CPU %.4f s over %.3f s wall = %.2f%% of a core (goal < 2%%)\n",
                five.frames, five.cpu, five.wall, five.Percent());
  } catch (const animgraph::Exception& e) {
    std::fprintf(stderr, "animgraph_painter_timing: %s: %s\n", file.c_str(), e.Message().c_str());
    return 1;
  }
  return 0;
}
