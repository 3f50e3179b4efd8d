// Conformance against public GIF corpora (tests/data/conformance/, origins in
// tests/data/README.md). Those suites follow browser conventions where this
// library has rules of its own; each case that differs names the rule.
// Nothing renders yet, so pixels are compared as indices, or as colors only
// where painting indices in order through their tables is the whole story.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutsideScreen = "Image exceeds Logical Screen size";
constexpr const char* kUnderrun = "Decoder bit buffer under-run";

std::string Fixture(const std::string& name) { return DataPath("conformance/" + name); }

// Only a GIFException counts as a clean failure; anything else escapes and fails the test.
std::string LoadBytes(WatchedImage& watched, const Bytes& bytes) {
  TMemoryStream stream(bytes);
  try {
    watched.Image.LoadFromStream(stream);
  } catch (const GIFException& e) {
    return e.Message();
  }
  return "";
}

std::string LoadFixture(WatchedImage& watched, const std::string& name) {
  return LoadBytes(watched, ReadFileBytes(Fixture(name)));
}

// The frames that carry an image (extensions after the last image make a frame without one).
std::vector<TGIFSubImage*> Images(TAnimgraph& image) {
  std::vector<TGIFSubImage*> images;
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    if (!image.Frames().FrameAt(i)->IsEmpty()) images.push_back(image.Frames().FrameAt(i));
  }
  return images;
}

Bytes PixelsOf(const TGIFSubImage& frame) { return Bytes(frame.Pixels(), frame.Pixels() + frame.PixelCount()); }

// Every non-empty line of a text file.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos) lines.push_back(line.substr(start));
  }
  return lines;
}

TGIFAppExtNSLoop* FirstLoop(TAnimgraph& image) {
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    TGIFExtensionList& list = image.Frames().FrameAt(i)->Extensions();
    for (int e = 0; e < list.ItemCount(); ++e) {
      if (auto loop = dynamic_cast<TGIFAppExtNSLoop*>(list.ExtensionAt(e))) return loop;
    }
  }
  return nullptr;
}

// An index outside its table reads entry 0, as the renderer will.
TGIFColor ColorOf(TGIFSubImage& frame, std::uint8_t index) {
  TGIFColorMap& colors = frame.EffectiveColors();
  return colors.Entry(index < colors.Count() ? index : 0);
}

// A reference picture's area with, per pixel, the color painted there, or
// nothing where no image painted: there our canvas shows the background color
// and the suites' canvas is transparent.
class Canvas {
 public:
  Canvas(int width, int height) : FWidth(width), FHeight(height), FPixels(std::size_t(width) * height) {}

  // Paints a frame clipped to the area; its transparent index leaves the canvas as it is.
  void Paint(TGIFSubImage& frame) {
    bool transparent = frame.HasTransparency() && frame.ControlExt() != nullptr;
    for (int y = 0; y < frame.Height(); ++y) {
      for (int x = 0; x < frame.Width(); ++x) {
        int sx = frame.Left() + x, sy = frame.Top() + y;
        if (sx >= FWidth || sy >= FHeight) continue;
        std::uint8_t index = frame.Pixels()[std::size_t(y) * frame.Width() + x];
        if (transparent && index == frame.ControlExt()->TransparentIndex()) continue;
        FPixels[std::size_t(sy) * FWidth + sx] = ColorOf(frame, index);
      }
    }
  }

  // Compares with 4-byte pixels; `order` gives the byte offsets of R, G, B, A.
  // Answers "" or the first difference.
  std::string Compare(const Bytes& reference, const int (&order)[4]) const {
    if (reference.size() != FPixels.size() * 4) return "reference holds " + std::to_string(reference.size()) + " bytes";
    for (std::size_t i = 0; i < FPixels.size(); ++i) {
      const std::uint8_t* p = &reference[i * 4];
      bool ok = FPixels[i] ? p[order[3]] == 255 && p[order[0]] == FPixels[i]->Red && p[order[1]] == FPixels[i]->Green &&
                                 p[order[2]] == FPixels[i]->Blue
                           : p[order[3]] == 0;
      if (!ok) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%zu, %zu): reference %d,%d,%d,%d, painted %s", i % FWidth, i / FWidth,
                      p[order[0]], p[order[1]], p[order[2]], p[order[3]], FPixels[i] ? "a color" : "nothing");
        return text;
      }
    }
    return "";
  }

 private:
  int FWidth, FHeight;
  std::vector<std::optional<TGIFColor>> FPixels;
};

constexpr int kRGBA[4] = {0, 1, 2, 3};
constexpr int kBGRA[4] = {2, 1, 0, 3};

// ---- wuffs ----

