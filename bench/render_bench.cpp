// Composited frames per second: animgraph's decode and draw of every frame
// into a screen-size 24-bit bitmap, next to giflib's DGifSlurp and a plain
// compositing loop and Wuffs decoding BGR straight into one canvas, on the
// same files in the same run, from memory.
//
//   animgraph_render_bench [--seconds S] [--only CONTENDER] [--cpu-time] [FILE...]
//
// --only painter|direct|giflib|wuffs times that one alone, for a profiler.
// --cpu-time counts the process's CPU time instead of the wall clock: on a
// machine loaded by others the time the contender waited for a core does
// not count (the painter's two threads both count).
//
// animgraph is timed twice: "painter" is the path of `animgraph frames`
// (a threaded painter painting straight into the bitmap, PlaybackSpeed -1,
// the GUI thread serving its synchronized calls), "direct" calls DrawFrame
// of each frame on this thread and does disposal itself. Without files it
// generates into the build folder (cached) a 1920x1080 still, 60 full
// frames of 480x270, 60 sprite frames after gifsicle -O3, 518 small
// optimized frames of 60x60, 521 optimized frames of 320x200 and 60 frames
// of 64x64 at varying offsets on a 1920x1080 screen, and adds Wuffs's
// muybridge player file from the shared corpus.
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/giflib_memory.h"
#include "bench/wuffs_gif.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "platform/threads/thread.h"

namespace {

using namespace animgraph;
using namespace animgraph::giflib;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::uint8_t kWhite = 0xFF;  // the background all three paint under the frames

// ---------------------------------------------------------------- giflib

// A screen of BGR pixels, as a 24-bit bitmap holds them.
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * 3; }
};

struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;  // clipped to the screen
};

Area ClippedArea(const GifImageDesc& d, const Screen& s) {
  return Area{std::max(0, d.Left), std::max(0, d.Top), std::min(s.width, d.Left + d.Width),
              std::min(s.height, d.Top + d.Height)};
}

void CopyArea(Screen& to, const Screen& from, const Area& a) {
  if (a.right <= a.left) return;
  for (int y = a.top; y < a.bottom; ++y) {
    const std::size_t offset = (static_cast<std::size_t>(y) * to.width + a.left) * 3;
    std::memcpy(to.pixels.data() + offset, from.pixels.data() + offset, static_cast<std::size_t>(a.right - a.left) * 3);
  }
}

void FillArea(Screen& s, const Area& a, std::uint8_t value) {
  if (a.right <= a.left) return;
  for (int y = a.top; y < a.bottom; ++y)
    std::memset(s.Row(y) + a.left * 3, value, static_cast<std::size_t>(a.right - a.left) * 3);
}

// Decodes with giflib and composites every frame: disposal 0-3, transparency.
// Answers the frames composited; screen holds the last one.
int GiflibComposite(const Bytes& data, Screen& screen, Screen& saved) {
  SlurpedGif gif = GiflibDecode(data);
  screen.width = saved.width = gif->SWidth;
  screen.height = saved.height = gif->SHeight;
  screen.pixels.assign(static_cast<std::size_t>(screen.width) * screen.height * 3, kWhite);
  saved.pixels.resize(screen.pixels.size());
  int disposal = DISPOSAL_UNSPECIFIED;
  Area disposed;
  for (int i = 0; i < gif->ImageCount; ++i) {
    if (disposal == DISPOSE_BACKGROUND) FillArea(screen, disposed, kWhite);
    if (disposal == DISPOSE_PREVIOUS) CopyArea(screen, saved, disposed);
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif.get(), i, &gcb);
    const Area area = ClippedArea(image.ImageDesc, screen);
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) CopyArea(saved, screen, area);
    disposal = gcb.DisposalMode;
    disposed = area;

    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    std::uint8_t lut[256][3] = {};
    for (int c = 0; map != nullptr && c < map->ColorCount && c < 256; ++c) {
      lut[c][0] = map->Colors[c].Blue;
      lut[c][1] = map->Colors[c].Green;
      lut[c][2] = map->Colors[c].Red;
    }
    const int width = image.ImageDesc.Width;
    for (int y = area.top; y < area.bottom; ++y) {
      const GifByteType* src =
          image.RasterBits + static_cast<std::size_t>(y - image.ImageDesc.Top) * width + (area.left - image.ImageDesc.Left);
      std::uint8_t* dst = screen.Row(y) + area.left * 3;
      if (gcb.TransparentColor == NO_TRANSPARENT_COLOR) {
        for (int x = area.left; x < area.right; ++x, dst += 3) std::memcpy(dst, lut[*src++], 3);
      } else {
        for (int x = area.left; x < area.right; ++x, dst += 3, ++src)
          if (*src != gcb.TransparentColor) std::memcpy(dst, lut[*src], 3);
      }
    }
  }
  return gif->ImageCount;
}

