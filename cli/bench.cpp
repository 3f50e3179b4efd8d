/*
 * Times GIF decoding and encoding in memory and prints one line of figures per file. RunBench
 * hands each name to BenchOne, which loads the file once untimed, then has RunsPerSecond repeat a
 * load from the same bytes and a save into the same buffer. Both rates are multiplied by the pixel
 * total of the frames, so they come out in megapixels a second. A file that fails is reported and
 * the next one still runs.
 */
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/base/stream.h"

namespace animgraph::cli {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs op at least once and until `seconds` have passed; answers runs per second.
template <typename Op>
double RunsPerSecond(double seconds, Op op) {
  Clock::time_point start = Clock::now();
  long runs = 0;
  double elapsed = 0;
  do {
    op();
    ++runs;
    elapsed = SecondsSince(start);
  } while (elapsed < seconds);
  // Divides by the time really spent, since the last run may end past the limit: 3 runs ending at
  // 1.2 s give 2.5.
  return static_cast<double>(runs) / elapsed;
}

// Counts the frames' own rectangles, not the screen: a 100x50 frame and a 10x10 patch make 5100.
std::uint64_t DecodedPixels(const TAnimgraph& image) {
  std::uint64_t pixels = 0;
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    const TGIFSubImage& frame = *image.Frames().FrameAt(f);
    pixels += std::uint64_t(frame.Width()) * frame.Height();
  }
  return pixels;
}

// Answers false after reporting the failure.
bool BenchOne(const std::string& fileName, double seconds) {
  TMemoryStream input;
  TAnimgraph image;
  try {
    input.Bytes() = ReadInput(fileName);
    image.LoadFromStream(input);
  } catch (...) {
    PrintError(fileName, CurrentExceptionMessage());
    return false;
  }
  const double mpix = static_cast<double>(DecodedPixels(image)) / 1e6;

  double decodeRate = RunsPerSecond(seconds, [&] {
    TAnimgraph copy;
    // The stream stands where the last load stopped, so each run has to rewind it.
    input.SetPosition(0);
    copy.LoadFromStream(input);
  });

  TMemoryStream output;
  std::size_t bytes = 0;
  try {
    image.SaveToStream(output);
    bytes = output.Bytes().size();
  } catch (...) {
    PrintError(fileName, CurrentExceptionMessage());
    return false;
  }
  double encodeRate = RunsPerSecond(seconds, [&] {
    output.Clear();
    image.SaveToStream(output);
  });

  std::printf("%s decode_mpix_s=%.2f encode_mpix_s=%.2f bytes=%zu\n", fileName.c_str(), decodeRate * mpix,
              encodeRate * mpix, bytes);
  std::fflush(stdout);
  return true;
}

}  // namespace

int RunBench(const std::vector<std::string>& fileNames, double seconds) {
  int status = 0;
  for (const std::string& name : fileNames) {
    try {
      if (!BenchOne(name, seconds)) status = 1;
    } catch (...) {
      // Takes what the timed runs throw, which BenchOne does not catch itself.
      PrintError(name, CurrentExceptionMessage());
      status = 1;
    }
  }
  return status;
}

}  // namespace animgraph::cli