TEST(CorpusWuffs, BricksDecodeToTheirIndexDumpsAndPalettes) {
  for (std::string stem : {"bricks-dither", "bricks-gray", "bricks-nodither"}) {
    SCOPED_TRACE(stem);
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "wuffs/" + stem + ".gif"), "");
    EXPECT_TRUE(w.Warnings.empty());
    std::vector<TGIFSubImage*> images = Images(w.Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(PixelsOf(*images[0]), ReadFileBytes(Fixture("wuffs/" + stem + ".indexes")));
    if (stem == "bricks-gray") continue;  // no palette dump
    Bytes palette = ReadFileBytes(Fixture("wuffs/" + stem + ".palette"));
    const TGIFGlobalColorMap& colors = w.Image.GlobalColors();
    ASSERT_EQ(colors.Count() * 4u, palette.size());
    for (int i = 0; i < colors.Count(); ++i) {
      const std::uint8_t* bgra = &palette[std::size_t(i) * 4];
      EXPECT_EQ(colors.Entry(i), (TGIFColor{bgra[2], bgra[1], bgra[0]})) << "entry " << i;
    }
  }
}

TEST(CorpusWuffs, MuybridgeFramesDecodeToTheirIndexDumps) {
  WatchedImage w;
  ASSERT_EQ(LoadFixture(w, "wuffs/muybridge.gif"), "");
  EXPECT_TRUE(w.Warnings.empty());
  std::vector<TGIFSubImage*> images = Images(w.Image);
  ASSERT_EQ(images.size(), 15u);
  for (std::size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE(k);
    // Every frame covers the whole 30 x 20 screen, so a dump is exactly one frame.
    EXPECT_EQ(images[k]->FrameBounds(), (TRect{0, 0, 30, 20}));
    char name[64];
    std::snprintf(name, sizeof name, "wuffs/muybridge-frame-%03zu.indexes", k);
    EXPECT_EQ(PixelsOf(*images[k]), ReadFileBytes(Fixture(name)));
  }
}

TEST(CorpusWuffs, InterlacedHippopotamusEqualsTheRegularOne) {
  WatchedImage interlaced, regular;
  ASSERT_EQ(LoadFixture(interlaced, "wuffs/hippopotamus.interlaced.gif"), "");
  ASSERT_EQ(LoadFixture(regular, "wuffs/hippopotamus.regular.gif"), "");
  ASSERT_EQ(Images(interlaced.Image).size(), 1u);
  ASSERT_EQ(Images(regular.Image).size(), 1u);
  EXPECT_TRUE(Images(interlaced.Image)[0]->IsInterlaced());
  EXPECT_FALSE(Images(regular.Image)[0]->IsInterlaced());
  EXPECT_EQ(PixelsOf(*Images(interlaced.Image)[0]), PixelsOf(*Images(regular.Image)[0]));
}

TEST(CorpusWuffs, TruncatedInterlacedFrameKeepsTheRowsThatArrived) {
  WatchedImage truncated, regular;
  ASSERT_EQ(LoadFixture(truncated, "wuffs/hippopotamus.interlaced.truncated.gif"), "");
  ASSERT_EQ(LoadFixture(regular, "wuffs/hippopotamus.regular.gif"), "");
  EXPECT_EQ(truncated.Messages(), std::vector<std::string>{"Premature end of data"});
  ASSERT_EQ(Images(truncated.Image).size(), 1u);
  TGIFSubImage& cut = *Images(truncated.Image)[0];
  TGIFSubImage& whole = *Images(regular.Image)[0];
  // In interlaced row order: a run of correct pixels, then the fill value 0 to the end.
  std::vector<int> rows;
  for (int start : {0, 4, 2, 1}) {
    for (int y = start; y < cut.Height(); y += start == 0 ? 8 : start * 2) rows.push_back(y);
  }
  std::size_t decoded = 0, n = 0;
  bool ended = false;
  for (int y : rows) {
    for (int x = 0; x < cut.Width(); ++x, ++n) {
      std::uint8_t got = cut.PixelAt(x, y);
      if (!ended && got != whole.PixelAt(x, y)) ended = true;
      if (ended) {
        ASSERT_EQ(got, 0) << "row " << y << " x " << x;
      } else {
        decoded = n + 1;
      }
    }
  }
  EXPECT_GE(decoded, 4u * cut.Width());  // at least the first pass
  EXPECT_LT(decoded, cut.PixelCount());
}

TEST(CorpusWuffs, AnimatedRedBlueFramesPaintToTheirDumps) {
  // Every frame keeps the canvas (disposal 1) and the first is opaque and
  // full-screen, so painting frames in order is the whole composition.
  WatchedImage w;
  ASSERT_EQ(LoadFixture(w, "wuffs/animated-red-blue.gif"), "");
  std::vector<TGIFSubImage*> images = Images(w.Image);
  ASSERT_EQ(images.size(), 4u);
  ASSERT_NE(FirstLoop(w.Image), nullptr);
  EXPECT_EQ(FirstLoop(w.Image)->FLoopCount, 2);
  Canvas canvas(64, 48);
  for (std::size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(images[k]->ControlExt(), nullptr);
    EXPECT_EQ(images[k]->ControlExt()->FrameDelay(), 10 * (k + 1));
    canvas.Paint(*images[k]);
    Bytes nie = ReadFileBytes(Fixture("wuffs/animated-red-blue.00000" + std::to_string(k) + ".nie"));
    ASSERT_GT(nie.size(), 16u);
    EXPECT_EQ(canvas.Compare(Bytes(nie.begin() + 16, nie.end()), kBGRA), "");
  }
}