// ---------------------------------------------------------------- Wuffs

// The canvas lives as long as the race, as a player's would.
struct WuffsCanvas {
  wuffs_bench_canvas canvas{};
  WuffsCanvas() = default;
  WuffsCanvas(const WuffsCanvas&) = delete;
  WuffsCanvas& operator=(const WuffsCanvas&) = delete;
  ~WuffsCanvas() { wuffs_bench_canvas_free(&canvas); }
};

int WuffsComposite(const Bytes& data, WuffsCanvas& canvas) {
  int frames = 0;
  if (const char* error = wuffs_bench_composite(data.data(), data.size(), &canvas.canvas, kWhite, &frames))
    throw std::runtime_error(std::string("wuffs: ") + error);
  return frames;
}

long Differences(WuffsCanvas& wuffs, Screen& screen) {
  const wuffs_bench_canvas& c = wuffs.canvas;
  if (static_cast<int>(c.width) != screen.width || static_cast<int>(c.height) != screen.height) return -1;
  long count = 0;
  for (std::size_t i = 0; i < screen.pixels.size(); i += 3) count += std::memcmp(c.pixels + i, &screen.pixels[i], 3) != 0;
  return count;
}

// ---------------------------------------------------------------- animgraph

std::unique_ptr<TAnimgraph> AnimgraphDecode(const Bytes& data) {
  auto image = std::make_unique<TAnimgraph>();
  TBytesViewStream stream(data.data(), data.size());
  image->LoadFromStream(stream);
  return image;
}

void FillWhite(TBitmap& bitmap) {
  bitmap.Canvas().Brush = TBrush{clWhite, bsSolid};
  bitmap.Canvas().FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

void PrepareScreen(TBitmap& bitmap, int width, int height) {
  if (bitmap.Width() != width || bitmap.Height() != height || bitmap.PixelFormat() != pf24bit) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
  }
  FillWhite(bitmap);
}

// The work of `animgraph frames` without the PNG files.
int AnimgraphPainterComposite(const Bytes& data, TBitmap& screen) {
  std::unique_ptr<TAnimgraph> image = AnimgraphDecode(data);
  PrepareScreen(screen, image->Width(), image->Height());
  int painted = 0;
  image->OnFramePainted = [&painted](TObject*) { ++painted; };
  image->SetPaintFlags(0x04C7);  // threaded, transparency, play, paint direct, wipe on repeat, dither if paletted
  image->PlaybackSpeed = -1;
  image->Draw(screen.Canvas(), TRect{0, 0, image->Width(), image->Height()});
  while (image->PainterCount() > 0) CheckSynchronize(100);
  return painted > 0 ? painted : 1;  // a still is drawn without a painter
}

// Every frame drawn here, disposal done on the canvas.
int AnimgraphDirectComposite(const Bytes& data, TBitmap& screen, TBitmap& saved) {
  std::unique_ptr<TAnimgraph> image = AnimgraphDecode(data);
  const TRect whole{0, 0, image->Width(), image->Height()};
  PrepareScreen(screen, whole.Right, whole.Bottom);
  TCanvas& canvas = screen.Canvas();
  std::uint8_t disposal = dsUnspecified;
  TRect disposed;
  int drawn = 0;
  for (int i = 0; i < image->Frames().ItemCount(); ++i) {
    TGIFSubImage* frame = image->Frames().FrameAt(i);
    if (frame->IsEmpty()) break;
    if (disposal == dsRestoreBackground) canvas.FillRect(disposed);
    if (disposal == dsRestorePrevious) canvas.CopyRect(disposed, saved.Canvas(), disposed);
    const TGIFGraphicControlExtension* control = frame->ControlExt();
    disposal = control != nullptr ? control->FrameDisposal() : dsUnspecified;
    disposed = frame->PlaceInRect(whole);
    if (disposal == dsRestorePrevious) {
      if (saved.Width() != whole.Right || saved.Height() != whole.Bottom) {
        saved.SetPixelFormat(pf24bit);
        saved.SetSize(whole.Right, whole.Bottom);
      }
      saved.Canvas().CopyRect(disposed, canvas, disposed);
    }
    frame->DrawFrame(canvas, whole, true, false);  // builds the frame's bitmap only where it needs one
    ++drawn;
  }
  return drawn;
}

