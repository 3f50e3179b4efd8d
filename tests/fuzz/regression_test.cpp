// Inputs the fuzzers found, kept as fixtures in tests/data/fuzz: each loads
// with the result it should have, and what loaded survives a save with
// either encoder.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/playback_watch.h"

namespace animgraph::test {
namespace {

std::string FixturePath(const std::string& name) { return DataPath("fuzz/" + name); }

std::vector<TGIFSubImage*> ImageFrames(TAnimgraph& image) {
  std::vector<TGIFSubImage*> frames;
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    if (!image.Frames().FrameAt(i)->IsEmpty()) frames.push_back(image.Frames().FrameAt(i));
  }
  return frames;
}

// The load_save fuzzer's property: saved with LZW and with RLE, the image
// loads back with the same frames, bounds and pixels.
void ExpectRoundTrip(TAnimgraph& image, const std::string& name) {
  for (TEncodingKind kind : {enLZW, enRLE}) {
    SCOPED_TRACE(name + (kind == enRLE ? " RLE" : " LZW"));
    image.EncodingKind = kind;
    TMemoryStream saved;
    ASSERT_NO_THROW(image.SaveToStream(saved));
    WatchedImage copy;
    ASSERT_EQ(copy.Load(saved.Bytes()), "");
    std::vector<TGIFSubImage*> a = ImageFrames(image);
    std::vector<TGIFSubImage*> b = ImageFrames(copy.Image);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->FrameBounds(), b[i]->FrameBounds()) << "frame " << i;
      ASSERT_EQ(a[i]->PixelCount(), b[i]->PixelCount()) << "frame " << i;
      EXPECT_EQ(std::memcmp(a[i]->Pixels(), b[i]->Pixels(), a[i]->PixelCount()), 0) << "frame " << i;
    }
    EXPECT_EQ(copy.Image.GetWidth(), image.GetWidth());
    EXPECT_EQ(copy.Image.GetHeight(), image.GetHeight());
  }
}

// A frame whose read fails after its descriptor is destroyed while the
// screen has not yet grown to the frames before it. Its destruction used to
// go through the bounds setter: at 2,2 the screen refused to shrink below
// the first frame and the exception left the destructor (terminate); at 6,6
// the dropped frame grew the screen to 7x6.
TEST(FuzzRegression, FrameDroppedByAFailedLoadLeavesTheScreenAlone) {
  for (const char* name : {"dropped-frame-outside-screen.gif", "dropped-frame-past-screen.gif"}) {
    SCOPED_TRACE(name);
    WatchedImage w;
    EXPECT_EQ(w.Load(ReadFileBytes(FixturePath(name))), "Premature end of data");
    ASSERT_EQ(w.Image.Frames().ItemCount(), 1);
    EXPECT_EQ(w.Image.GetWidth(), 4);
    EXPECT_EQ(w.Image.GetHeight(), 4);
    ExpectRoundTrip(w.Image, name);
  }
}

// A frame without image that carried a local table: the table is not
// written, so it must not set the code size and the accepted indices of the
// frames without a table of their own. It did, and the reloaded copy then
// refused to save ("Color not in color table").
TEST(FuzzRegression, UnwrittenLocalTableDoesNotShapeTheSave) {
  WatchedImage w;
  ASSERT_EQ(w.Load(ReadFileBytes(FixturePath("imageless-frame-with-local-table.gif"))), "");
  ASSERT_GT(w.Image.Frames().FrameAt(0)->LocalColors().Count(), 0);
  ASSERT_TRUE(w.Image.Frames().FrameAt(0)->IsEmpty());
  Bytes first = w.Save();
  WatchedImage copy;
  ASSERT_EQ(copy.Load(first), "");
  EXPECT_EQ(copy.Save(), first);
  ExpectRoundTrip(w.Image, "imageless-frame-with-local-table.gif");
}

// Files on which optimizing changed what plays (the optimize fuzzer):
// - table-lent-to-later-frames.gif: no global table; frame 1 has no table
//   and is drawn with frame 0's palette. Packing frame 0's table by use
//   reordered it under frame 1, which turned black. A table another frame
//   draws with now keeps its order.
// - still-with-two-control-blocks.gif: a still with two control blocks, the
//   first opaque, the second transparent. Dropping the first as redundant
//   let the second take its place on the next load, and the still vanished.
//   A frame with more than one control block now keeps them.
// - animation-of-one-undrawn-frame.gif: a frame of undefined disposal and an
//   extensions-only frame after it. The painter never draws such a frame;
//   dropping the comment emptied the second frame, which is then not
//   written, and the still left is drawn. Beside a single picture, frames
//   without image now keep their extensions.
// - restore-previous-loop-point.gif: frames alternating restore to previous
//   and keep, the loop point on frame 2 (restore to previous). Frame 3 was
//   diffed against frame 1, which is under it in the first pass only: from
//   the second pass on, frame 2 restores the last frame's picture. A frame
//   whose walk back passes the loop point is not diffed.
// - restore-previous-wiped-on-repeat.gif: a restore-to-previous frame 0
//   with transparency, then a frame that covers it. Dropping frame 0's
//   disposal changed the second pass: the painter drew a restore-to-previous
//   frame 0 straight onto the screen, past the wipe of its area, so frame 1
//   showed through. The wipe now holds for every disposal. (A plain save of
//   the optimize fuzzer's input, whose second frame was cut short.)
//   The watch is the fuzzer's, repeating forever, so that files without a
//   looping extension play their second pass too.
TEST(FuzzRegression, OptimizingKeepsWhatTheseFilesShow) {
  const auto watch = [](TAnimgraph& image) { return WatchOverGray(image); };
  for (const char* name :
       {"table-lent-to-later-frames.gif", "still-with-two-control-blocks.gif", "animation-of-one-undrawn-frame.gif",
        "restore-previous-loop-point.gif", "restore-previous-wiped-on-repeat.gif"}) {
    SCOPED_TRACE(name);
    WatchedImage original;
    ASSERT_EQ(original.Load(ReadFileBytes(FixturePath(name))), "");
    const Bytes saved = original.Save();  // what a plain save keeps, as the fuzzer compares
    WatchedImage reference;
    ASSERT_EQ(reference.Load(saved), "");
    const std::vector<TShownPicture> before = watch(reference.Image);
    for (int steps = 1; steps <= kBestOptimizeSteps; ++steps) {
      SCOPED_TRACE(steps);
      WatchedImage image;
      ASSERT_EQ(image.Load(saved), "");
      image.Image.OptimizeAnimation(static_cast<TOptimizeSteps>(steps), rdNone);
      WatchedImage optimized;
      ASSERT_EQ(optimized.Load(image.Save()), "");
      EXPECT_EQ(watch(optimized.Image), before);
    }
  }
}

// A 208-byte PNG whose text chunk claims 808 MB: libpng buffered such a chunk
// whole, on the word of its length, before finding the data missing (the
// png fuzzer's malloc limit caught it). Such chunks are now skipped unread.
TEST(FuzzRegression, PngTextChunkLongerThanTheFileIsSkippedUnread) {
  const Bytes bytes = ReadFileBytes(FixturePath("text-chunk-of-800-megabytes.png"));
  TBytesViewStream stream(bytes.data(), bytes.size());
  TBitmap picture;
  EXPECT_THROW(LoadBitmapFromPNG(picture, stream), EInvalidGraphic);
  EXPECT_TRUE(picture.GetEmpty());
}

}  // namespace
}  // namespace animgraph::test