struct ArtificialFrame {
  TRect Bounds;
  Bytes Pixels;  // empty: not compared
};

struct ArtificialCase {
  const char* File;
  int ScreenWidth, ScreenHeight;
  std::vector<std::string> Warnings;
  std::vector<ArtificialFrame> Frames;
};

TEST(CorpusWuffs, ArtificialCornerCases) {
  const std::vector<ArtificialCase> cases = {
      {"background-color", 4, 1, {}, {{{0, 0, 2, 1}, {0, 1}}, {{2, 0, 3, 1}, {2}}}},
      {"empty-palette", 1, 1, {}, {{{0, 0, 1, 1}, {0}}, {{0, 0, 1, 1}, {0}}}},
      // Frames outside the 2 x 2 screen: loading grows the screen to hold all
      // of them (the recipe's "expand so that no frames are clipped" policy).
      {"frame-out-of-bounds",
       6,
       5,
       {},
       {{{1, 0, 4, 1}, {1, 2, 3}},
        {{0, 1, 2, 3}, {8, 9, 10, 11}},
        {{0, 4, 1, 5}, {14}},
        {{2, 0, 6, 3}, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}}},
      {"metadata-empty", 2, 2, {}, {{{1, 0, 2, 1}, {1}}}},
      {"metadata-full", 2, 2, {}, {{{1, 0, 2, 1}, {1}}}},
      {"multiple-graphic-controls", 1, 1, {}, {{{0, 0, 1, 1}, {0}}}},
      {"multiple-loop-counts", 2, 2, {}, std::vector<ArtificialFrame>(4, {{0, 0, 1, 1}, {0}})},
      {"no-frames", 1, 1, {}, {}},
      // No data byte at all: the first pixel's value is whatever the bit buffer held.
      {"pixel-data-none", 2, 2, {kUnderrun, kUnderrun}, {{{0, 0, 2, 2}, {}}}},
      // The end code comes after one pixel; the others keep the fill value 0.
      {"pixel-data-not-enough", 2, 2, {}, {{{0, 0, 2, 2}, {0, 0, 0, 0}}}},
      // Surplus codes after the last pixel are skipped up to the terminator, so
      // the trailer is found.
      {"pixel-data-too-much-bad-lzw", 2, 2, {}, {{{0, 0, 2, 2}, {0, 0, 0, 0}}}},
      {"pixel-data-too-much-good-lzw", 2, 2, {}, {{{0, 0, 2, 2}, {0, 0, 0, 0}}}},
      {"small-frame-interlaced", 5, 5, {}, {{{3, 2, 4, 3}, {0}}}},
      {"transparent-index",
       4,
       2,
       {},
       {{{0, 0, 4, 2}, {8, 9, 10, 11, 12, 13, 14, 15}}, {{1, 1, 4, 2}, {0x1F, 0x1A, 0x15}}}},
      // A 0 x 0 frame takes the screen's size, with a warning; its one pixel
      // of data lands at the top left.
      {"zero-width-frame", 2, 2, {kOutsideScreen}, {{{0, 0, 2, 2}, {0, 0, 0, 0}}}},
  };
  for (const ArtificialCase& c : cases) {
    SCOPED_TRACE(c.File);
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, std::string("wuffs/artificial-gif/") + c.File + ".gif"), "");
    EXPECT_EQ(w.Messages(), c.Warnings);
    EXPECT_EQ(w.Image.GetWidth(), c.ScreenWidth);
    EXPECT_EQ(w.Image.GetHeight(), c.ScreenHeight);
    std::vector<TGIFSubImage*> images = Images(w.Image);
    ASSERT_EQ(images.size(), c.Frames.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
      EXPECT_EQ(images[k]->FrameBounds(), c.Frames[k].Bounds) << "frame " << k;
      if (!c.Frames[k].Pixels.empty()) {
        EXPECT_EQ(PixelsOf(*images[k]), c.Frames[k].Pixels) << "frame " << k;
      }
    }
  }
}