// Pixels where the bitmap and the giflib screen differ; -1 when their sizes do.
long Differences(TBitmap& bitmap, Screen& screen) {
  if (bitmap.Width() != screen.width || bitmap.Height() != screen.height) return -1;
  long count = 0;
  for (int y = 0; y < screen.height; ++y) {
    const std::uint8_t* a = bitmap.ScanLine(y);
    const std::uint8_t* b = screen.Row(y);
    for (int x = 0; x < screen.width * 3; x += 3) count += std::memcmp(a + x, b + x, 3) != 0;
  }
  return count;
}

// ---------------------------------------------------------------- timing

// Composited frames per second of each contender: the median of several
// rounds, the contenders taking turns so a slow moment of the machine does
// not fall on one side only.
constexpr int kRounds = 5;

bool gCpuTime = false;  // --cpu-time

// Seconds on the chosen clock.
double Now() {
  if (gCpuTime) {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::vector<double> Race(double seconds, const std::vector<std::function<int()>>& contenders) {
  const double slice = seconds / kRounds;
  std::vector<std::vector<double>> rates(contenders.size());
  for (const auto& run : contenders) run();  // warm-up
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      const double start = Now();
      long frames = 0;
      double elapsed = 0;
      do {
        frames += contenders[c]();
        elapsed = Now() - start;
      } while (elapsed < slice);
      rates[c].push_back(static_cast<double>(frames) / elapsed);
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& r : rates) {
    std::sort(r.begin(), r.end());
    medians.push_back(r[r.size() / 2]);
  }
  return medians;
}

struct Row {
  std::string name;
  int frames = 0;
  double painter = 0, direct = 0, giflib = 0, wuffs = 0;
};

std::string gOnly;  // --only: the one contender timed

Row BenchFile(const std::string& name, double seconds) {
  TMemoryStream file;
  file.LoadFromFile(name);
  const Bytes& data = file.Bytes();
  TBitmap screen, saved, directScreen;
  Screen gifScreen, gifSaved;
  WuffsCanvas wuffsCanvas;

  const int painterFrames = AnimgraphPainterComposite(data, screen);
  const int directFrames = AnimgraphDirectComposite(data, directScreen, saved);
  const int giflibFrames = GiflibComposite(data, gifScreen, gifSaved);
  const int wuffsFrames = WuffsComposite(data, wuffsCanvas);
  const long painterDiff = Differences(screen, gifScreen), directDiff = Differences(directScreen, gifScreen);
  const long wuffsDiff = Differences(wuffsCanvas, gifScreen);
  std::printf("%s\n  %zu bytes, %dx%d, frames composited: painter %d, direct %d, giflib %d, wuffs %d\n",
              name.c_str(), data.size(), gifScreen.width, gifScreen.height, painterFrames, directFrames, giflibFrames,
              wuffsFrames);
  std::printf("  last frame vs giflib: painter %ld, direct %ld, wuffs %ld pixels differ\n", painterDiff, directDiff,
              wuffsDiff);
  std::fflush(stdout);

  const std::vector<std::function<int()>> all = {
      [&] { return AnimgraphPainterComposite(data, screen); },
      [&] { return AnimgraphDirectComposite(data, directScreen, saved); },
      [&] { return GiflibComposite(data, gifScreen, gifSaved); },
      [&] { return WuffsComposite(data, wuffsCanvas); },
  };
  static const char* const kNames[] = {"painter", "direct", "giflib", "wuffs"};
  std::vector<double> rates(all.size(), 1.0);
  if (gOnly.empty()) {
    rates = Race(seconds, all);
  } else {
    for (std::size_t c = 0; c < all.size(); ++c)
      if (gOnly == kNames[c]) rates[c] = Race(seconds, {all[c]})[0];
  }
  return Row{fs::path(name).filename().string(), giflibFrames, rates[0], rates[1], rates[2], rates[3]};
}

// ---------------------------------------------------------------- generated files

bool Run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "animgraph_render_bench: failed: %s\n", command.c_str());
  return false;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `command` to make `file` unless it is there; `{out}` in the command
