// The lossy LZW encoder: exact at tolerance 0, every pixel it writes within
// the tolerance and decoded as it says, transparency kept, and smaller.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "errors/messages.h"
#include "lzw/lossy_encoder.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

// 256 distinct colors: a ramp of grays a step of 1 apart in each channel,
// so that near indices are near colors.
std::vector<std::uint8_t> GrayRamp() {
  std::vector<std::uint8_t> colors(3 * 256);
  for (int i = 0; i < 256; ++i) colors[3 * i] = colors[3 * i + 1] = colors[3 * i + 2] = static_cast<std::uint8_t>(i);
  return colors;
}

struct TLossyResult {
  Bytes data;
  Bytes written;
};

TLossyResult EncodeLossy(int bitsPerPixel, const Bytes& pixels, int width, int height, bool interlaced,
                         int tolerance, int transparent = -1, std::vector<std::uint8_t> weights = {}) {
  TLossyOptions options;
  options.Tolerance = tolerance;
  options.Colors = GrayRamp();
  options.Colors.resize(3 << bitsPerPixel);
  options.TransparentIndex = transparent;
  options.Weights = std::move(weights);
  TLossyResult result{{}, pixels};
  TMemoryStream out;
  EncodeLossyLZWData(out, bitsPerPixel, 1 << bitsPerPixel, result.written.data(), interlaced, width, height, options);
  result.data = out.Bytes();
  return result;
}

// A horizontal gray gradient with noise of +-noise levels.
Bytes NoisyGradient(int width, int height, int noise, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  Bytes pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int level = 32 + x * 192 / width + jitter(random);
      pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    }
  }
  return pixels;
}

// At tolerance 0 only the pixel itself matches, and the codes are the
// exact encoder's: the same longest strings, the same entries (the run
// that codes the entry just made included), widths and clears.
TEST(LossyLZWEncoder, ToleranceZeroCodesAsTheExactEncoder) {
  struct TCase {
    const char* name;
    int bits;
    Bytes pixels;
    int width, height;
    bool interlaced;
  };
  Bytes run(5000, 7);
  Bytes stripes(64 * 64);
  for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>((i / 3) % 4);
  const TCase cases[] = {
      {"one pixel", 1, {1}, 1, 1, false},
      {"long run", 8, run, 100, 50, false},
      {"stripes", 2, stripes, 64, 64, false},
      // Enough different strings to fill the table and clear it.
      {"noise fills the table", 8, RandomPixels(40000, 256, 1), 200, 200, false},
      {"few colors", 3, RandomPixels(3000, 5, 2), 60, 50, false},
      {"interlaced", 4, RandomPixels(9 * 13, 16, 3), 13, 9, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLossyResult lossy = EncodeLossy(c.bits, c.pixels, c.width, c.height, c.interlaced, 0);
    EXPECT_EQ(lossy.data, Encode(enLZW, c.bits, c.pixels, c.width, c.height, c.interlaced));
    EXPECT_EQ(lossy.written, c.pixels);
  }
}

// Every pixel decodes to what the encoder says it wrote and lies within the
// tolerance of its own; transparent pixels stay where they were, and no
// other pixel takes the transparent index; the data is smaller.
TEST(LossyLZWEncoder, PixelsStayWithinToleranceAndDecodeAsWritten) {
  struct TCase {
    const char* name;
    int tolerance;
    int transparent;
    bool interlaced;
  };
  const TCase cases[] = {
      {"light", 4, -1, false},
      {"heavy", 40, -1, false},
      // Far past the largest distance there is: any opaque color may do.
      {"boundless", 1000000, -1, false},
      {"transparent holes", 20, 100, false},
      {"interlaced", 20, 100, true},
  };
  const int width = 120, height = 61;
  Bytes source = NoisyGradient(width, height, 6, 5);
  // Holes of the transparent index, and pixels of its neighbours beside them.
  for (int y = 10; y < 30; ++y) {
    for (int x = 40; x < 70; ++x) source[static_cast<std::size_t>(y) * width + x] = x % 3 == 0 ? 100 : 99 + x % 3;
  }
  const Bytes exact = Encode(enLZW, 8, source, width, height);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLossyResult lossy = EncodeLossy(8, source, width, height, c.interlaced, c.tolerance, c.transparent);
    EXPECT_EQ(Decode(lossy.data, width, height, c.interlaced).pixels, lossy.written);
    EXPECT_LT(lossy.data.size(), Encode(enLZW, 8, source, width, height, c.interlaced).size());
    int changed = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
      // Gray levels: the distance is sqrt(3) times the difference of levels.
      const int diff = std::abs(lossy.written[i] - source[i]);
      ASSERT_LE(3 * diff * diff, std::int64_t{c.tolerance} * c.tolerance) << "pixel " << i;
      if (c.transparent >= 0) {
        ASSERT_EQ(lossy.written[i] == c.transparent, source[i] == c.transparent) << "pixel " << i;
      }
      changed += diff != 0;
    }
    EXPECT_GT(changed, 0);
  }
  EXPECT_LT(EncodeLossy(8, source, width, height, false, 40).data.size(),
            EncodeLossy(8, source, width, height, false, 4).data.size());
  EXPECT_LT(EncodeLossy(8, source, width, height, false, 4).data.size(), exact.size());
}