TEST(CorpusWuffs, ArtificialMetadataBlocks) {
  // Control blocks, tables and loop counts, also where the recipes leave the policy open.
  {
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "wuffs/artificial-gif/background-color.gif"), "");
    EXPECT_EQ(w.Image.Header().Screen().BackgroundIndex, 3);
    EXPECT_EQ(FirstLoop(w.Image)->FLoopCount, 1);
    std::vector<TGIFSubImage*> images = Images(w.Image);
    for (std::size_t k = 0; k < images.size(); ++k) {
      ASSERT_NE(images[k]->ControlExt(), nullptr);
      EXPECT_EQ(images[k]->ControlExt()->FrameDisposal(), dsRestoreBackground);
      EXPECT_EQ(images[k]->ControlExt()->FrameDelay(), 10 * (k + 1));
    }
  }
  {
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "wuffs/artificial-gif/transparent-index.gif"), "");
    std::vector<TGIFSubImage*> images = Images(w.Image);
    EXPECT_FALSE(images.at(0)->HasTransparency());
    EXPECT_TRUE(images.at(1)->HasTransparency());
    EXPECT_EQ(images[1]->ControlExt()->TransparentIndex(), 0x1A);
  }
  {
    // No global table, and only the first frame has a local one: the second
    // frame has no colors at all (wuffs gives it an opaque black palette).
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "wuffs/artificial-gif/empty-palette.gif"), "");
    std::vector<TGIFSubImage*> images = Images(w.Image);
    EXPECT_EQ(images.at(0)->EffectiveColors().Count(), 4);
    EXPECT_EQ(images.at(1)->EffectiveColors().Count(), 0);
  }
  {
    // Two controls in front of one frame: the frame's own is the first one
    // (200 ms); browsers and wuffs take the last (300 ms).
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "wuffs/artificial-gif/multiple-graphic-controls.gif"), "");
    TGIFSubImage& frame = *Images(w.Image).at(0);
    ASSERT_EQ(frame.Extensions().ItemCount(), 2);
    ASSERT_NE(frame.ControlExt(), nullptr);
    EXPECT_EQ(frame.ControlExt(), frame.Extensions().ExtensionAt(0));
    EXPECT_EQ(frame.ControlExt()->FrameDelay(), 20);
    EXPECT_EQ(static_cast<TGIFGraphicControlExtension*>(frame.Extensions().ExtensionAt(1))->FrameDelay(), 30);
  }
  {
    // Loop counts 50, 30, 40 in front of frames 3, 4 and after the last
    // image: all are kept, the last in a frame without image; the first is the
    // one that counts (wuffs reports the most recent).
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "wuffs/artificial-gif/multiple-loop-counts.gif"), "");
    ASSERT_EQ(w.Image.Frames().ItemCount(), 5);
    EXPECT_TRUE(w.Image.Frames().FrameAt(4)->IsEmpty());
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i) {
      TGIFExtensionList& list = w.Image.Frames().FrameAt(i)->Extensions();
      for (int e = 0; e < list.ItemCount(); ++e) {
        if (auto loop = dynamic_cast<TGIFAppExtNSLoop*>(list.ExtensionAt(e))) counts.push_back(loop->FLoopCount);
      }
    }
    EXPECT_EQ(counts, (std::vector<int>{50, 30, 40}));
    EXPECT_EQ(FirstLoop(w.Image)->FLoopCount, 50);
  }
  for (bool full : {false, true}) {
    // ICC and XMP application blocks are kept raw, in order, before the loop block.
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, full ? "wuffs/artificial-gif/metadata-full.gif" : "wuffs/artificial-gif/metadata-empty.gif"),
              "");
    TGIFExtensionList& list = Images(w.Image).at(0)->Extensions();
    ASSERT_EQ(list.ItemCount(), 3);
    const char* idents[2] = {"ICCRGBG1012", "XMP DataXMP"};
    const std::vector<Bytes> blocks[2] = {{{0x16, 0x26, 0x36, 0x46, 0x56}, {0x76, 0x86, 0x96}},
                                          {{0x17, 0x27, 0x37, 0x47, 0x57}, {0x77, 0x87, 0x97}}};
    for (int e = 0; e < 2; ++e) {
      auto app = dynamic_cast<TGIFUnknownAppExtension*>(list.ExtensionAt(e));
      ASSERT_NE(app, nullptr);
      EXPECT_EQ(app->AppIdent(), MakeAppIdent(idents[e]));
      std::vector<Bytes> got;
      for (const auto& block : app->DataBlocks()) got.push_back(block->FBytes);
      EXPECT_EQ(got, full ? blocks[e] : std::vector<Bytes>{});
    }
    ASSERT_NE(dynamic_cast<TGIFAppExtNSLoop*>(list.ExtensionAt(2)), nullptr);
    EXPECT_EQ(static_cast<TGIFAppExtNSLoop*>(list.ExtensionAt(2))->FLoopCount, 2000);
  }
}

// ---- giflib ----

struct DumpImage {
  TRect Bounds;
  bool Interlaced = false;
  bool LocalMap = false;
  bool HasControl = false;
  int Disposal = 0, Delay = 0, TransparentIndex = -1;
  bool Transparent = false;
};

struct Dump {
  int Width = -1, Height = -1, Background = -1;
  bool GlobalMap = false;
  std::vector<DumpImage> Images;
};

