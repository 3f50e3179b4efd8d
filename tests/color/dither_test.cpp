// Ditherers: serpentine bookkeeping, each kernel's weights in both
// directions, the carried error's rounding and clamping, skipped columns, and
// whole images against a plain two-dimensional reference of every kernel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "color/color_lookup.h"
#include "color/dither.h"

namespace animgraph {
namespace {

// Rounds every component to the nearest multiple of Quantum, at most 255
// (256: black below 128, 1: the color itself), so errors of both signs
// arise; the index is the red component it answers. Remembers what it was
// asked.
class TTestLookup : public TColorLookup {
 public:
  explicit TTestLookup(int quantum) : TColorLookup(nullptr), FQuantum(quantum) { FColorCount = 256; }
  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    Asked.push_back({red, green, blue});
    r = Down(red);
    g = Down(green);
    b = Down(blue);
    return r;
  }
  struct Color {
    int R, G, B;
  };
  std::vector<Color> Asked;

 private:
  std::uint8_t Down(std::uint8_t v) const {
    return static_cast<std::uint8_t>(std::min(255, (v + FQuantum / 2) / FQuantum * FQuantum));
  }
  int FQuantum;
};

struct KernelCase {
  TDitherKind Kind;
  const char* Name;
  int Rows, Guard, Divisor;
  // Weights by row, offsets -3..+3 in the direction of travel.
  std::vector<std::vector<int>> Weights;
};

const std::vector<KernelCase>& Kernels() {
  static const std::vector<KernelCase> kernels = {
      {dtFloydSteinberg, "Floyd-Steinberg", 2, 1, 16,
       {{0, 0, 0, 0, 7, 0, 0}, {0, 0, 3, 5, 1, 0, 0}}},
      {dtStucki, "Stucki", 3, 2, 42,
       {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}}},
      {dtSierra, "Sierra", 3, 2, 32,
       {{0, 0, 0, 0, 5, 3, 0}, {0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}}},
      {dtJarvisJudiceNinke, "Jarvis-Judice-Ninke", 3, 2, 48,
       {{0, 0, 0, 0, 7, 5, 0}, {0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}}},
      {dtStevensonArce, "Stevenson-Arce", 4, 3, 200,
       {{0, 0, 0, 0, 0, 32, 0}, {12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}},
      {dtBurkes, "Burkes", 2, 2, 32,
       {{0, 0, 0, 0, 8, 4, 0}, {0, 2, 4, 8, 4, 2, 0}}},
  };
  return kernels;
}

std::unique_ptr<TDiffusingDitherer> MakeDiffusing(TDitherKind kind, int width, TColorLookup& lookup) {
  auto engine = MakeDitherer(kind, width, lookup);
  auto* diffusing = dynamic_cast<TDiffusingDitherer*>(engine.get());
  if (diffusing == nullptr) return nullptr;
  engine.release();
  return std::unique_ptr<TDiffusingDitherer>(diffusing);
}

TEST(Dither, MakeDithererCoversTheSevenKinds) {
  TTestLookup lookup(1);
  const char* names[] = {"TDitherEngine",   "TFloydSteinbergDitherer", "TStuckiDitherer",    "TSierraDitherer",
                         "TJaJuNiDitherer", "TSteveArcheDitherer",     "TBurkesDitherer"};
  for (int kind = 0; kind <= dtBurkes; ++kind) {
    auto d = MakeDitherer(static_cast<TDitherKind>(kind), 4, lookup);
    ASSERT_NE(d, nullptr) << kind;
    EXPECT_STREQ(d->ClassName(), names[kind]);
  }
  EXPECT_EQ(MakeDitherer(static_cast<TDitherKind>(7), 4, lookup), nullptr);
  TStuckiDitherer stucki(4, lookup);
  TSierraDitherer sierra(4, lookup);
  TJaJuNiDitherer jarvis(4, lookup);
  EXPECT_EQ(stucki.WeightSum(), 42);
  EXPECT_EQ(sierra.WeightSum(), 32);
  EXPECT_EQ(jarvis.WeightSum(), 48);
}

TEST(Dither, RowsRunSerpentineAndStartAtTheirEnd) {
  for (int kind = 0; kind <= dtBurkes; ++kind) {
    for (int width : {10, 1}) {
      TTestLookup lookup(1);
      auto d = MakeDitherer(static_cast<TDitherKind>(kind), width, lookup);
      const std::string where = std::string(d->ClassName()) + " width " + std::to_string(width);
      EXPECT_EQ(d->CurrentColumn(), 0) << where;
      EXPECT_EQ(d->Step(), 1) << where;
      std::vector<int> visited;
      std::uint8_t r, g, b;
      for (int row = 0; row < 3; ++row) {
        for (int x; (x = d->CurrentColumn()) >= 0 && x < d->RowWidth();) {
          visited.push_back(x);
          d->DitherPixel(1, 2, 3, r, g, b);
        }
        d->EndRow();
        EXPECT_EQ(d->Step(), row % 2 == 0 ? -1 : 1) << where;
        EXPECT_EQ(d->CurrentColumn(), row % 2 == 0 ? width - 1 : 0) << where;
      }
      std::vector<int> expected;
      for (int x = 0; x < width; ++x) expected.push_back(x);
      for (int x = width - 1; x >= 0; --x) expected.push_back(x);
      for (int x = 0; x < width; ++x) expected.push_back(x);
      EXPECT_EQ(visited, expected) << where;
    }
  }
}

// One pixel of error 10 (red only) in the middle of a row: every kernel cell
// gets weight x 10, mirrored on a right-to-left row, and nothing else moves.
TEST(Dither, EachKernelSpreadsItsWeightsInTheDirectionOfTravel) {
  constexpr int kWidth = 9, kX = 4;
  for (const KernelCase& k : Kernels()) {
    for (int direction : {1, -1}) {
      TTestLookup black(256);
      auto d = MakeDiffusing(k.Kind, kWidth, black);
      ASSERT_NE(d, nullptr) << k.Name;
      if (direction < 0) d->EndRow();
      std::uint8_t r, g, b;
      while (d->CurrentColumn() != kX) d->AdvanceColumn();
      d->DitherPixel(10, 0, 0, r, g, b);
      TErrorRows& rows = d->ErrorRows();
      ASSERT_EQ(rows.RowCount(), k.Rows) << k.Name;
      ASSERT_EQ(rows.Guard(), k.Guard) << k.Name;
      int sum = 0;
      for (int row = 0; row < k.Rows; ++row) {
        for (int x = -k.Guard; x < kWidth + k.Guard; ++x) {
          const int offset = (x - kX) * direction;
          const int weight = offset >= -3 && offset <= 3 ? k.Weights[row][offset + 3] : 0;
          EXPECT_EQ(rows.At(0, row, x), weight * 10)
              << k.Name << " direction " << direction << " row " << row << " column " << x;
          EXPECT_EQ(rows.At(1, row, x), 0) << k.Name << " green carries no error";
          EXPECT_EQ(rows.At(2, row, x), 0) << k.Name << " blue carries no error";
          sum += weight;
        }
      }
      EXPECT_EQ(sum, k.Divisor) << k.Name << ": the weights add up to the divisor";
    }
  }
}

// The carried sum S moves a pixel by (S + D/2) / D, truncated toward zero.
TEST(Dither, CarriedErrorRoundsTowardZero) {
  struct Case {
    TDitherKind Kind;
    int Sum, Shift;
  };
  const Case cases[] = {
      {dtFloydSteinberg, -8, 0},  {dtFloydSteinberg, -20, 0}, {dtFloydSteinberg, -24, -1},
      {dtFloydSteinberg, -25, -1}, {dtFloydSteinberg, 8, 1},  {dtFloydSteinberg, 7, 0},
      {dtStucki, -21, 0},          {dtStucki, -64, -1},       {dtStucki, 21, 1},
      {dtStucki, 20, 0},           {dtStevensonArce, -100, 0}, {dtStevensonArce, -300, -1},
      {dtStevensonArce, 100, 1},   {dtBurkes, -48, -1},       {dtSierra, 16, 1},
      {dtJarvisJudiceNinke, -71, 0}, {dtJarvisJudiceNinke, -72, -1},
  };
  for (const Case& c : cases) {
    TTestLookup identity(1);
    auto d = MakeDiffusing(c.Kind, 3, identity);
    d->ErrorRows().At(0, 0, 0) = c.Sum;
    d->ErrorRows().At(1, 0, 0) = c.Sum;
    std::uint8_t r, g, b;
    EXPECT_EQ(d->DitherPixel(100, 50, 0, r, g, b), 100 + c.Shift) << d->ClassName() << " sum " << c.Sum;
    EXPECT_EQ(identity.Asked.back().G, 50 + c.Shift) << d->ClassName() << " sum " << c.Sum;
  }
}

// A value pushed past 0..255 is clamped before matching, and only the error
// from the clamped value travels on: with a lookup that answers every color
// exactly, nothing does.
TEST(Dither, CarriedErrorIsClampedAndTheExcessDropped) {
  for (const KernelCase& k : Kernels()) {
    TTestLookup identity(1);
    auto d = MakeDiffusing(k.Kind, 3, identity);
    d->ErrorRows().At(0, 0, 0) = 20 * k.Divisor;
    d->ErrorRows().At(2, 0, 0) = -20 * k.Divisor;
    std::uint8_t r, g, b;
    EXPECT_EQ(d->DitherPixel(250, 128, 5, r, g, b), 255) << k.Name;
    EXPECT_EQ(identity.Asked.back().B, 0) << k.Name;
    for (int c = 0; c < 3; ++c) {
      for (int row = 0; row < k.Rows; ++row) {
        for (int x = -k.Guard; x < 3 + k.Guard; ++x) {
          if (row == 0 && x == 0) continue;  // the sums put there by hand
          EXPECT_EQ(d->ErrorRows().At(c, row, x), 0) << k.Name;
        }
      }
    }
  }
}

TEST(Dither, SkippedColumnsTakeNoErrorAndKeepTheirCells) {
  // Floyd-Steinberg over 3 x 2 into black: column 1 of row 0 is skipped.
  TTestLookup black(256);
  TFloydSteinbergDitherer d(3, black);
  std::uint8_t r, g, b;
  d.DitherPixel(16, 0, 0, r, g, b);  // error 16 = 7 x 16 ahead, 3/5/1 x 16 below
  EXPECT_EQ(d.CurrentColumn(), 1);
  d.AdvanceColumn();
  d.DitherPixel(16, 0, 0, r, g, b);  // column 2 reads its own, empty cell
  EXPECT_EQ(black.Asked.back().R, 16);
  EXPECT_EQ(d.ErrorRows().At(0, 0, 1), 7 * 16) << "the skipped pixel's cell keeps what it was given";
  d.EndRow();
  // Row 1 holds 5 x 16 under each dithered pixel, and under the skipped
  // one the 1 x 16 and 3 x 16 of its two neighbours.
  EXPECT_EQ(d.ErrorRows().At(0, 0, 2), 5 * 16);
  EXPECT_EQ(d.ErrorRows().At(0, 0, 1), (1 + 3) * 16);
  EXPECT_EQ(d.ErrorRows().At(0, 0, 0), 5 * 16);
}

TEST(Dither, ExactColorsGiveTheNearestIndices) {
  // Grays come back unchanged from the gray-scale lookup: no error anywhere.
  constexpr int kWidth = 7, kHeight = 5;
  std::mt19937 random(7);
  std::vector<std::uint8_t> grays(kWidth * kHeight);
  for (auto& v : grays) v = static_cast<std::uint8_t>(random());
  for (int kind = 0; kind <= dtBurkes; ++kind) {
    TGrayScaleLookup lookup;
    auto d = MakeDitherer(static_cast<TDitherKind>(kind), kWidth, lookup);
    std::uint8_t r, g, b;
    for (int y = 0; y < kHeight; ++y) {
      for (int x; (x = d->CurrentColumn()) >= 0 && x < kWidth;) {
        const std::uint8_t v = grays[y * kWidth + x];
        EXPECT_EQ(d->DitherPixel(v, v, v, r, g, b), v) << d->ClassName();
      }
      d->EndRow();
    }
  }
}

TEST(Dither, UniformGrayOnBlackAndWhiteKeepsItsShareOfWhite) {
  constexpr int kSize = 96;
  for (int kind = dtFloydSteinberg; kind <= dtBurkes; ++kind) {
    TMonochromeLookup lookup;
    auto d = MakeDitherer(static_cast<TDitherKind>(kind), kSize, lookup);
    std::uint8_t r, g, b;
    std::vector<int> firstTwo;
    int white = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x; (x = d->CurrentColumn()) >= 0 && x < kSize;) {
        const int index = d->DitherPixel(128, 128, 128, r, g, b);
        white += index;
        if (firstTwo.size() < 2) firstTwo.push_back(index);
      }
      d->EndRow();
    }
    EXPECT_NEAR(static_cast<double>(white) / (kSize * kSize), 128.0 / 255.0, 0.01) << d->ClassName();
    if (kind == dtFloydSteinberg) {
      // 128 is white (error -127); 7 x -127 carried on: (-889 + 8) / 16 = -55,
      // so the next pixel is 73 and black.
      EXPECT_EQ(firstTwo, (std::vector<int>{1, 0}));
    }
  }
}

