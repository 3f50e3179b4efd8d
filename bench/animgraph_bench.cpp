// Decoding and encoding speed of animgraph next to giflib, on the same
// files in the same run, from memory in both cases.
//
//   animgraph_bench [--seconds S] [FILE...]
//
// Without files it runs a default set: a large photographic picture
// generated with ImageMagick into the build folder, and small flat
// animations of the test corpus.
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/giflib_memory.h"
#include "gif/document.h"
#include "platform/exception.h"
#include "platform/stream.h"

namespace {

using namespace animgraph;
using namespace animgraph::giflib;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- giflib over memory

int WriteToMemory(GifFileType* gif, const GifByteType* buffer, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), buffer, buffer + count);
  return count;
}

bool WriteExtensions(GifFileType* out, int count, const ExtensionBlock* blocks) {
  bool open = false;
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    if (b.Function != CONTINUE_EXT_FUNC_CODE) {
      if (open && EGifPutExtensionTrailer(out) != GIF_OK) return false;
      if (EGifPutExtensionLeader(out, b.Function) != GIF_OK) return false;
      open = true;
    }
    if (EGifPutExtensionBlock(out, b.ByteCount, b.Bytes) != GIF_OK) return false;
  }
  return !open || EGifPutExtensionTrailer(out) == GIF_OK;
}

// Writes the slurped document again: its extensions, and every image's
// pixels through giflib's LZW encoder, interlaced ones in pass order.
Bytes GiflibEncode(const GifFileType& in) {
  Bytes bytes;
  int error = 0;
  GifFileType* out = EGifOpen(&bytes, WriteToMemory, &error);
  if (!out) throw std::runtime_error(std::string("giflib: ") + GifErrorString(error));
  bool ok = true;
  bool gif89 = in.ExtensionBlockCount > 0;
  for (int i = 0; i < in.ImageCount; ++i) gif89 = gif89 || in.SavedImages[i].ExtensionBlockCount > 0;
  EGifSetGifVersion(out, gif89);
  ok = EGifPutScreenDesc(out, in.SWidth, in.SHeight, in.SColorResolution, in.SBackGroundColor, in.SColorMap) == GIF_OK;
  for (int i = 0; ok && i < in.ImageCount; ++i) {
    const SavedImage& image = in.SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    ok = WriteExtensions(out, image.ExtensionBlockCount, image.ExtensionBlocks) &&
         EGifPutImageDesc(out, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap) == GIF_OK;
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = d.Interlace ? 0 : 3; ok && pass < 4; ++pass) {
      int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
      for (int y = start; ok && y < d.Height; y += step)
        ok = EGifPutLine(out, image.RasterBits + static_cast<std::size_t>(y) * d.Width, d.Width) == GIF_OK;
    }
  }
  ok = ok && WriteExtensions(out, in.ExtensionBlockCount, in.ExtensionBlocks);
  int closeError = 0;
  if (EGifCloseFile(out, &closeError) != GIF_OK || !ok)
    throw std::runtime_error(std::string("giflib: ") + GifErrorString(closeError ? closeError : E_GIF_ERR_WRITE_FAILED));
  return bytes;
}

// ---------------------------------------------------------------- animgraph over memory

std::unique_ptr<TAnimgraph> AnimgraphDecode(const Bytes& data) {
  auto image = std::make_unique<TAnimgraph>();
  TBytesViewStream stream(data.data(), data.size());
  image->LoadFromStream(stream);
  return image;
}

Bytes AnimgraphEncode(TAnimgraph& image) {
  TMemoryStream out;
  image.SaveToStream(out);
  return std::move(out.Bytes());
}

// ---------------------------------------------------------------- timing

// Best rate over several rounds, the two contenders alternating, so that a
// slow moment of the machine does not fall on one side only.
struct Rates {
  double a = 0, b = 0;  // runs per second
};

template <typename OpA, typename OpB>
Rates Race(double seconds, OpA a, OpB b) {
  constexpr int kRounds = 5;
  const double slice = seconds / kRounds;
  auto rate = [slice](auto& op) {
    Clock::time_point start = Clock::now();
    long runs = 0;
    double elapsed = 0;
    do {
      op();
      ++runs;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < slice);
    return static_cast<double>(runs) / elapsed;
  };
  a();
  b();  // warm-up
  Rates best;
  for (int round = 0; round < kRounds; ++round) {
    best.a = std::max(best.a, rate(a));
    best.b = std::max(best.b, rate(b));
  }
  return best;
}

std::uint64_t AnimgraphPixels(const TAnimgraph& image) {
  std::uint64_t n = 0;
  for (int i = 0; i < image.Frames().ItemCount(); ++i) n += image.Frames().FrameAt(i)->PixelCount();
  return n;
}