// Reads the values of giftext's dump; the layout around them does not matter.
Dump ReadDump(const std::string& path) {
  Dump dump;
  std::optional<DumpImage> control;
  DumpImage* image = nullptr;
  for (const std::string& line : Lines(path)) {
    int a, b, c, d;
    char word[8];
    if (std::sscanf(line.c_str(), "Screen Size - Width = %d, Height = %d.", &a, &b) == 2) {
      dump.Width = a;
      dump.Height = b;
    } else if (std::sscanf(line.c_str(), "ColorResolution = %d, BitsPerPixel = %d, BackGround = %d", &a, &b, &c) == 3) {
      dump.Background = c;
    } else if (line == "Has Global Color Map.") {
      dump.GlobalMap = true;
    } else if (line.rfind("GIF89 graphics control", 0) == 0) {
      control = DumpImage{};
      control->HasControl = true;
    } else if (control && std::sscanf(line.c_str(), "Disposal Mode: %d", &a) == 1) {
      control->Disposal = a;
    } else if (control && std::sscanf(line.c_str(), "Transparency on: %7s", word) == 1) {
      control->Transparent = std::string(word) == "yes";
    } else if (control && std::sscanf(line.c_str(), "DelayTime: %d", &a) == 1) {
      control->Delay = a;
    } else if (control && std::sscanf(line.c_str(), "Transparent Index: %d", &a) == 1) {
      control->TransparentIndex = a;
    } else if (std::sscanf(line.c_str(), "Image #%d:", &a) == 1) {
      dump.Images.push_back(control.value_or(DumpImage{}));
      control.reset();
      image = &dump.Images.back();
    } else if (image && std::sscanf(line.c_str(), "Image Size - Left = %d, Top = %d, Width = %d, Height = %d.", &a, &b,
                                    &c, &d) == 4) {
      image->Bounds = TRect{a, b, a + c, b + d};
    } else if (image && line.rfind("Image is ", 0) == 0) {
      image->Interlaced = line.rfind("Image is Interlaced", 0) == 0;
    } else if (image && line == "Image Has Color Map.") {
      image->LocalMap = true;
    }
  }
  return dump;
}

const char* const kGiflibStems[] = {"fire",     "gifgrid",  "porsche", "solid2", "treescap", "treescap-interlaced",
                                    "welcome2", "x-trans"};

TEST(CorpusGiflib, NaiveRenderingMatchesTheRgbDumps) {
  // giflib's gif2rgb paints every image's indices in order over a screen of
  // background indices, without transparency or disposal, and maps the screen
  // through the last image's table.
  for (const char* stem : kGiflibStems) {
    SCOPED_TRACE(stem);
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, std::string("giflib/") + stem + ".gif"), "");
    std::vector<TGIFSubImage*> images = Images(w.Image);
    ASSERT_FALSE(images.empty());
    int width = w.Image.GetWidth(), height = w.Image.GetHeight();
    Bytes screen(std::size_t(width) * height, w.Image.Header().Screen().BackgroundIndex);
    for (TGIFSubImage* frame : images) {
      for (int y = 0; y < frame->Height() && frame->Top() + y < height; ++y) {
        for (int x = 0; x < frame->Width() && frame->Left() + x < width; ++x) {
          screen[std::size_t(frame->Top() + y) * width + frame->Left() + x] = frame->PixelAt(x, y);
        }
      }
    }
    TGIFSubImage& last = *images.back();
    Bytes rgb;
    for (std::uint8_t index : screen) {
      TGIFColor color = ColorOf(last, index);
      rgb.insert(rgb.end(), {color.Red, color.Green, color.Blue});
    }
    Bytes expected = ReadFileBytes(Fixture(std::string("giflib/") + stem + ".rgb"));
    ASSERT_EQ(rgb.size(), expected.size());
    EXPECT_TRUE(rgb == expected);
  }
}

