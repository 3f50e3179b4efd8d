// Decoding and encoding speed of animgraph next to giflib and Wuffs (Wuffs
// decodes only), on the same files in the same run, from memory in all cases.
//
//   animgraph_bench [--seconds S] [FILE...]
//
// Without files it runs a default set: pictures and animations generated
// with ImageMagick and gifsicle into the build folder, a few real files, and
// small flat animations of the test corpus.
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/giflib_memory.h"
#include "bench/wuffs_gif.h"
#include "gif/document.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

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

// ---------------------------------------------------------------- Wuffs over memory

void WuffsDecode(const Bytes& data, wuffs_bench_frame_fn onFrame = nullptr, void* user = nullptr) {
  if (const char* error = wuffs_bench_decode(data.data(), data.size(), onFrame, user))
    throw std::runtime_error(std::string("wuffs: ") + error);
}

// ---------------------------------------------------------------- timing

// The median rate of each contender over interleaved rounds. The median, not
// the best: one contender's best may come from a quiet moment of the machine
// that the others never saw, while a median of rounds taken in turn meets the
// same noise on every side.
constexpr int kRounds = 15;

std::vector<double> Race(double seconds, const std::vector<std::function<void()>>& contenders) {
  const double slice = seconds / kRounds;
  auto rate = [slice](const std::function<void()>& op) {
    Clock::time_point start = Clock::now();
    long runs = 0;
    double elapsed = 0;
    do {
      op();
      ++runs;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < slice);
    return static_cast<double>(runs) / elapsed;  // runs per second
  };
  for (const auto& op : contenders) op();  // warm-up
  std::vector<std::vector<double>> rates(contenders.size());
  for (int round = 0; round < kRounds; ++round)
    for (std::size_t i = 0; i < contenders.size(); ++i) rates[i].push_back(rate(contenders[i]));
  std::vector<double> medians;
  for (std::vector<double>& r : rates) {
    std::nth_element(r.begin(), r.begin() + kRounds / 2, r.end());
    medians.push_back(r[kRounds / 2]);
  }
  return medians;
}

std::uint64_t GiflibPixels(const GifFileType& gif) {
  std::uint64_t n = 0;
  for (int i = 0; i < gif.ImageCount; ++i)
    n += std::uint64_t(gif.SavedImages[i].ImageDesc.Width) * gif.SavedImages[i].ImageDesc.Height;
  return n;
}

// The frames of animgraph that hold an image, in stream order: what the
// other decoders count as frames.
std::vector<const TGIFSubImage*> ImageFrames(const TAnimgraph& image) {
  std::vector<const TGIFSubImage*> frames;
  for (int i = 0; i < image.Frames().ItemCount(); ++i)
    if (!image.Frames().FrameAt(i)->IsEmpty()) frames.push_back(image.Frames().FrameAt(i));
  return frames;
}

// Where giflib's pixels first differ from animgraph's, or "" when they agree.
std::string GiflibMismatch(const std::vector<const TGIFSubImage*>& frames, const GifFileType& gif) {
  if (static_cast<int>(frames.size()) != gif.ImageCount)
    return std::to_string(gif.ImageCount) + " frames, animgraph " + std::to_string(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const SavedImage& s = gif.SavedImages[i];
    if (s.ImageDesc.Width != frames[i]->Width() || s.ImageDesc.Height != frames[i]->Height())
      return "frame " + std::to_string(i) + " has another size";
    if (std::memcmp(s.RasterBits, frames[i]->Pixels(), frames[i]->PixelCount()) != 0)
      return "frame " + std::to_string(i) + " has other pixels";
  }
  return "";
}

// Compares each frame Wuffs decodes with animgraph's, inside the rectangle
// Wuffs wrote (a frame clipped to the screen there, grown into it here).
struct WuffsCheck {
  const std::vector<const TGIFSubImage*>* frames;
  std::size_t next = 0;
  std::string mismatch;