std::uint64_t GiflibPixels(const GifFileType& gif) {
  std::uint64_t n = 0;
  for (int i = 0; i < gif.ImageCount; ++i)
    n += std::uint64_t(gif.SavedImages[i].ImageDesc.Width) * gif.SavedImages[i].ImageDesc.Height;
  return n;
}

// Both decoders saw the same images: frames with pixels, in order.
bool SamePixels(const TAnimgraph& image, const GifFileType& gif) {
  int g = 0;
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    const TGIFSubImage& frame = *image.Frames().FrameAt(i);
    if (frame.IsEmpty()) continue;
    if (g >= gif.ImageCount) return false;
    const SavedImage& s = gif.SavedImages[g++];
    if (s.ImageDesc.Width != frame.Width() || s.ImageDesc.Height != frame.Height()) return false;
    if (std::memcmp(s.RasterBits, frame.Pixels(), frame.PixelCount()) != 0) return false;
  }
  return g == gif.ImageCount;
}

void BenchFile(const std::string& name, double seconds) {
  TMemoryStream file;
  file.LoadFromFile(name);
  const Bytes& data = file.Bytes();

  std::unique_ptr<TAnimgraph> image = AnimgraphDecode(data);
  SlurpedGif gif = GiflibDecode(data);
  const double ourMpix = static_cast<double>(AnimgraphPixels(*image)) / 1e6;
  const double gifMpix = static_cast<double>(GiflibPixels(*gif)) / 1e6;

  Rates decode = Race(seconds, [&] { AnimgraphDecode(data); }, [&] { GiflibDecode(data); });
  Rates encode = Race(seconds, [&] { AnimgraphEncode(*image); }, [&] { GiflibEncode(*gif); });
  const std::size_t ourSize = AnimgraphEncode(*image).size();
  const std::size_t gifSize = GiflibEncode(*gif).size();

  const double ourDecode = decode.a * ourMpix, gifDecode = decode.b * gifMpix;
  const double ourEncode = encode.a * ourMpix, gifEncode = encode.b * gifMpix;
  std::printf("%s\n", name.c_str());
  std::printf("  %zu bytes, %d frames, %.3f Mpix, decoders agree on pixels: %s\n", data.size(), gif->ImageCount,
              gifMpix, SamePixels(*image, *gif) ? "yes" : "NO");
  std::printf("  decode  animgraph %8.2f MPix/s   giflib %8.2f MPix/s   ratio %.3f\n", ourDecode, gifDecode,
              ourDecode / gifDecode);
  std::printf("  encode  animgraph %8.2f MPix/s   giflib %8.2f MPix/s   ratio %.3f\n", ourEncode, gifEncode,
              ourEncode / gifEncode);
  std::printf("  size    animgraph %8zu bytes    giflib %8zu bytes    ratio %.4f\n", ourSize, gifSize,
              static_cast<double>(ourSize) / static_cast<double>(gifSize));
  std::fflush(stdout);
}

std::vector<std::string> DefaultFiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  // Photographic content: noisy, many colors, long LZW strings rare.
  const fs::path big = fs::path(ANIMGRAPH_BINARY_DIR) / "bench-data" / "plasma-1024x768.gif";
  if (!fs::exists(big)) {
    fs::create_directories(big.parent_path());
    const std::string command = "convert -seed 1 -size 1024x768 plasma:fractal -colors 256 '" + big.string() + "'";
    std::printf("generating %s\n", big.c_str());
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "animgraph_bench: ImageMagick failed; skipping %s\n", big.c_str());
  }
  if (fs::exists(big)) files.push_back(big.string());
  const fs::path corpus = fs::path(ANIMGRAPH_SOURCE_DIR) / "tests" / "data" / "corpus";
  for (const char* name : {"fire.gif", "animated-red-blue.gif", "animated_loop.gif", "treescap.gif"})
    files.push_back((corpus / name).string());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "-h" || arg == "--help" || (arg.size() > 1 && arg[0] == '-')) {
      std::fprintf(stderr, "usage: animgraph_bench [--seconds S] [FILE...]\n");
      return arg[1] == 'h' || arg == "--help" ? 0 : 2;
    } else {
      files.push_back(arg);
    }
  }
  if (!(seconds > 0)) {
    std::fprintf(stderr, "animgraph_bench: --seconds must be positive\n");
    return 2;
  }
  if (files.empty()) files = DefaultFiles();
  std::printf("%.2f s per contender and operation, best of 5 rounds; MPix = decoded frame pixels\n", seconds);
  int status = 0;
  for (const std::string& name : files) {
    try {
      BenchFile(name, seconds);
    } catch (const animgraph::Exception& e) {
      std::fprintf(stderr, "animgraph_bench: %s: %s\n", name.c_str(), e.Message().c_str());
      status = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "animgraph_bench: %s: %s\n", name.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}