// A plain reference: a full-height error plane per component, the kernel
// applied by its grid and mirrored on odd rows; values outside the image
// dropped. The ditherers must answer exactly the same indices.
std::vector<int> ReferenceDither(const KernelCase& k, const std::vector<std::uint8_t>& rgb, int width, int height,
                                 TColorLookup& lookup) {
  std::vector<std::vector<long>> error(3, std::vector<long>(static_cast<std::size_t>(width) * height, 0));
  std::vector<int> out(static_cast<std::size_t>(width) * height, -1);
  for (int y = 0; y < height; ++y) {
    const int step = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = step > 0 ? i : width - 1 - i;
      int v[3];
      for (int c = 0; c < 3; ++c) {
        const long s = error[c][y * width + x];
        const long q = (s + k.Divisor / 2) / k.Divisor;
        v[c] = static_cast<int>(std::clamp<long>(rgb[(y * width + x) * 3 + c] + q, 0, 255));
      }
      std::uint8_t p[3];
      out[y * width + x] = lookup.MatchColor(static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                                             static_cast<std::uint8_t>(v[2]), p[0], p[1], p[2]);
      for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < k.Rows; ++row) {
          for (int offset = -3; offset <= 3; ++offset) {
            const int tx = x + offset * step, ty = y + row;
            if (tx < 0 || tx >= width || ty >= height) continue;
            error[c][ty * width + tx] += k.Weights[row][offset + 3] * (v[c] - p[c]);
          }
        }
      }
    }
  }
  return out;
}

TEST(Dither, WholeImagesMatchAPlainReferenceOfEachKernel) {
  constexpr int kWidth = 11, kHeight = 7;
  std::mt19937 random(42);
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3);
  for (auto& v : rgb) v = static_cast<std::uint8_t>(random());
  for (const KernelCase& k : Kernels()) {
    for (int quantum : {256, 100, 51}) {
      TTestLookup referenceLookup(quantum), lookup(quantum);
      const std::vector<int> expected = ReferenceDither(k, rgb, kWidth, kHeight, referenceLookup);
      auto d = MakeDitherer(k.Kind, kWidth, lookup);
      std::vector<int> out(kWidth * kHeight, -1);
      std::uint8_t r, g, b;
      for (int y = 0; y < kHeight; ++y) {
        for (int x; (x = d->CurrentColumn()) >= 0 && x < kWidth;) {
          const std::uint8_t* p = &rgb[(y * kWidth + x) * 3];
          out[y * kWidth + x] = d->DitherPixel(p[0], p[1], p[2], r, g, b);
        }
        d->EndRow();
      }
      EXPECT_EQ(out, expected) << k.Name << " quantum " << quantum;
    }
  }
}

}  // namespace
}  // namespace animgraph