  static void OnFrame(void* user, const std::uint8_t* canvas, std::uint32_t width, std::uint32_t /*height*/,
                      std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    auto* self = static_cast<WuffsCheck*>(user);
    const std::size_t index = self->next++;
    if (!self->mismatch.empty()) return;
    if (index >= self->frames->size()) {
      self->mismatch = "more frames than animgraph's " + std::to_string(self->frames->size());
      return;
    }
    const TGIFSubImage& frame = *(*self->frames)[index];
    for (std::uint32_t y = y0; y < y1; ++y) {
      if (x0 < frame.Left() || y < frame.Top() || x1 - frame.Left() > frame.Width() ||
          y - frame.Top() >= frame.Height()) {
        self->mismatch = "frame " + std::to_string(index) + " lies elsewhere";
        return;
      }
      const std::uint8_t* ours = frame.Pixels() + std::size_t(y - frame.Top()) * frame.Width() + (x0 - frame.Left());
      if (std::memcmp(canvas + std::size_t(y) * width + x0, ours, x1 - x0) != 0) {
        self->mismatch = "frame " + std::to_string(index) + " row " + std::to_string(y) + " has other pixels";
        return;
      }
    }
  }
};

std::string WuffsMismatch(const std::vector<const TGIFSubImage*>& frames, const Bytes& data) {
  WuffsCheck check;
  check.frames = &frames;
  WuffsDecode(data, &WuffsCheck::OnFrame, &check);
  if (check.mismatch.empty() && check.next != frames.size())
    return std::to_string(check.next) + " frames, animgraph " + std::to_string(frames.size());
  return check.mismatch;
}

void PrintHeader() {
  std::printf("%-26s %6s %8s | %27s %13s | %18s %6s | %9s %9s %4s\n", "", "", "", "decode MPix/s", "ratio",
              "encode MPix/s", "ratio", "bytes", "", "same");
  std::printf("%-26s %6s %8s | %8s %8s %9s %6s %6s | %8s %9s %6s | %9s %9s %4s\n", "file", "frames", "Mpix",
              "animgr", "giflib", "wuffs", "/gifl", "/wuffs", "animgr", "giflib", "/gifl", "animgr", "giflib",
              "size");
}

void BenchFile(const std::string& name, double seconds) {
  TMemoryStream file;
  file.LoadFromFile(name);
  const Bytes& data = file.Bytes();

  std::unique_ptr<TAnimgraph> image = AnimgraphDecode(data);
  SlurpedGif gif = GiflibDecode(data);
  const std::vector<const TGIFSubImage*> frames = ImageFrames(*image);
  const std::string giflibMismatch = GiflibMismatch(frames, *gif);
  const std::string wuffsMismatch = WuffsMismatch(frames, data);
  // The same count for all three: the pixels of the frames as stored.
  const double mpix = static_cast<double>(GiflibPixels(*gif)) / 1e6;

  std::vector<double> decode = Race(seconds, {[&] { AnimgraphDecode(data); }, [&] { GiflibDecode(data); },
                                              [&] { WuffsDecode(data); }});
  std::vector<double> encode = Race(seconds, {[&] { AnimgraphEncode(*image); }, [&] { GiflibEncode(*gif); }});
  const std::size_t ourSize = AnimgraphEncode(*image).size();
  const std::size_t gifSize = GiflibEncode(*gif).size();

  for (double& r : decode) r *= mpix;
  for (double& r : encode) r *= mpix;
  std::printf("%-26s %6d %8.3f | %8.1f %8.1f %9.1f %6.3f %6.3f | %8.1f %9.1f %6.3f | %9zu %9zu %4s\n",
              std::filesystem::path(name).filename().c_str(), gif->ImageCount, mpix, decode[0], decode[1],
              decode[2], decode[0] / decode[1], decode[0] / decode[2], encode[0], encode[1], encode[0] / encode[1],
              ourSize, gifSize, ourSize == gifSize ? "yes" : "no");
  if (!giflibMismatch.empty()) std::printf("  MISMATCH giflib: %s\n", giflibMismatch.c_str());
  if (!wuffsMismatch.empty()) std::printf("  MISMATCH wuffs: %s\n", wuffsMismatch.c_str());
  std::fflush(stdout);
}

// Runs `command` (ImageMagick, gifsicle) to make `file` when it is not there
// yet; answers whether the file exists afterwards.
bool Generated(const std::filesystem::path& file, const std::string& command) {
  namespace fs = std::filesystem;
  if (fs::exists(file)) return true;
  fs::create_directories(file.parent_path());
  std::printf("generating %s\n", file.c_str());
  std::fflush(stdout);
  // Written beside the target and renamed, so a failed run leaves nothing that looks done.
  const fs::path partial = file.string() + ".partial.gif";
  std::string line = command;
  for (std::size_t at; (at = line.find("{out}")) != std::string::npos;) line.replace(at, 5, "'" + partial.string() + "'");
  if (std::system(line.c_str()) != 0 || !fs::exists(partial)) {
    std::fprintf(stderr, "animgraph_bench: generating %s failed; skipping it\n", file.c_str());
    return false;
  }
  fs::rename(partial, file);
  return true;
}

