// Row access over bitmaps: the writer's DIB layout and its hand-over to the
// target bitmap, the reader's in-place conversion, and the shared helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "color/dib.h"
#include "errors/error.h"
#include "gif/stream_io.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/palette.h"
#include "tests/support/failure_of.h"

namespace animgraph {
namespace {

using test::FailureOf;

// Info header fields the writer fills (offsets into the header block).
std::uint32_t InfoField(const TDIBWriter& writer, int offset) { return GetLE32(writer.HeaderBlock() + offset); }
// Byte offsets from the start of the info header. The color table follows directly at byte 40, so
// entry i sits at 40 + 4 * i and a full 256-entry table ends at byte 1064.
constexpr int kInfoWidth = 4, kInfoHeight = 8, kInfoColorsUsed = 32, kInfoColorsImportant = 36;
constexpr int kColorTable = 40;

// The row's bits are rounded up to a whole number of alignment units and then turned into bytes.
// For 5 pixels of 24 bits, 120 bits round up to 128, which is 16 bytes; with 16-bit alignment, 5 x
// 8 = 40 bits round up to 48, which is 6 bytes.
TEST(DIBHelpers, AlignedRowBytesPadsToTheAlignment) {
  struct Case {
    int count, bits, align, bytes;
  };
  const Case cases[] = {
      {5, 8, 32, 8}, {5, 24, 32, 16}, {4, 8, 32, 4}, {0, 8, 32, 0},
      {1, 1, 32, 4}, {33, 1, 32, 8},  {5, 4, 32, 4}, {5, 8, 16, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlignedRowBytes(c.count, c.bits, c.align), c.bytes) << c.count << " x " << c.bits << " / " << c.align;
  }
  // 65535 x 24 = 1572840 bits fill 49151.25 units of 32, so 49152 units of 4 bytes are needed.
  EXPECT_EQ(AlignedRowBytes(65535, 24, 32), 196608) << "the widest GIF frame at 24 bits";
}

// The pairs sit on both sides of the powers of two: 16 colors fit in 4 bits, 17 need 5. Zero
// colors give 0 bits, while a single color still takes 1 bit.
TEST(DIBHelpers, BitsForColorCountIsTheSmallestDepthThatHoldsTheColors) {
  const int expected[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {16, 4}, {17, 5}, {129, 8}, {256, 8}};
  for (const auto& e : expected) EXPECT_EQ(BitsForColorCount(e[0]), e[1]) << e[0] << " colors";
}

TEST(DIBHelpers, CheckGDIResultPassesNonZeroResultsThrough) {
  EXPECT_EQ(CheckGDIResult(7), 7);
  EXPECT_TRUE(CheckGDIResult(true));
  int object = 0;
  EXPECT_EQ(CheckGDIResult(&object), &object);
  auto owned = std::make_unique<int>(3);
  // Addresses are compared because an lvalue must come back as the very same object, with
  // ownership left where it was.
  EXPECT_EQ(&CheckGDIResult(owned), &owned);
  // The raw pointer is read before the move, since the moved-from unique_ptr is null afterwards.
  // The check must pass ownership through without replacing the object.
  int* raw = owned.get();
  const std::unique_ptr<int> moved = CheckGDIResult(std::move(owned));
  EXPECT_EQ(moved.get(), raw);
}

TEST(DIBHelpers, CheckGDIResultOfZeroRaisesTheLastErrorsText) {
  // The failure text depends on the last error code, which outlives a single call. Clearing it
  // first selects the fixed fallback text instead of a leftover error's message.
  SetLastError(0);
  EXPECT_THROW(CheckGDIResult(0), EOutOfResources);
  EXPECT_EQ(FailureOf([] { CheckGDIResult(0); }), "Out of system resources");
  EXPECT_EQ(FailureOf([] { CheckGDIResult(static_cast<int*>(nullptr)); }), "Out of system resources");
  std::unique_ptr<int> none;
  EXPECT_EQ(FailureOf([&] { CheckGDIResult(none); }), "Out of system resources");

  const std::string text = SystemErrorMessage(ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_FALSE(text.empty()) << "the platform names this error";
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  // The message is cut at 256 characters; substr returns a shorter text whole, so the comparison
  // holds for either length.
  EXPECT_EQ(FailureOf([] { CheckGDIResult(false); }), text.substr(0, 256));

  const std::uint32_t unknown = 0x7FFF1234;
  // The fallback is expected only if the platform has no text for this code, so the check is
  // skipped where it does supply one.
  if (SystemErrorMessage(unknown).empty()) {
    SetLastError(unknown);
    EXPECT_EQ(FailureOf([] { CheckGDIResult(0L); }), "Out of system resources") << "an error without text";
  }
  // Leaves no error code behind for tests that run later in the same process.
  SetLastError(0);
}

TEST(DIBWriter, ConstructionRefusesOtherFormatsAndEmptySizesWithoutTouchingTheTarget) {
  struct Case {
    TPixelFormat format;
    int width, height;
    const char* message;
  };
  const Case cases[] = {
      {pf1bit, 4, 4, "Unsupported PixelFormat"},  {pf4bit, 4, 4, "Unsupported PixelFormat"},
      {pf32bit, 4, 4, "Unsupported PixelFormat"}, {pfDevice, 4, 4, "Unsupported PixelFormat"},
      {pf8bit, 0, 4, "Invalid image dimensions"}, {pf24bit, 4, 0, "Invalid image dimensions"},
  };
  for (const Case& c : cases) {
    TBitmap target;
    // Each case constructs the writer twice, once to check the exception type and once to check
    // its text. The size cases use supported formats, so the format check cannot hide the size
    // check.
    EXPECT_THROW(TDIBWriter(target, c.format, c.width, c.height, nullptr), GIFException);
    EXPECT_EQ(FailureOf([&] { TDIBWriter(target, c.format, c.width, c.height, nullptr); }), c.message)
        << c.width << "x" << c.height;
    EXPECT_TRUE(target.Empty());
  }
}

TEST(DIBWriter, EightBitColorTableTakesThePaletteAndIsBlackBeyondIt) {
  const TPalette empty(std::vector<TPaletteEntry>{});
  // The flags byte has no place in the color table.
  const TPalette three({{10, 20, 30, PC_NOCOLLAPSE}, {255, 0, 0, 0}, {1, 2, 3, PC_RESERVED}});
  struct Case {
    const char* name;
    const TPalette* palette;
    std::vector<TRGBQuad> leading;  // expected first entries, blue, green, red, 0
  };
  const Case cases[] = {
      {"no palette", nullptr, {}},
      {"empty palette", &empty, {}},
      {"3 entries", &three, {{30, 20, 10, 0}, {0, 0, 255, 0}, {3, 2, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap target;
    TDIBWriter writer(target, pf8bit, 2, 2, c.palette);
    EXPECT_EQ(writer.HeaderBlock(), nullptr) << "nothing is allocated before the first row";
    // Called for its side effect: the first row request allocates the header and pixel blocks, and
    // the header checks below need them.
    writer.RowPointer(0);
    ASSERT_EQ(writer.HeaderSize(), 1064);
    EXPECT_EQ(InfoField(writer, 0), 40u);
    EXPECT_EQ(InfoField(writer, kInfoColorsUsed), 256u);
    // The important count records how many entries the caller's palette had, while the used count
    // stays at 256 whatever the palette's size.
    EXPECT_EQ(InfoField(writer, kInfoColorsImportant), c.leading.size());
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t* quad = writer.HeaderBlock() + kColorTable + 4 * i;
      const TRGBQuad want = static_cast<std::size_t>(i) < c.leading.size() ? c.leading[static_cast<std::size_t>(i)]
                                                                          : TRGBQuad{};
      ASSERT_EQ(std::vector<int>(quad, quad + 4),
                (std::vector<int>{want.rgbBlue, want.rgbGreen, want.rgbRed, want.rgbReserved}))
          << "entry " << i;
    }

    // The header checks have to come before this call, because finishing releases the writer's
    // blocks. The target then owns a palette of the full 256 entries, with black filling the rest.
    writer.Finish();
    EXPECT_EQ(target.PixelFormat(), pf8bit);
    ASSERT_NE(target.GetPalette(), nullptr);
    const std::vector<TPaletteEntry>& entries = target.GetPalette()->Entries();
    ASSERT_EQ(entries.size(), 256u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const TRGBQuad want = i < c.leading.size() ? c.leading[i] : TRGBQuad{};
      EXPECT_EQ(entries[i].peRed, want.rgbRed) << i;
      EXPECT_EQ(entries[i].peGreen, want.rgbGreen) << i;
      EXPECT_EQ(entries[i].peBlue, want.rgbBlue) << i;
    }
  }
}

// Rows are stored bottom-up in the DIB and arrive top-down in the target.
TEST(DIBWriter, RowsLieBottomUpInTheBlockAndArriveInOrder) {
  struct Case {
    TPixelFormat format;
    int bytesPerPixel, stride;
  };
  const int width = 5, height = 10;
  for (const Case& c : {Case{pf8bit, 1, 8}, Case{pf24bit, 3, 16}}) {
    SCOPED_TRACE(c.bytesPerPixel);
    // Gives each byte of the image its own non-zero value: k + 1 runs from 1 to at most 15 and the
    // row adds multiples of 16, up to 9 * 16 + 15 = 159. A misplaced row or byte therefore shows
    // up, and pixel data cannot pass for zero padding.
    auto value = [](int row, int k) { return static_cast<std::uint8_t>(row * 16 + k + 1); };
    // Declared outside the inner scope because it must outlive the writer, whose destruction
    // delivers the image.
    TBitmap target;
    {
      TDIBWriter writer(target, c.format, width, height, nullptr);
      // Rows in any order.
      for (int row : {3, 0, 9, 1, 2, 4, 5, 6, 7, 8}) {
        std::uint8_t* p = writer.RowPointer(row);
        for (int k = 0; k < width * c.bytesPerPixel; ++k) p[k] = value(row, k);
      }
      ASSERT_EQ(writer.Stride(), c.stride);
      EXPECT_EQ(writer.PixelBlockSize(), c.stride * height);
      EXPECT_EQ(writer.HeaderSize(), c.format == pf8bit ? 1064 : 40);
      // Row 0 is the last of ten rows in memory, 9 strides in: 72 bytes at 8 bits, 144 at 24 bits.
      // Row 9 opens the block.
      EXPECT_EQ(writer.RowPointer(0) - writer.PixelBlock(), 9 * c.stride);
      EXPECT_EQ(writer.RowPointer(9), writer.PixelBlock());
      EXPECT_EQ(InfoField(writer, kInfoWidth), 5u);
      EXPECT_EQ(InfoField(writer, kInfoHeight), 10u);
      EXPECT_EQ(GetLE16(writer.HeaderBlock() + 12), 1) << "planes";
      EXPECT_EQ(GetLE16(writer.HeaderBlock() + 14), c.bytesPerPixel * 8) << "bit count";
      if (c.format == pf24bit) {
        EXPECT_EQ(InfoField(writer, kInfoColorsUsed), 0u);
      }
      // The padding no one wrote stays zero.
      for (int k = width * c.bytesPerPixel; k < c.stride; ++k) EXPECT_EQ(writer.RowPointer(4)[k], 0) << k;
      EXPECT_TRUE(target.Empty()) << "the target waits for the writer to finish";
    }
    // Finish was not called here; leaving the scope destroyed the writer, and that alone handed
    // the image over.
    EXPECT_EQ(target.PixelFormat(), c.format);
    ASSERT_EQ(target.Width(), width);
    ASSERT_EQ(target.Height(), height);
    for (int row = 0; row < height; ++row) {
      const std::uint8_t* p = target.ScanLine(row);
      for (int k = 0; k < width * c.bytesPerPixel; ++k) ASSERT_EQ(p[k], value(row, k)) << "row " << row << " byte " << k;
    }
  }
}

TEST(DIBWriter, RowsOutsideTheImageRaiseTheRangeError) {
  TBitmap target;
  TDIBWriter writer(target, pf24bit, 3, 10, nullptr);
  // The nearest invalid rows on either side of the valid range 0 to 9.
  for (int row : {-1, 10}) {
    EXPECT_THROW(writer.RowPointer(row), EInvalidGraphicOperation);
    EXPECT_EQ(FailureOf([&] { writer.RowPointer(row); }), "Scan line index out of range") << row;
  }

  // A negative height is let through, but no row lies inside it.
  TBitmap other;
  // Construction refuses a zero size but not a negative one. No row can be both at least 0 and
  // below -4, so each request ends in the range error and not in a failed allocation.
  TDIBWriter upsideDown(other, pf8bit, 3, -4, nullptr);
  for (int row : {0, 1, 3, -1, -4}) {
    EXPECT_EQ(FailureOf([&] { upsideDown.RowPointer(row); }), "Scan line index out of range") << row;
  }
}

TEST(DIBWriter, WriterWithoutRowsLeavesTheTargetAsItWas) {
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(3, 2);
  // A marker byte that would be lost if either writer below replaced the bitmap. Their sizes also
  // differ from 3 x 2, so a hand-over would show there too.
  target.ScanLine(1)[0] = 0x5A;
  { TDIBWriter unused(target, pf8bit, 5, 5, nullptr); }
  TDIBWriter finished(target, pf24bit, 7, 7, nullptr);
  // Without a row request nothing was allocated, so finishing has no image to deliver, just like
  // destroying the unused writer above.
  finished.Finish();
  EXPECT_EQ(target.PixelFormat(), pf24bit);
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.Height(), 2);
  EXPECT_EQ(target.ScanLine(1)[0], 0x5A);
}

TEST(DIBWriter, FinishHandsTheImageOverOnce) {
  TBitmap target;
  TDIBWriter writer(target, pf8bit, 2, 2, nullptr);
  writer.RowPointer(1)[1] = 7;
  writer.Finish();
  EXPECT_EQ(writer.PixelBlock(), nullptr);
  EXPECT_EQ(writer.HeaderBlock(), nullptr);
  // A finished writer does not allocate a second image; asking it for a row is an error even when
  // the row is in range.
  EXPECT_EQ(FailureOf([&] { writer.RowPointer(0); }), "Image has no DIB");
  // Repeating the call must do nothing: the blocks are already gone, and the target has to keep
  // the image it received.
  writer.Finish();
  ASSERT_EQ(target.Width(), 2);
  EXPECT_EQ(target.ScanLine(1)[1], 7);
}

TEST(DIBWriter, ImpossibleSizesFailAsOutOfMemory) {
  TBitmap target;
  TDIBWriter huge(target, pf24bit, 65535, 65535, nullptr);  // 12.9 GB
  // Row 0 is in range, so the range check passes and the allocation is what fails. Construction
  // itself succeeded, since memory is requested only with the first row.
  EXPECT_THROW(huge.RowPointer(0), EOutOfMemory);
  EXPECT_EQ(FailureOf([&] { huge.RowPointer(0); }), "Failed to allocate memory for GIF DIB");
  EXPECT_EQ(huge.HeaderBlock(), nullptr) << "a failed allocation keeps no block";
  // A negative width also gets past construction and, with a valid row, surfaces as the allocation
  // error.
  TDIBWriter negative(target, pf8bit, -3, 3, nullptr);
  EXPECT_THROW(negative.RowPointer(0), EOutOfMemory);
  EXPECT_TRUE(target.Empty());
}

TEST(DIBReader, ReaderOnTheSameFormatChangesNothing) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(4, 3);
  bitmap.ScanLine(2)[5] = 0x81;
  TDIBReader reader(bitmap, pf24bit);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(bitmap.Width(), 4);
  // Equal pointers show that the reader works on the bitmap's own rows and not on a copy.
  EXPECT_EQ(reader.RowPointer(2), bitmap.ScanLine(2));
  EXPECT_EQ(reader.RowPointer(2)[5], 0x81);
  EXPECT_THROW(reader.RowPointer(3), EInvalidGraphicOperation);
}

TEST(DIBReader, ReaderConvertsAPalettedBitmapInPlace) {
  const TPalette palette({{200, 0, 0, 0}, {0, 100, 0, 0}, {1, 2, 3, 0}});
  // Outlives both the writer that fills it and the reader that converts it.
  TBitmap bitmap;
  {
    TDIBWriter writer(bitmap, pf8bit, 3, 2, &palette);
    for (int row = 0; row < 2; ++row) {
      // Shifting the index by the row gives 0, 1, 2 in row 0 and 1, 2, 0 in row 1, so all three
      // palette entries occur in both rows and swapped rows would be noticed.
      for (int x = 0; x < 3; ++x) writer.RowPointer(row)[x] = static_cast<std::uint8_t>((x + row) % 3);
    }
  }
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  {
    // Constructing the reader is what converts the bitmap; no row has to be read first.
    TDIBReader reader(bitmap, pf24bit);
    EXPECT_EQ(reader.Format(), pf24bit);
  }
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit) << "the conversion outlives the reader";
  for (int row = 0; row < 2; ++row) {
    const std::uint8_t* p = bitmap.ScanLine(row);
    for (int x = 0; x < 3; ++x) {
      const TPaletteEntry& want = palette.Entries()[static_cast<std::size_t>((x + row) % 3)];
      // Converted pixels are stored blue, green, red. Index 0, palette color (200, 0, 0), is
      // therefore expected as the bytes 0, 0, 200.
      EXPECT_EQ(std::vector<int>(p + 3 * x, p + 3 * x + 3), (std::vector<int>{want.peBlue, want.peGreen, want.peRed}))
          << "row " << row << " x " << x;
    }
  }
}

}  // namespace
}  // namespace animgraph