TEST(CorpusGiflib, StructureMatchesTheTextDumps) {
  for (const char* stem : kGiflibStems) {
    SCOPED_TRACE(stem);
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, std::string("giflib/") + stem + ".gif"), "");
    EXPECT_TRUE(w.Warnings.empty());
    Dump dump = ReadDump(Fixture(std::string("giflib/") + stem + ".dmp"));
    EXPECT_EQ(w.Image.GetWidth(), dump.Width);
    EXPECT_EQ(w.Image.GetHeight(), dump.Height);
    EXPECT_EQ(w.Image.Header().Screen().BackgroundIndex, dump.Background);

    // The .map file lists the global table, one "index R G B" per line.
    std::vector<std::string> map = Lines(Fixture(std::string("giflib/") + stem + ".map"));
    const TGIFGlobalColorMap& colors = w.Image.GlobalColors();
    EXPECT_EQ(dump.GlobalMap, colors.Count() > 0);
    ASSERT_EQ(static_cast<int>(map.size()), colors.Count());
    for (int i = 0; i < colors.Count(); ++i) {
      int index, r, g, b;
      ASSERT_EQ(std::sscanf(map[i].c_str(), "%d %d %d %d", &index, &r, &g, &b), 4);
      EXPECT_EQ(index, i);
      EXPECT_EQ(colors.Entry(i), (TGIFColor{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)})) << "entry " << i;
    }

    std::vector<TGIFSubImage*> images = Images(w.Image);
    ASSERT_EQ(images.size(), dump.Images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
      SCOPED_TRACE(k);
      const DumpImage& d = dump.Images[k];
      TGIFSubImage& frame = *images[k];
      EXPECT_EQ(frame.FrameBounds(), d.Bounds);
      EXPECT_EQ(frame.IsInterlaced(), d.Interlaced);
      EXPECT_EQ(frame.LocalColors().Count() > 0, d.LocalMap);
      ASSERT_EQ(frame.ControlExt() != nullptr, d.HasControl);
      if (!d.HasControl) continue;
      EXPECT_EQ(frame.ControlExt()->FrameDisposal(), d.Disposal);
      EXPECT_EQ(frame.ControlExt()->FrameDelay(), d.Delay);
      EXPECT_EQ(frame.HasTransparency(), d.Transparent);
      if (d.Transparent) {
        EXPECT_EQ(frame.ControlExt()->TransparentIndex(), d.TransparentIndex);
      }
    }
  }
}

TEST(CorpusGiflib, BytesAfterTheTrailerAreIgnored) {
  Bytes bytes = ReadFileBytes(Fixture("giflib/porsche.gif"));
  WatchedImage w;
  ASSERT_EQ(LoadBytes(w, bytes), "");
  EXPECT_TRUE(w.Warnings.empty());
  ASSERT_EQ(Images(w.Image).size(), 1u);
  // Saving writes the same stream up to its trailer: the rest really was left unread.
  Bytes saved = w.Save();
  ASSERT_LT(saved.size(), bytes.size());
  EXPECT_EQ(saved.back(), 0x3B);
  TAnimgraph again;
  TMemoryStream stream(saved);
  again.LoadFromStream(stream);
  EXPECT_EQ(PixelsOf(*Images(again).at(0)), PixelsOf(*Images(w.Image)[0]));
}

// ---- pygif test suite ----

using IniSection = std::map<std::string, std::string>;

std::map<std::string, IniSection> ReadIni(const std::string& path) {
  std::map<std::string, IniSection> ini;
  std::string section;
  for (const std::string& line : Lines(path)) {
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    value.erase(0, value.find_first_not_of(' '));
    ini[section][key] = value;
  }
  return ini;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    item.erase(0, item.find_first_not_of(' '));
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// The suite writes comments as quoted Python literals ('Hello', '\x00').
std::string Unquote(const std::string& literal) {
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] != '\\') {
      text += literal[i];
    } else if (literal[++i] == 'x') {
      text += static_cast<char>(std::stoi(literal.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += literal[i] == 'n' ? '\n' : literal[i];
    }
  }
  return text;
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

std::optional<std::string> CommentOf(TAnimgraph& image) {
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    TGIFExtensionList& list = image.Frames().FrameAt(i)->Extensions();
    for (int e = 0; e < list.ItemCount(); ++e) {
      if (auto comment = dynamic_cast<TGIFCommentExtension*>(list.ExtensionAt(e))) {
        std::string text;
        for (const std::string& line : comment->TextLines()) text += line;
        return text;
      }
    }
  }
  return std::nullopt;
}

// The suite's displayed frames: images gather until one whose control block
// has a delay (or the end); with force-animation every image is a frame.
struct Shown {
  std::vector<TGIFSubImage*> Images;
  int Delay = 0;
};

std::vector<Shown> ShownFrames(const std::vector<TGIFSubImage*>& images, bool everyImage) {
  std::vector<Shown> shown(1);
  for (TGIFSubImage* frame : images) {
    shown.back().Images.push_back(frame);
    int delay = frame->ControlExt() != nullptr ? frame->ControlExt()->FrameDelay() : 0;
    if (everyImage || delay > 0) {
      shown.back().Delay = delay;
      shown.emplace_back();
    }
  }
  if (shown.back().Images.empty()) shown.pop_back();
  return shown;
}