// names a file beside it, renamed when the command succeeds, so a failed run
// leaves nothing that looks done.
bool Generated(const fs::path& file, const std::string& command) {
  if (fs::exists(file)) return true;
  std::printf("generating %s\n", file.c_str());
  std::fflush(stdout);
  const fs::path partial = file.string() + ".partial.gif";
  std::string line = command;
  for (std::size_t at; (at = line.find("{out}")) != std::string::npos;) line.replace(at, 5, Quoted(partial));
  if (!Run(line) || !fs::exists(partial)) return false;
  fs::rename(partial, file);
  return true;
}

// `count` images of "-clone 0" with `draw(i)` applied, for one convert call.
template <typename Draw>
std::string Clones(int count, Draw draw) {
  std::string frames;
  for (int i = 0; i < count; ++i) frames += " \\( -clone 0 " + draw(i) + " \\)";
  return frames;
}

std::vector<std::string> DefaultFiles() {
  const fs::path dir = fs::path(ANIMGRAPH_BINARY_DIR) / "bench-data" / "render";
  fs::create_directories(dir);
  std::vector<std::string> files;
  auto add = [&files](const fs::path& file, const std::string& command) {
    if (Generated(file, command)) files.push_back(file.string());
  };
  const fs::path base = dir / "plasma-1920x1080.gif";
  // One photographic picture of 256 colors: the still, and the tiles below.
  if (!Generated(base, "convert -seed 3 -size 1920x1080 plasma:fractal -colors 256 {out}")) return files;
  files.push_back(base.string());
  // Video: a camera panning over a photographic scene, every frame whole.
  add(dir / "video-480x270x60.gif", "convert -seed 3 -size 720x420 plasma:fractal" + Clones(60, [](int i) {
        return "-crop 480x270+" + std::to_string(i * 4) + "+" + std::to_string(i * 2) + " +repage";
      }) + " -delete 0 -set delay 4 -loop 0 -colors 256 {out}");
  // A sprite over a still background, optimized into small sub-rectangles.
  const fs::path sprite = dir / "sprite-480x270x60.gif";
  if (Generated(sprite, "convert -seed 4 -size 480x270 plasma:fractal -blur 0x3" + Clones(60, [](int i) {
                  const int x = 30 + i * 7, y = 135 + (i % 20 < 10 ? i % 10 : 10 - i % 10) * 8;
                  return "-fill '#e02020' -draw 'circle " + std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(x + 18) + "," + std::to_string(y) + "'";
                }) + " -delete 0 -set delay 4 -loop 0 +dither +map {out}"))
    add(dir / "sprite-480x270x60-O3.gif", "gifsicle -O3 " + Quoted(sprite) + " -o {out}");
  // Real animations of the optimized kind: a small spinning glyph of many
  // frames, and a cartoon-like scene where a few things move.
  const fs::path glyph = dir / "glyph-60x60x518.gif";
  if (Generated(glyph.string() + ".whole.gif", "convert -size 60x60 xc:'#f0f0f0' -fill '#2050c0' -stroke '#102040'" +
                                       Clones(518, [](int i) {
                                         return "-draw 'rotate " + std::to_string(i * 7 % 360) +
                                                " translate 30,30 rectangle -6,-22 6,22' -draw 'circle 30,30 " +
                                                std::to_string(32 + i % 6) + ",30'";
                                       }) + " -delete 0 -set delay 3 -loop 0 +dither -colors 32 {out}"))
    add(glyph, "gifsicle -O3 " + Quoted(glyph.string() + ".whole.gif") + " -o {out}");
  const fs::path scene = dir / "scene-320x200x521.gif";
  if (Generated(scene.string() + ".whole.gif",
                "convert -seed 5 -size 320x200 plasma:fractal -blur 0x8 +dither -colors 48" + Clones(521, [](int i) {
                  const int x = 20 + i * 3 % 280, y = 40 + i % 40 * 3, cx = 300 - i * 2 % 260;
                  return "-fill '#ffe020' -draw 'circle " + std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(x + 10) + "," + std::to_string(y) + "' -fill '#20a040' -draw 'rectangle " +
                         std::to_string(cx) + ",150 " + std::to_string(cx + 24) + ",170'";
                }) + " -delete 0 -set delay 4 -loop 0 +dither +map {out}"))
    add(scene, "gifsicle -O3 " + Quoted(scene.string() + ".whole.gif") + " -o {out}");
  const fs::path muybridge =
      fs::path(ANIMGRAPH_SOURCE_DIR).parent_path() / "shared" / "corpus" / "wuffs" / "test" / "data" / "gifplayer-muybridge.gif";
  if (fs::exists(muybridge))
    files.push_back(muybridge.string());
  else
    std::fprintf(stderr, "animgraph_render_bench: %s not found; skipping it\n", muybridge.c_str());
  // 60 tiles of the picture at offsets across the screen, each with its own
  // table; disposal keep, background and previous in turn, every fourth
  // transparent.
  const fs::path sprites = dir / "sprites-64x64x60-on-1920x1080.gif";
  if (!fs::exists(sprites)) {
    std::printf("generating %s\n", sprites.c_str());
    const fs::path tiles = dir / "tiles";
    fs::create_directories(tiles);
    if (Run("convert " + Quoted(base) + " -crop 64x64 +repage -delete 60--1 +dither " +
            Quoted(tiles / "tile-%02d.gif"))) {
      static const char* const kDisposal[] = {"asis", "background", "previous"};
      std::string command = "gifsicle -w --logical-screen 1920x1080 --delay 4 --loopcount=forever";
      for (int i = 0; i < 60; ++i) {
        char tile[32];
        std::snprintf(tile, sizeof tile, "tile-%02d.gif", i);
        command += " --position " + std::to_string((i * 157) % (1920 - 64)) + "," +
                   std::to_string((i * 89) % (1080 - 64)) + " --disposal " + kDisposal[i % 3] +
                   (i % 4 == 3 ? " --transparent 0 " : " --no-transparent ") + Quoted(tiles / tile);
      }
      Run(command + " -o " + Quoted(sprites));
    }
    fs::remove_all(tiles);
  }
  if (fs::exists(sprites)) files.push_back(sprites.string());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3.0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      gOnly = argv[++i];
    } else if (arg == "--cpu-time") {
      gCpuTime = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "usage: animgraph_render_bench [--seconds S] [--only painter|direct|giflib|wuffs] [--cpu-time] [FILE...]\n");
      return arg == "-h" || arg == "--help" ? 0 : 2;
    } else {
      files.push_back(arg);
    }
  }
  if (!(seconds > 0)) {
    std::fprintf(stderr, "animgraph_render_bench: --seconds must be positive\n");
    return 2;
  }
  if (files.empty()) files = DefaultFiles();
  std::printf("%.2f s per contender and file, median of %d interleaved rounds; fps = composited frames per second "
              "of %s, decoding included\n",
              seconds, kRounds, gCpuTime ? "CPU time" : "wall time");
  std::vector<Row> rows;
  int status = 0;
  for (const std::string& name : files) {
    try {
      rows.push_back(BenchFile(name, seconds));
    } catch (const animgraph::Exception& e) {
      std::fprintf(stderr, "animgraph_render_bench: %s: %s\n", name.c_str(), e.Message().c_str());
      status = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "animgraph_render_bench: %s: %s\n", name.c_str(), e.what());
      status = 1;
    }
  }
  std::printf("\n%-36s %6s %11s %11s %11s %11s %9s %9s %9s %9s\n", "file", "frames", "painter", "direct", "giflib",
              "wuffs", "pnt/gifl", "dir/gifl", "pnt/wuffs", "dir/wuffs");
  for (const Row& r : rows)
    std::printf("%-36s %6d %11.1f %11.1f %11.1f %11.1f %9.2f %9.2f %9.2f %9.2f\n", r.name.c_str(), r.frames, r.painter,
                r.direct, r.giflib, r.wuffs, r.painter / r.giflib, r.direct / r.giflib, r.painter / r.wuffs,
                r.direct / r.wuffs);
  return status;
}