// A run of one color may not drift: a flat area of a color without an
// exact twin elsewhere is coded with its own color, though a string of a
// color within the tolerance would be longer.
TEST(LossyLZWEncoder, ErrorsDoNotAccumulateAlongARun) {
  const int width = 200, height = 20;
  Bytes source(static_cast<std::size_t>(width) * height, 60);
  // The first rows are level 64, the rest level 60: four levels (6.9 in
  // distance) apart, within a tolerance of 8 for one pixel but not for a run.
  for (int i = 0; i < 2 * width; ++i) source[i] = 64;
  const TLossyResult lossy = EncodeLossy(8, source, width, height, false, 8);
  int drifted = 0;
  for (std::size_t i = 2 * width; i < source.size(); ++i) drifted += lossy.written[i] != 60;
  // Only where a string starts on the old color before the new one takes over.
  EXPECT_LT(drifted, width / 4) << drifted;
}

// An error that is seen in more frames costs more: with the top half of
// the frame weighted 30 times, fewer of its pixels change than below.
TEST(LossyLZWEncoder, ErrorsSeenLongerCostMore) {
  const int width = 100, height = 60;
  const Bytes source = NoisyGradient(width, height, 6, 9);
  std::vector<std::uint8_t> weights(source.size(), 1);
  std::fill(weights.begin(), weights.begin() + weights.size() / 2, std::uint8_t{30});
  const TLossyResult lossy = EncodeLossy(8, source, width, height, false, 40, -1, weights);
  EXPECT_EQ(Decode(lossy.data, width, height).pixels, lossy.written);
  int top = 0, bottom = 0;
  for (std::size_t i = 0; i < source.size(); ++i) (i < source.size() / 2 ? top : bottom) += lossy.written[i] != source[i];
  EXPECT_LT(2 * top, bottom) << top << " " << bottom;
}

// Free pixels may turn transparent or opaque; what each then shows stays
// within the tolerance of what it is meant to show, and the stream decodes
// as the coder says. A transparent pixel whose picture under it lies far
// from what shows through it (past the tolerance) is still written as it
// is, and the opaque pixels after it still fit: its error spills on to
// none of them.
TEST(LossyLZWEncoder, FreePixelsShowWhatTheyAreMeantTo) {
  const int width = 64, height = 8, tolerance = 20, t = 0;
  Bytes source(static_cast<std::size_t>(width) * height);
  TLossyOptions options;
  options.Tolerance = tolerance;
  // 200 entries, exactly: pixels of index 250 have no color.
  const std::vector<std::uint8_t> ramp = GrayRamp();
  options.Colors = std::vector<std::uint8_t>(ramp.begin(), ramp.begin() + 3 * 200);
  options.TransparentIndex = t;
  options.Free.assign(source.size(), 0);
  options.Meant.assign(3 * source.size(), 0);
  options.Shown.assign(3 * source.size(), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      // Runs of four: transparent and free over a picture far from what
      // shows through; opaque, fixed; opaque and free over something near.
      const int kind = (x / 4 + y) % 3;
      source[i] = static_cast<std::uint8_t>(kind == 0 ? t : 100 + (x + y) % 5);
      options.Free[i] = kind != 1;
      const int meant = kind == 0 ? 200 : source[i];
      // Now and then a free pixel without a color: it stays as it is.
      if (kind == 2 && x % 7 == 0) source[i] = 250;
      const int shown = kind == 0 ? 10 : source[i] + 3;
      std::fill_n(options.Meant.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, static_cast<std::uint8_t>(meant));
      std::fill_n(options.Shown.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, static_cast<std::uint8_t>(shown));
    }
  }
  Bytes written = source;
  TMemoryStream out;
  EncodeLossyLZWData(out, 8, 256, written.data(), false, width, height, options);
  EXPECT_EQ(Decode(out.Bytes(), width, height).pixels, written);
  int turned = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (written[i] == source[i]) continue;
    ASSERT_NE(source[i], 250) << "pixel " << i;
    // Elsewhere only the color may change.
    if (!options.Free[i]) ASSERT_NE(written[i], t) << "pixel " << i;
    const int meant = options.Meant[3 * i];
    const int shows = written[i] == t ? options.Shown[3 * i] : written[i];
    ASSERT_LE(3 * (shows - meant) * (shows - meant), tolerance * tolerance) << "pixel " << i;
    turned += (written[i] == t) != (source[i] == t);
  }
  EXPECT_GT(turned, 0);
}

TEST(LossyLZWEncoder, ColorNotInTableLeavesThePixels) {
  TLossyOptions options;
  options.Tolerance = 50;
  options.Colors = GrayRamp();
  options.Colors.resize(3 * 16);
  Bytes pixels = {3, 4, 5, 16};
  const Bytes before = pixels;
  TMemoryStream out;
  try {
    EncodeLossyLZWData(out, 4, 16, pixels.data(), false, 4, 1, options);
    ADD_FAILURE() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), sColorNotInTable);
  }
  EXPECT_EQ(pixels, before);
}

}  // namespace
}  // namespace animgraph::lzwtest
