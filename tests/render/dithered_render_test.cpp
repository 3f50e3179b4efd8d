// Frames on a palette display: drawn onto the 216-color cube with
// Floyd-Steinberg diffusion, transparency taken out of the diffusion.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "color/reduce.h"
#include "gif/graphic_control_extension.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

// Pretends the screen is a palette device for one test.
struct PaletteDisplay {
  PaletteDisplay() { AutoDitherActive = true; }
  ~PaletteDisplay() { AutoDitherActive = false; }
};

struct Color {
  int R, G, B;
};

// One frame of width x height with its own global table.
Bytes OneFrame(int width, int height, const std::vector<Color>& table, const std::vector<int>& pixels,
               int transparent = -1) {
  GifBytes gif;
  gif.Header(width, height, 0x87);  // 256 entries
  for (int i = 0; i < 256; ++i) {
    const Color c = i < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(i)] : Color{0, 0, 0};
    gif.Raw({c.R, c.G, c.B});
  }
  if (transparent >= 0) gif.Control(1, 0, transparent);
  gif.Descriptor(0, 0, width, height);
  gif.ImageData(8, Bytes(pixels.begin(), pixels.end()), width, height);
  return gif.Trailer().Get();
}

std::vector<int> Indices(TBitmap& bitmap) {
  std::vector<int> out;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) out.push_back(row[x]);
  }
  return out;
}

TGIFSubImage& OnlyFrame(TAnimgraph& image) { return *image.Frames().FrameAt(0); }