// What the suite's reference for one case means for this library.
void CheckPygifCase(const std::string& name, WatchedImage& w, const std::string& error) {
  auto ini = ReadIni(Fixture("pygif/" + name + ".conf"));
  IniSection& config = ini["config"];
  std::vector<std::string> frames = SplitList(config["frames"]);
  std::vector<TGIFSubImage*> images = Images(w.Image);
  if (frames.empty()) {
    // The suite calls the file invalid: it must load without image or fail cleanly.
    EXPECT_TRUE(images.empty() || !error.empty());
    return;
  }
  ASSERT_EQ(error, "");
  std::vector<std::string> warnings;
  if (name == "no-eoi" || name == "no-clear-and-eoi") warnings = {kUnderrun};  // the data stops without an end code
  if (name == "unknown-extension") warnings = {"Unknown extension type"};  // kept as read, and said so
  EXPECT_EQ(w.Messages(), warnings);

  // Loading grows the screen to hold every frame; the suite clips frames to it.
  int width = std::stoi(config["width"]), height = std::stoi(config["height"]);
  int grownWidth = width, grownHeight = height;
  for (TGIFSubImage* frame : images) {
    grownWidth = std::max(grownWidth, frame->Left() + frame->Width());
    grownHeight = std::max(grownHeight, frame->Top() + frame->Height());
  }
  EXPECT_EQ(w.Image.GetWidth(), grownWidth);
  EXPECT_EQ(w.Image.GetHeight(), grownHeight);

  const TGIFGlobalColorMap& colors = w.Image.GlobalColors();
  int background = w.Image.Header().Screen().BackgroundIndex;
  if (config.count("background")) {
    ASSERT_LT(background, colors.Count());
    char hex[8];
    const TGIFColor& c = colors.Entry(background);
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.Red, c.Green, c.Blue);
    EXPECT_EQ(config["background"], hex);
  } else {
    EXPECT_GE(background, colors.Count());
  }

  TGIFAppExtNSLoop* loop = FirstLoop(w.Image);
  std::string loops = config["loop-count"];
  // This file has no loop block; the reference gives the browsers' default for animations.
  if (name == "gif87a-animation") loops = "0";
  if (loops == "0") {
    EXPECT_EQ(loop, nullptr);
  } else {
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->FLoopCount, loops == "infinite" ? 0 : std::stoi(loops));
    EXPECT_EQ(loop->FBufferHint, config.count("buffer-size") ? std::stoul(config["buffer-size"]) : 0u);
  }

  std::optional<std::string> comment = CommentOf(w.Image);
  if (config.count("comment")) {
    ASSERT_TRUE(comment.has_value());
    // A comment line ends at a 0 byte; the suite keeps it.
    std::string expected = Unquote(config["comment"]);
    expected = expected.substr(0, expected.find('\0'));
    // The suite shows bytes that are not UTF-8 as Latin-1.
    if (*comment != expected) {
      EXPECT_EQ(Latin1ToUtf8(*comment), expected);
    }
  } else {
    EXPECT_FALSE(comment.has_value());
  }

  std::vector<Shown> shown = ShownFrames(images, config["force-animation"] == "yes");
  ASSERT_EQ(shown.size(), frames.size());
  Canvas canvas(width, height);
  // Painting in order gives the shown picture until a restore-background or
  // restore-previous disposal acts (before the image after it).
  bool composes = true;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE(frames[k]);
    IniSection& frame = ini[frames[k]];
    EXPECT_EQ(shown[k].Delay, frame.count("delay") ? std::stoi(frame["delay"]) : 0);
    bool comparable = composes;
    for (TGIFSubImage* image : shown[k].Images) {
      comparable = composes;
      if (!composes) break;
      canvas.Paint(*image);
      if (image->ControlExt() != nullptr && image->ControlExt()->FrameDisposal() >= dsRestoreBackground) composes = false;
    }
    if (comparable) {
      EXPECT_EQ(canvas.Compare(ReadFileBytes(Fixture("pygif/" + frame["pixels"])), kRGBA), "");
    }
  }
}

// Cases where this library's rules give another result than the suite's reference.
struct PygifDifference {
  const char* Name;
  std::string Error;
  std::vector<std::string> Warnings;
  int ImageCount;
};

const std::vector<PygifDifference>& PygifDifferences() {
  static const std::vector<PygifDifference> differences = {
      // No image at all: an empty document; the suite shows its blank canvas as a frame.
      {"no-data", "", {}, 0},
      // A 0-wide frame takes the screen's size with a warning; the byte after
      // its descriptor is the trailer, taken as the code size, so the pixel
      // keeps the fill value 0 and shows entry 0 (the suite: transparent).
      {"image-zero-width", "", {kOutsideScreen}, 1},
      // The same, but the descriptor announces a local table that is missing:
      // a short fixed-size read fails the load.
      {"image-zero-height", "Premature end of data", {kOutsideScreen}, 0},
      {"image-zero-size", "Premature end of data", {kOutsideScreen}, 0},
      // Indices beyond the table are stored as decoded (the renderer will read
      // entry 0 with a warning); the suite rejects the file.
      {"invalid-code", "", {}, 1},
      {"invalid-colors", "", {}, 1},
      // A minimum code size above 8 is taken as 8: the suite rejects 12 and
      // 255 and decodes 11 as 11-bit roots; here all three give other indices.
      {"overflow-codes", "", {kUnderrun, kUnderrun}, 1},
      {"overflow-codes-max", "", {}, 1},
      {"max-codes", "", {}, 1},
      // Plain text is kept as an extension of its frame; the suite shows no frame.
      {"plain-text", "", {}, 1},
  };
  return differences;
}

