// Reading and writing whole streams: header, dispatcher, tolerance rules,
// flag bytes and the version written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two different indices with the nonzero one first, so swapped pixels or a row left at 0 would
// show.
const Bytes kTwoPixels = {1, 0};

// Screen 2x1 with a 2-entry global table, one 2x1 frame.
GifBytes OneFrame() {
  // The stream is left without a trailer, so that a test can append further blocks before closing
  // it.
  GifBytes g;
  g.Header(2, 1, 0x80).Colors(2).Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1);
  return g;
}

TEST(StreamFormat, HeaderOnlyStreamsLoadAsEmptyDocuments) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  GifBytes plain, lower, prefixed;
  plain.Header(10, 20);
  lower.Header(10, 20, 0, 0, 0, "gif89a");
  // Four bytes in front of the signature are still accepted; the next test shows that five are
  // not.
  prefixed.Raw({1, 2, 3, 4}).Header(10, 20);
  for (const Case& c : {Case{"13 bytes", plain.Get()}, Case{"lower case", lower.Get()},
                        Case{"4 bytes in front", prefixed.Get()}}) {
    WatchedImage w;
    EXPECT_EQ(w.Load(c.bytes), "") << c.name;
    EXPECT_TRUE(w.Image.GetEmpty()) << c.name;
    EXPECT_EQ(w.Image.GetWidth(), 10) << c.name;
    EXPECT_EQ(w.Image.GetHeight(), 20) << c.name;
    EXPECT_THAT(w.Messages(), IsEmpty()) << c.name;
  }
}

