// The image on the clipboard: "GIF Image" beside the bitmap, pasting either
// back, and what happens when the clipboard or the data fail.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif/document.h"
#include "gif/startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/clipboard/clipboard.h"
#include "platform/base/stream.h"
#include "tests/support/failure_of.h"
#include "tests/support/gif_bytes.h"

namespace animgraph {
namespace {

using test::Bytes;
using test::FailureOf;

// Two images that give equal bytes here agree in everything the stream stores, so the tests
// compare these bytes instead of going through frames and extensions one by one.
Bytes SavedBytes(TAnimgraph& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

// The length comes from GlobalSize, so a comparison with SavedBytes also fails on a block larger
// than the stream. A handle that cannot be locked gives an empty result.
Bytes BlockBytes(HANDLE block) {
  TGlobalLock lock(block);
  if (lock.Bytes() == nullptr) return {};
  return Bytes(lock.Bytes(), lock.Bytes() + GlobalSize(block));
}

// The returned handle owns the block; callers lend it out with get() and must keep the owner alive
// meanwhile.
TGlobalHandle BlockOf(const Bytes& bytes) {
  TGlobalHandle block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  TGlobalLock lock(block.get());
  std::memcpy(lock.Bytes(), bytes.data(), bytes.size());
  return block;
}

class ImageClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeAnimgraph();
    TClipboard().Clear();
    Animation.LoadFromFile(test::DataPath("corpus/animated_loop.gif"));
    // With a single frame, a pasted GIF could not be told from a pasted bitmap by its frame count.
    ASSERT_GT(Animation.Frames().ItemCount(), 1);
  }
  void TearDown() override {
    // Disarms a simulated failure the test did not use up, so that it cannot hit the next test.
    FailNextGlobalAllocs(0);
    TClipboard().Clear();
    FinalizeAnimgraph();
  }
  // Opens the clipboard itself, because formats can be enumerated only while it is open. The tests
  // call this when their own TClipboard is not explicitly open.
  std::vector<std::uint16_t> Formats() {
    TClipboard clipboard;
    clipboard.Open();
    return ClipboardFormats();
  }

  TAnimgraph Animation;
};

TEST_F(ImageClipboard, CopyOffersTheBitmapAndTheWholeStream) {
  TClipboard clipboard;
  clipboard.Assign(Animation);
  clipboard.Open();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  ASSERT_TRUE(IsClipboardFormatAvailable(GifClipboardFormat));
  // The block still belongs to the clipboard, so it is only read here, not freed.
  EXPECT_EQ(BlockBytes(GetClipboardData(GifClipboardFormat)), SavedBytes(Animation));
  auto* bitmap = static_cast<TPixelMap*>(GetClipboardData(CF_BITMAP));
  ASSERT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
  EXPECT_EQ(bitmap->Width(), Animation.Width());
  EXPECT_EQ(bitmap->Height(), Animation.Height());
  TBitmap* still = Animation.ImageBitmap();
  // Samples columns and rows 0, 7, 14 and so on, and stops at the first mismatch.
  for (int y = 0; y < bitmap->Height(); y += 7)
    for (int x = 0; x < bitmap->Width(); x += 7) ASSERT_EQ(bitmap->PixelColor(x, y), still->Canvas().Pixel(x, y));
}

TEST_F(ImageClipboard, PastingGifImageGivesBackEveryFrameAndExtension) {
  TClipboard clipboard;
  clipboard.Assign(Animation);
  TAnimgraph pasted;
  // Both formats are on the clipboard. Had the bitmap been taken, there would be one frame instead
  // of the several SetUp insists on.
  ASSERT_TRUE(clipboard.Paste(pasted, {GifClipboardFormat, CF_BITMAP}));
  EXPECT_EQ(pasted.Frames().ItemCount(), Animation.Frames().ItemCount());
  EXPECT_EQ(SavedBytes(pasted), SavedBytes(Animation));

  // With no handle given, the image takes the open clipboard's own.
  TAnimgraph fetched;
  clipboard.Open();
  fetched.LoadFromClipboardFormat(GifClipboardFormat, nullptr, nullptr);
  clipboard.Close();
  EXPECT_EQ(SavedBytes(fetched), SavedBytes(Animation));
}

TEST_F(ImageClipboard, PastingTheBitmapMakesOneFrameReducedByTheImagesMethod) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(32, 8);
  // Red runs from 0 to 248, green from 255 down to 45, and blue reaches 31 * 7 = 217. All 256
  // colors differ, and most fit neither palette: pixel (1, 0) is (8, 255, 0), neither gray nor
  // made of multiples of 0x33, so an unreduced paste would fail.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) picture.Canvas().SetPixel(x, y, RGB(x * 8, 255 - y * 30, (x * y) & 0xFF));
  TClipboard clipboard;
  clipboard.Assign(picture);