TEST(DitheredRender, PaletteDisplayDrawsFramesOnTheColorCube) {
  const Bytes gif = MakeAnimation(4, 1, {{0, 0, 4, 1, {W, R, G, B}}});
  {
    PaletteDisplay display;
    TAnimgraph image;
    LoadInto(image, gif);
    TBitmap* bitmap = OnlyFrame(image).RenderFrame();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
    EXPECT_EQ(Indices(*bitmap), (std::vector<int>{215, 180, 30, 5}));
    const TPalette* palette = bitmap->GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Entries()[36], (TPaletteEntry{51, 0, 0, 0}));
    EXPECT_EQ(palette->Entries()[215], (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(palette->Entries()[216], (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(OnlyFrame(image).FramePalette(), palette);
    auto target = FilledBitmap(4, 1, kBlue);
    image.Draw(target->Canvas(), TRect{0, 0, 4, 1});
    EXPECT_EQ(Colors(*target), (std::vector<TColor>{kWhite, kRed, kGreen, kBlue}));
  }
  // A true-color display keeps the frame's own indices.
  TAnimgraph image;
  LoadInto(image, gif);
  EXPECT_EQ(Indices(*OnlyFrame(image).RenderFrame()), (std::vector<int>{W, R, G, B}));
}

// The renderer and the driver walk the same serpentine pass: a frame and a
// 24-bit bitmap of its colors come out with the same cube indices.
TEST(DitheredRender, FramesDitherAsTheDriverDoes) {
  constexpr int kWidth = 9, kHeight = 6;
  std::mt19937 random(5);
  std::vector<Color> table(256);
  auto component = [&random] { return static_cast<int>(random() % 256); };
  for (Color& c : table) c = {component(), component(), component()};
  std::vector<int> pixels(kWidth * kHeight);
  for (int& p : pixels) p = static_cast<int>(random() % 256);

  PaletteDisplay display;
  TAnimgraph image;
  LoadInto(image, OneFrame(kWidth, kHeight, table, pixels));
  TBitmap* rendered = OnlyFrame(image).RenderFrame();
  ASSERT_NE(rendered, nullptr);

  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Color& c = table[static_cast<std::size_t>(pixels[static_cast<std::size_t>(y * kWidth + x)])];
      std::uint8_t* p = source.ScanLine(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(c.B);
      p[1] = static_cast<std::uint8_t>(c.G);
      p[2] = static_cast<std::uint8_t>(c.R);
    }
  }
  auto reduced = ReduceBitmapColors(source, rdWebCube, dtFloydSteinberg, 8, nullptr);
  EXPECT_EQ(Indices(*rendered), Indices(*reduced));
}

// Transparent pixels carry one more than their color's cube index and sit
// outside the diffusion: 47 maps to 0 and would push its right neighbour
// to 68 (cube 51), but the transparent pixel between them takes that error
// and passes none on.
TEST(DitheredRender, TransparentPixelsCarryTheFillIndexAndNoError) {
  struct Case {
    Color Transparent;
    int Fill;
  };
  for (const Case& c : {Case{{255, 255, 255}, 216}, Case{{47, 47, 47}, 40}, Case{{0, 0, 0}, 1}}) {
    PaletteDisplay display;
    TAnimgraph image;
    LoadInto(image, OneFrame(3, 1, {{47, 47, 47}, c.Transparent}, {0, 1, 0}, 1));
    TGIFSubImage& frame = OnlyFrame(image);
    TBitmap* bitmap = frame.RenderFrame();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Indices(*bitmap), (std::vector<int>{0, c.Fill, 0})) << c.Fill;
    ASSERT_NE(frame.MaskBitmap(), nullptr);
    EXPECT_EQ(frame.MaskBitmap()->Row(0)[0], 0x40);
  }
  // Without the transparency the middle pixel is dithered and its error
  // reaches the third.
  PaletteDisplay display;
  TAnimgraph image;
  LoadInto(image, OneFrame(3, 1, {{47, 47, 47}}, {0, 0, 0}));
  EXPECT_EQ(Indices(*OnlyFrame(image).RenderFrame()), (std::vector<int>{0, 43, 43}));
}

// Row 1 runs right to left; its mask bits land where a left-to-right build
// puts them.
TEST(DitheredRender, MaskBitsOfRightToLeftRows) {
  struct Case {
    int Width, TransparentX, Byte;
    std::uint8_t Bit;
  };
  for (const Case& c : {Case{10, 9, 1, 0x40}, Case{10, 0, 0, 0x80}, Case{17, 16, 2, 0x80}, Case{1, 0, 0, 0x80}}) {
    std::vector<int> pixels(static_cast<std::size_t>(c.Width) * 2, R);
    pixels[static_cast<std::size_t>(c.Width + c.TransparentX)] = W;
    PaletteDisplay display;
    TAnimgraph image;
    LoadInto(image, MakeAnimation(c.Width, 2, {{0, 0, c.Width, 2, pixels, 1, 0, W}}));
    TGIFSubImage& frame = OnlyFrame(image);
    ASSERT_NE(frame.RenderFrame(), nullptr);
    ASSERT_TRUE(frame.MaskAvailable());
    TPixelMap* mask = frame.MaskBitmap();
    for (int b = 0; b < (c.Width + 7) / 8; ++b) {
      EXPECT_EQ(mask->Row(0)[b], 0) << "width " << c.Width;
      EXPECT_EQ(mask->Row(1)[b], b == c.Byte ? c.Bit : 0) << "width " << c.Width << " byte " << b;
    }
  }
}

TEST(DitheredRender, ProgressEvery32Rows) {
  PaletteDisplay display;
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 100, {{0, 0, 1, 100, std::vector<int>(100, R)}}));
  std::vector<std::pair<int, int>> got;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& caption) {
    EXPECT_EQ(caption, "Rendering...");
    got.emplace_back(stage, percent);
  };
  TBitmap* bitmap = OnlyFrame(image).RenderFrame();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Indices(*bitmap)[0], 180);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 32}, {1, 64}, {1, 96}, {2, 100}}));
  EXPECT_EQ(OnlyFrame(image).RenderFrame(), bitmap) << "built once";
}

}  // namespace
}  // namespace animgraph::test