TEST(StreamFormat, SignatureFiveBytesInIsRefusedAndTheStreamRewinds) {
  GifBytes g;
  g.Raw({1, 2, 3, 4, 5}).Header(1, 1);
  WatchedImage w;
  TMemoryStream stream(g.Get());
  // Fixes the starting point that the position check at the end compares with.
  stream.SetPosition(0);
  EXPECT_THROW(
      {
        try {
          // The inner handler checks the message and throws again, because EXPECT_THROW must still
          // see the exception to check its type.
          w.Image.LoadFromStream(stream);
        } catch (const GIFException& e) {
          EXPECT_STREQ(e.what(), "Invalid GIF signature");
          throw;
        }
      },
      GIFException);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(StreamFormat, ZeroBytesBetweenBlocksAreSkipped) {
  GifBytes g = OneFrame();
  // Three zeros stand before the second descriptor and one before the trailer. They must produce
  // neither a frame nor a warning.
  g.Raw({0, 0, 0}).Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Raw({0}).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_EQ(w.Image.Frames().ItemCount(), 2);
  EXPECT_THAT(w.Messages(), IsEmpty());
}

TEST(StreamFormat, StrayByteEndsTheBlockSequence) {
  GifBytes g = OneFrame();
  // The stray byte stops the reading of blocks, so the complete frame behind it is not loaded.
  // What follows is then no trailer, which accounts for the second warning.
  g.Raw({0x99}).Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_EQ(w.Image.Frames().ItemCount(), 1);
  EXPECT_THAT(w.Messages(), ElementsAre("Unknown GIF block type", "Invalid Image trailer"));
  EXPECT_EQ(w.Warnings[0].Sender, &w.Image.Frames());
  EXPECT_EQ(w.Warnings[0].Severity, 1);
}

TEST(StreamFormat, ZeroAfterAnExtensionEndsAFrameWithoutImage) {
  GifBytes g;
  // The comment already opens a frame, so this zero stands where another extension or a descriptor
  // is due. It closes the frame with only the comment in it, and the descriptor behind it starts
  // frame 1. Between finished frames the same byte passes silently.
  g.Header(2, 1, 0x80).Colors(2).Comment("hi").Raw({0}).Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_THAT(w.Messages(), ElementsAre("Invalid extension introducer"));
  ASSERT_EQ(w.Image.Frames().ItemCount(), 2);
  EXPECT_TRUE(w.Image.Frames().FrameAt(0)->IsEmpty());
  EXPECT_EQ(w.Image.Frames().FrameAt(0)->Extensions().ItemCount(), 1);
  EXPECT_FALSE(w.Image.Frames().FrameAt(1)->IsEmpty());
}

TEST(StreamFormat, CommentAfterTheLastImageIsWrittenBackInPlace) {
  GifBytes g = OneFrame();
  g.Comment("end").Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  // The comment has no image to belong to, so it is held by a second frame that is empty.
  ASSERT_EQ(w.Image.Frames().ItemCount(), 2);
  EXPECT_TRUE(w.Image.Frames().FrameAt(1)->IsEmpty());
  Bytes saved = w.Save();
  // Extension introducer, comment label, length 3, the text, the zero that ends the sub-blocks,
  // and the trailer.
  Bytes tail = {0x21, 0xFE, 3, 'e', 'n', 'd', 0, 0x3B};
  // Must hold before the subtraction below, which would otherwise step in front of the first saved
  // byte.
  ASSERT_GE(saved.size(), tail.size());
  EXPECT_EQ(Bytes(saved.end() - static_cast<long>(tail.size()), saved.end()), tail);
}

TEST(StreamFormat, ScreenGrowsSilentlyToHoldItsFrames) {
  GifBytes g;
  // The frame ends at 3 + 2 = 5 across and 4 + 1 = 5 down, so both sides of the 2x2 screen grow to
  // 5.
  g.Header(2, 2, 0x80).Colors(2).Descriptor(3, 4, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_EQ(w.Image.GetWidth(), 5);
  EXPECT_EQ(w.Image.GetHeight(), 5);
  EXPECT_THAT(w.Messages(), IsEmpty());
}

TEST(StreamFormat, FramePastThe16BitScreenLimitClampsTheScreenWithAWarning) {
  GifBytes g;
  // The right edge is 65535 + 2 = 65537, more than a 16-bit width can hold, so the width stops at
  // 65535.
  g.Header(10, 10, 0x80).Colors(2).Descriptor(65535, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_EQ(w.Image.GetWidth(), 65535);
  EXPECT_THAT(w.Messages(), ElementsAre("Image exceeds Logical Screen size"));
}

TEST(StreamFormat, ZeroSizedFrameTakesTheScreenSize) {
  GifBytes g;
  // Only the width is 0, yet the height of 5 is replaced as well: the frame becomes 3x2, and its
  // data holds 6 pixels to match.
  g.Header(3, 2, 0x80).Colors(2).Descriptor(0, 0, 0, 5).ImageData(1, Bytes(6, 1), 3, 2).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  const TGIFSubImage* f = w.Image.Frames().FrameAt(0);
  EXPECT_EQ(f->Width(), 3);
  EXPECT_EQ(f->Height(), 2);
  EXPECT_THAT(w.Messages(), ElementsAre("Image exceeds Logical Screen size"));
  EXPECT_EQ(w.Warnings[0].Sender, f);
}

TEST(StreamFormat, FlagBytesAreRecomputedOnSave) {
  // Sorted global table (bit 3) read, and an interlaced frame with a local
  // table next to an interlaced frame without one.
  GifBytes g;
  g.Header(2, 1, 0x88).Colors(2);
  // 0x40 marks interlacing, 0x80 a local table, and the size field 7 means 2^(7 + 1) = 256
  // entries.
  g.Descriptor(0, 0, 2, 1, 0x40 | 0x80 | 7).Colors(256).ImageData(8, kTwoPixels, 2, 1, true);
  g.Descriptor(0, 0, 2, 1, 0x40).ImageData(8, kTwoPixels, 2, 1, true).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  Bytes s = w.Save();
  // Screen flags: global table, resolution 7 (deepest table 8 bits), not
  // sorted, size field 0 (2 entries).
  EXPECT_EQ(s[10], 0x80 | 0x70 | 0x00);
  // The first block follows 6 signature bytes, 7 bytes of screen descriptor and 2 colors of 3
  // bytes, at offset 19.
  std::size_t first = 13 + 2 * 3;
  // Confirms the image separator at that offset, as the flag byte is found by counting on from
  // here.
  ASSERT_EQ(s[first], 0x2C);
  // The flags follow the separator and four 16-bit words, 9 bytes in. 0x87 keeps the local table
  // bit and size 7 but not the 0x40 for interlacing.
  EXPECT_EQ(s[first + 9], 0x87) << "a frame with a local table is written non-interlaced";
  WatchedImage back;
  ASSERT_EQ(back.Load(s), "");
  EXPECT_FALSE(back.Image.Frames().FrameAt(0)->IsInterlaced());
  EXPECT_TRUE(back.Image.Frames().FrameAt(1)->IsInterlaced());
  // Changing the row order of a frame must not change what it shows.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(back.Image.Frames().FrameAt(i)->PixelAt(0, 0), 1);
    EXPECT_EQ(back.Image.Frames().FrameAt(i)->PixelAt(1, 0), 0);
  }
}

TEST(StreamFormat, ScreenFlagsWithoutAnyColorTable) {
  GifBytes g;
  g.Header(2, 1).Descriptor(0, 0, 2, 1).ImageData(1, {0, 0}, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  // 0x77 is resolution 7 in bits 4 to 6 and size field 7 in the low bits, with the global table
  // bit clear.
  EXPECT_EQ(w.Save()[10], 0x77);
}

TEST(StreamFormat, VersionWrittenFollowsTheFramesNotTheAspectByte) {
  GifBytes plain;
  // The last header argument, 49, is the aspect byte; although it is not zero, the version stays
  // 87a.
  plain.Header(2, 1, 0x80, 0, 49).Colors(2).Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  GifBytes controlled;
  // The graphic control extension is a GIF89a block, so its presence raises the version.
  controlled.Header(2, 1, 0x80).Colors(2).Control(0, 5).Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  WatchedImage a, b;
  ASSERT_EQ(a.Load(plain.Get()), "");
  ASSERT_EQ(b.Load(controlled.Get()), "");
  EXPECT_EQ(a.Image.StreamVersion(), sv87a);
  Bytes savedA = a.Save(), savedB = b.Save();
  EXPECT_EQ(std::string(savedA.begin(), savedA.begin() + 6), "GIF87a");
  EXPECT_EQ(b.Image.StreamVersion(), sv89a);
  EXPECT_EQ(std::string(savedB.begin(), savedB.begin() + 6), "GIF89a");
}

TEST(StreamFormat, SavingAnEmptyImageFailsAfterItsStartProgress) {
  TAnimgraph image;
  std::vector<std::pair<int, int>> progress;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& caption) {
    EXPECT_EQ(caption, "Saving...");
    progress.emplace_back(stage, percent);
  };
  TMemoryStream out;
  try {
    image.SaveToStream(out);
    // FAIL leaves the test at once, so reaching this line cannot be mistaken for the expected
    // exception.
    FAIL() << "saved an image without frames";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  // The end is reported even though saving throws, and at 0 percent, where a completed load
  // reports 100.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{psStarting, 0}, {psEnding, 0}}));
}

TEST(StreamFormat, LoadProgressRunsOncePerFrame) {
  GifBytes g = OneFrame();
  g.Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  TAnimgraph image;
  std::vector<std::pair<int, int>> progress;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& caption) {
    EXPECT_EQ(caption, "Loading...");
    progress.emplace_back(stage, percent);
  };
  TMemoryStream in(g.Get());
  image.LoadFromStream(in);
  // One call at the start, one for each of the two frames, and one at the end.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress.front(), std::make_pair(int(psStarting), 0));
  EXPECT_EQ(progress[1].first, psRunning);
  EXPECT_EQ(progress[2].first, psRunning);
  EXPECT_LT(progress[1].second, progress[2].second);
  EXPECT_EQ(progress.back(), std::make_pair(int(psEnding), 100));
}

TEST(StreamFormat, BrokenSecondFrameKeepsTheFirst) {
  GifBytes g = OneFrame();
  // Size field 7 announces 256 colors, or 768 bytes, but only 10 colors follow.
  g.Descriptor(0, 0, 2, 1, 0x80 | 7).Colors(10);  // local table cut short
  WatchedImage w;
  TMemoryStream in(g.Get());
  EXPECT_THROW(w.Image.LoadFromStream(in), GIFException);
  // The stream goes back to its start even though the first frame was read; that frame stays in
  // the image.
  EXPECT_EQ(in.Position(), 0);
  ASSERT_EQ(w.Image.Frames().ItemCount(), 1);
  EXPECT_EQ(w.Image.Frames().FrameAt(0)->PixelAt(0, 0), 1);
}

TEST(StreamFormat, DescriptorIntroducedByAnotherByteIsWrittenWithTheSeparator) {
  // After "Invalid extension introducer" any byte but 0 and 0x3B starts a descriptor.
  GifBytes g;
  // 0x42 stands in place of the separator. The words are left 0, top 0, width 2 and height 1, and
  // the last zero is the flag byte.
  g.Header(2, 1, 0x80).Colors(2).Comment("x").Raw({0x42}).Word(0).Word(0).Word(2).Word(1).Raw({0});
  g.ImageData(1, kTwoPixels, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_THAT(w.Messages(), ElementsAre("Invalid extension introducer"));
  ASSERT_EQ(w.Image.Frames().ItemCount(), 1);
  EXPECT_EQ(w.Image.Frames().FrameAt(0)->Descriptor().IntroByte, 0x42);
  WatchedImage back;
  // The odd byte is remembered in the descriptor but not saved, or the second load would warn
  // again.
  ASSERT_EQ(back.Load(w.Save()), "");
  EXPECT_THAT(back.Messages(), IsEmpty());
  EXPECT_EQ(back.Image.Frames().FrameAt(0)->PixelAt(0, 0), 1);
}

TEST(StreamFormat, PixelBudgetRefusesHugeFramesAndKeepsEarlierOnes) {
  GifBytes g = OneFrame();
  g.Descriptor(0, 0, 65535, 65535).Raw({8, 0}).Trailer();  // asks for 4 GiB in 30 bytes
  WatchedImage w;
  EXPECT_EQ(w.Load(g.Get()), "Image too large");
  EXPECT_EQ(w.Image.Frames().ItemCount(), 1);

  WatchedImage small;
  // Each frame has 2 pixels, so either fits a budget of 3 alone, but the second brings the total
  // to 4.
  small.Image.MaxLoadPixels = 3;
  GifBytes two = OneFrame();
  two.Descriptor(0, 0, 2, 1).ImageData(1, kTwoPixels, 2, 1).Trailer();
  EXPECT_EQ(small.Load(two.Get()), "Image too large") << "the budget counts the whole load";
  small.Image.MaxLoadPixels = 4;
  // Exactly 4 pixels are allowed. The frame kept from the failed load does not count against this
  // one.
  EXPECT_EQ(small.Load(two.Get()), "");
}

TEST(StreamFormat, EveryTruncationLoadsOrFailsCleanly) {
  Bytes whole = ReadFileBytes(DataPath("corpus/animated-red-blue.gif"));
  // Runs from the empty stream to the complete file, both included.
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    WatchedImage w;
    std::string error = w.Load(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    if (n == whole.size()) {
      EXPECT_EQ(error, "");
    }
    // Some cuts still load without an error; where one is reported, it must be one of these two
    // messages.
    if (!error.empty()) {
      EXPECT_TRUE(error == "Premature end of data" || error == "Unknown extension type") << n << ": " << error;
    }
  }
}

TEST(StreamFormat, ManyExtensionOnlyFramesLoadAndFreeInLinearTime) {
  GifBytes g;
  g.Header(1, 1);
  const int kFrames = 200000;
  // Each round writes a comment without text, followed by a zero that ends its frame without an
  // image. Work that grew with the square of 200000 frames would take billions of steps.
  for (int i = 0; i < kFrames; ++i) g.Raw({0x21, 0xFE, 0, 0});
  g.Trailer();
  // Held by pointer so that reset() frees the frames inside the test.
  auto image = std::make_unique<WatchedImage>();
  ASSERT_EQ(image->Load(g.Get()), "");
  EXPECT_EQ(image->Image.Frames().ItemCount(), kFrames);
  image.reset();
}

}  // namespace
}  // namespace animgraph::test