  struct Case {
    TReductionMethod Method;
    bool (*Fits)(TColor);
  } cases[] = {
      {rdGrayScale, [](TColor c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c); }},
      {rdWebCube,
       [](TColor c) { return GetRValue(c) % 0x33 == 0 && GetGValue(c) % 0x33 == 0 && GetBValue(c) % 0x33 == 0; }},
  };
  for (const Case& c : cases) {
    TAnimgraph pasted;
    // Has to be set before the paste, since that is where the bitmap is converted.
    pasted.ReductionMethod = c.Method;
    // The GIF format is listed first but only a bitmap was assigned, so the paste falls through to
    // CF_BITMAP.
    ASSERT_TRUE(clipboard.Paste(pasted, {GifClipboardFormat, CF_BITMAP}));
    ASSERT_EQ(pasted.Frames().ItemCount(), 1);
    TGIFSubImage* frame = pasted.Frames().FrameAt(0);
    EXPECT_EQ(frame->Width(), 32);
    EXPECT_EQ(frame->Height(), 8);
    for (int i = 0; i < 32 * 8; ++i) {
      // Pixels holds color indexes, so each one is looked up in the frame's colors before it is
      // tested.
      const TColor color = frame->EffectiveColors().ColorAt(frame->Pixels()[i]);
      ASSERT_TRUE(c.Fits(color)) << int(c.Method) << " pixel " << i << " " << std::hex << color;
    }
  }
}

TEST_F(ImageClipboard, AnEmptyImageAddsNothing) {
  TBitmap picture;
  picture.SetSize(2, 2);
  TClipboard clipboard;
  // A bitmap is put there first, so the check can tell adding nothing from wiping what was there.
  clipboard.Assign(picture);
  const std::vector<std::uint16_t> before = Formats();

  TAnimgraph empty;
  clipboard.Open();
  // An arbitrary value: finding it unchanged shows that the call never wrote a format.
  std::uint16_t format = 0x1234;
  TClipboardData data;
  TPaletteHandle palette;
  empty.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, 0x1234);
  EXPECT_TRUE(data.Empty());
  EXPECT_EQ(palette, nullptr);
  clipboard.Close();
  EXPECT_EQ(Formats(), before);

  // Unlike the direct call above, assigning replaces the contents, so the earlier bitmap goes too
  // and nothing takes its place.
  clipboard.Assign(empty);
  EXPECT_TRUE(Formats().empty());
  TAnimgraph pasted;
  EXPECT_FALSE(clipboard.Paste(pasted, {GifClipboardFormat, CF_BITMAP}));
}

TEST_F(ImageClipboard, FailedAllocationLeavesTheBitmapAlone) {
  // The single failure falls on the GIF block, as the checks show: CF_BITMAP arrives, the GIF
  // format does not, and Assign swallows the error.
  FailNextGlobalAllocs(1);
  TClipboard clipboard;
  EXPECT_NO_THROW(clipboard.Assign(Animation));
  std::vector<std::uint16_t> formats = Formats();
  EXPECT_NE(std::find(formats.begin(), formats.end(), CF_BITMAP), formats.end());
  EXPECT_EQ(std::find(formats.begin(), formats.end(), GifClipboardFormat), formats.end());
}

TEST_F(ImageClipboard, RefusedBlockIsFreed) {
  // Counted after the animation is loaded, so a difference at the end can only come from the
  // refused save.
  const std::size_t blocks = LiveGlobalBlocks();
  // Not open: the clipboard takes nothing.
  std::uint16_t format = 0;
  TClipboardData data;
  TPaletteHandle palette;
  EXPECT_EQ(FailureOf([&] { Animation.SaveToClipboardFormat(format, data, palette); }),
            "Failed to store GIF on clipboard");
  EXPECT_EQ(LiveGlobalBlocks(), blocks);
}

TEST_F(ImageClipboard, LoadFailures) {
  const Bytes whole = SavedBytes(Animation);
  const Bytes cut(whole.begin(), whole.begin() + 40);
  TGlobalHandle corrupt = BlockOf(cut);
  TGlobalHandle text = BlockOf({'h', 'i'});
  TGlobalHandle stale = BlockOf(whole);
  // The raw value is kept before reset frees the block, which leaves a handle that no longer names
  // anything.
  HANDLE staleHandle = stale.get();
  stale.reset();
  TBitmap picture;
  picture.SetSize(2, 2);
  TClipboardData bitmap;
  TPaletteHandle palette;
  std::uint16_t bitmapFormat = 0;
  picture.SaveToClipboardFormat(bitmapFormat, bitmap, palette);

  TAnimgraph reader;
  // The same cut bytes are read directly from a stream first. The clipboard path must report this
  // very message, not its general one for unsupported formats.
  const std::string readerError = FailureOf([&] {
    TMemoryStream stream(cut);
    reader.LoadFromStream(stream);
  });
  ASSERT_NE(readerError, "");

  struct Case {
    const char* What;
    std::uint16_t Format;
    HANDLE Data;
    std::string Message;
  } cases[] = {
      {"a format of text", 1, text.get(), "Unsupported clipboard format"},
      {"no data on the clipboard", GifClipboardFormat, nullptr, "Unsupported clipboard format"},
      {"a freed block", GifClipboardFormat, staleHandle, "Unsupported clipboard format"},
      {"a block as the bitmap", CF_BITMAP, text.get(), "Unsupported clipboard format"},
      {"a bitmap as the GIF", GifClipboardFormat, bitmap.Handle(), "Unsupported clipboard format"},
      {"a cut stream", GifClipboardFormat, corrupt.get(), readerError},
  };
  TClipboard clipboard;
  // SetUp emptied the clipboard, so the case with null data looks for the image's own format there
  // and finds none.
  clipboard.Open();
  for (const Case& c : cases) {
    TAnimgraph image;
    EXPECT_EQ(FailureOf([&] { image.LoadFromClipboardFormat(c.Format, c.Data, nullptr); }), c.Message) << c.What;
  }
}

}  // namespace
}  // namespace animgraph