TEST(CorpusPygif, CasesMatchTheirReferences) {
  std::vector<std::string> names = Lines(Fixture("pygif/TESTS"));
  ASSERT_EQ(names.size(), 84u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    WatchedImage w;
    std::string error = LoadFixture(w, "pygif/" + name + ".gif");
    auto differs = std::find_if(PygifDifferences().begin(), PygifDifferences().end(),
                                [&](const PygifDifference& d) { return name == d.Name; });
    if (differs == PygifDifferences().end()) {
      CheckPygifCase(name, w, error);
      continue;
    }
    EXPECT_EQ(error, differs->Error);
    EXPECT_EQ(w.Messages(), differs->Warnings);
    EXPECT_EQ(Images(w.Image).size(), std::size_t(differs->ImageCount));
  }
}

TEST(CorpusPygif, DifferencesShowTheirRule) {
  {
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "pygif/image-zero-width.gif"), "");
    TGIFSubImage& frame = *Images(w.Image).at(0);
    EXPECT_EQ(frame.FrameBounds(), (TRect{0, 0, 1, 1}));
    EXPECT_EQ(frame.Pixels()[0], 0);
  }
  for (const char* name : {"invalid-code", "invalid-colors"}) {
    SCOPED_TRACE(name);
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, std::string("pygif/") + name + ".gif"), "");
    TGIFSubImage& frame = *Images(w.Image).at(0);
    Bytes pixels = PixelsOf(frame);
    EXPECT_GE(*std::max_element(pixels.begin(), pixels.end()), frame.EffectiveColors().Count());
  }
  {
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "pygif/plain-text.gif"), "");
    TGIFSubImage& frame = *Images(w.Image).at(0);
    ASSERT_EQ(frame.Extensions().ItemCount(), 1);
    EXPECT_NE(dynamic_cast<TGIFTextExtension*>(frame.Extensions().ExtensionAt(0)), nullptr);
  }
  {
    // The background index lies outside the 2-entry table: it reads entry 0 with a warning.
    WatchedImage w;
    ASSERT_EQ(LoadFixture(w, "pygif/invalid-background.gif"), "");
    EXPECT_EQ(w.Image.ScreenBackground(), TGIFColorMap::TripleToColor(w.Image.GlobalColors().Entry(0)));
    EXPECT_EQ(w.Messages(), std::vector<std::string>{"Invalid color index"});
  }
}

// ---- libnsgif fuzzer outputs, and every corpus file ----

std::vector<fs::path> GifFiles(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(Fixture(folder))) {
    if (entry.is_regular_file() && entry.path().extension() == ".gif") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CorpusLibnsgif, FuzzerOutputsLoadOrFailCleanly) {
  std::vector<fs::path> files = GifFiles("libnsgif");
  ASSERT_EQ(files.size(), 283u);  // 281 fuzzer outputs, lzwof.gif, lzwoob.gif
  int failed = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    WatchedImage w;
    auto start = std::chrono::steady_clock::now();
    std::string error = LoadBytes(w, ReadFileBytes(file.string()));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    if (!error.empty()) ++failed;
    // What a failed load keeps is a consistent document.
    for (TGIFSubImage* frame : Images(w.Image)) {
      ASSERT_EQ(frame->PixelCount(), std::size_t(frame->Width()) * frame->Height());
      EXPECT_LE(frame->Left() + frame->Width(), w.Image.GetWidth());
      EXPECT_LE(frame->Top() + frame->Height(), w.Image.GetHeight());
    }
  }
  EXPECT_LT(failed, int(files.size()));  // not everything is rejected
}

TEST(CorpusRoundTrip, SavedDocumentsReloadWithTheSameIndices) {
  for (const fs::path& file : GifFiles("")) {
    SCOPED_TRACE(file.lexically_relative(Fixture("")).string());
    WatchedImage w;
    LoadBytes(w, ReadFileBytes(file.string()));
    std::vector<TGIFSubImage*> images = Images(w.Image);
    if (images.empty()) continue;
    // Indices past their table load, so they save too: the table grows.
    TMemoryStream out;
    ASSERT_NO_THROW(w.Image.SaveToStream(out));
    WatchedImage again;
    ASSERT_EQ(LoadBytes(again, out.Bytes()), "");
    // Extensions of unknown labels are written back as read and warn again.
    std::vector<std::string> warnings = again.Messages();
    warnings.erase(std::remove(warnings.begin(), warnings.end(), "Unknown extension type"), warnings.end());
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    std::vector<TGIFSubImage*> reloaded = Images(again.Image);
    ASSERT_EQ(reloaded.size(), images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
      EXPECT_EQ(reloaded[k]->FrameBounds(), images[k]->FrameBounds()) << "frame " << k;
      EXPECT_TRUE(PixelsOf(*reloaded[k]) == PixelsOf(*images[k])) << "frame " << k;
    }
  }
}

}  // namespace
}  // namespace animgraph::test