// 60 images of "-clone 0" with `draw(i)` applied, for one convert call.
template <typename Draw>
std::string SixtyFrames(Draw draw) {
  std::string frames;
  for (int i = 0; i < 60; ++i) frames += " \\( -clone 0 " + draw(i) + " \\)";
  return frames;
}

std::vector<std::string> DefaultFiles() {
  namespace fs = std::filesystem;
  const fs::path generated = fs::path(ANIMGRAPH_BINARY_DIR) / "bench-data";
  const fs::path source(ANIMGRAPH_SOURCE_DIR);
  std::vector<std::string> files;
  auto add = [&files](const fs::path& file, const std::string& command) {
    if (Generated(file, command)) files.push_back(file.string());
  };
  // Photographic content: noisy, many colors, long LZW strings rare.
  add(generated / "plasma-1024x768.gif", "convert -seed 1 -size 1024x768 plasma:fractal -colors 256 {out}");
  add(generated / "photo-1920x1080.gif", "convert -seed 1 -size 1920x1080 plasma:fractal -colors 256 {out}");
  // A flat user interface: a banded gradient, panels and buttons, 64 colors, long runs.
  std::string ui = "convert -size 1280x720 gradient:'#203a70-#d8e0ec' -fill '#f4f4f4' -draw 'rectangle 40,80 1240,680'";
  const char* colors[] = {"#3366cc", "#cc3333", "#33aa55", "#eeaa22", "#888888", "#6a3d9a"};
  for (int i = 0; i < 24; ++i) {
    const int x = 80 + (i % 6) * 190, y = 120 + (i / 6) * 130;
    ui += " -fill '" + std::string(colors[(i * 5) % 6]) + "' -draw 'roundrectangle " + std::to_string(x) + "," +
          std::to_string(y) + " " + std::to_string(x + 160) + "," + std::to_string(y + 90) + " 12,12'";
  }
  add(generated / "ui-1280x720-64colors.gif", ui + " +dither -colors 64 {out}");
  // Video: a camera panning over a photographic scene, each frame whole with its own colors.
  add(generated / "video-480x270x60.gif",
      "convert -seed 3 -size 720x420 plasma:fractal" + SixtyFrames([](int i) {
        return "-crop 480x270+" + std::to_string(i * 4) + "+" + std::to_string(i * 2) + " +repage";
      }) + " -delete 0 -set delay 4 -loop 0 -colors 256 {out}");
  // A sprite over a still background, every frame whole, one shared color table.
  const fs::path sprite = generated / "sprite-480x270x60.gif";
  add(sprite, "convert -seed 4 -size 480x270 plasma:fractal -blur 0x3" + SixtyFrames([](int i) {
        const int x = 30 + i * 7, y = 135 + (i % 20 < 10 ? i % 10 : 10 - i % 10) * 8;
        return "-fill '#e02020' -draw 'circle " + std::to_string(x) + "," + std::to_string(y) + " " +
               std::to_string(x + 18) + "," + std::to_string(y) + "'";
      }) + " -delete 0 -set delay 4 -loop 0 +dither +map {out}");
  // The same optimized: small sub-rectangles of what changed.
  if (fs::exists(sprite)) add(generated / "sprite-480x270x60-O3.gif", "gifsicle -O3 '" + sprite.string() + "' -o {out}");
  // Real files: Wuffs's test pictures when the shared corpus is at hand, and corpus animations.
  const fs::path wuffsData = source.parent_path() / "shared" / "corpus" / "wuffs" / "test" / "data";
  for (const char* name : {"harvesters.gif", "gifplayer-muybridge.gif"}) {
    if (fs::exists(wuffsData / name))
      files.push_back((wuffsData / name).string());
    else
      std::fprintf(stderr, "animgraph_bench: %s not found; skipping it\n", (wuffsData / name).c_str());
  }
  files.push_back((source / "tests" / "data" / "conformance" / "wuffs" / "muybridge.gif").string());
  const fs::path corpus = source / "tests" / "data" / "corpus";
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
  std::printf("%.2f s per contender and operation, median of %d interleaved rounds; MPix = pixels of the frames as stored\n",
              seconds, kRounds);
  PrintHeader();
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
