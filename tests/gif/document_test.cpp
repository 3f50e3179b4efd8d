// The document model: defaults, versions, pixel access, ownership.

#include <gtest/gtest.h>

#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

// Runs the action and returns the message of the Exception it throws, or an empty string if it
// finishes. Exceptions that do not derive from Exception pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(Document, NewImageIsEmptyWithTheDefaultSettings) {
  TAnimgraph image;
  EXPECT_TRUE(image.GetEmpty());
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.StreamVersion(), svUnknown);
  EXPECT_EQ(image.ForcedFrame, -1);
  EXPECT_EQ(image.PaintBackground, 0x1FFFFFFFu);
  EXPECT_EQ(image.PaintFlags(), 0x068F);
  EXPECT_EQ(image.PlaybackSpeed, 100);
  EXPECT_EQ(image.ReductionMethod, rdWebCube);
  EXPECT_EQ(image.ReductionBits, 8);
  EXPECT_EQ(image.EncodingKind, enLZW);
  EXPECT_EQ(image.MaxLoadPixels, std::size_t{1} << 28);
}

// The version is worked out anew on each call from what the image holds, so appending one block
// changes the answer without a load or a save. A nonzero aspect byte on its own leaves the result
// at sv87a.
TEST(Document, VersionNeededByTheFrames) {
  TAnimgraph image;
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // Taken before the move, which leaves the unique_ptr null; the list owns the frame from then on.
  TGIFSubImage* f = frame.get();
  image.Frames().Append(std::move(frame));
  image.Header().Screen().AspectByte = 49;
  EXPECT_EQ(image.StreamVersion(), sv87a);
  f->Extensions().Append(std::make_unique<TGIFGraphicControlExtension>(f));
  EXPECT_EQ(image.StreamVersion(), sv89a);
}

TEST(Document, PixelAccessIsChecked) {
  TAnimgraph image;
  TGIFSubImage frame(&image);
  frame.SetFrameBounds(0, 0, 3, 2);
  // RowPointer works straight after SetFrameBounds, with no EnsurePixels call in between. A 3x2
  // frame has columns 0 to 2 and rows 0 to 1, so this writes its last pixel, and x = 3 or row 2 is
  // the first value out of range.
  frame.RowPointer(1)[2] = 7;
  EXPECT_EQ(frame.PixelAt(2, 1), 7);
  EXPECT_EQ(ErrorOf([&] { frame.PixelAt(3, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame.RowPointer(2); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame.PixelAt(-1, 0); }), "Invalid pixel coordinates");

  TGIFSubImage flat(&image);
  // With a width of 0 no coordinate is valid: asking for the buffer reports the empty image, while
  // reading a pixel reports the coordinates.
  flat.SetFrameBounds(0, 0, 0, 5);
  EXPECT_EQ(ErrorOf([&] { flat.EnsurePixels(); }), "Image is empty");
  EXPECT_EQ(ErrorOf([&] { flat.PixelAt(0, 0); }), "Invalid pixel coordinates");
}

TEST(Document, FrameResetKeepsItsPosition) {
  TAnimgraph image;
  TGIFSubImage frame(&image);
  frame.SetFrameBounds(4, 5, 2, 2);
  frame.Extensions().Append(std::make_unique<TGIFCommentExtension>(&frame));
  frame.Reset();
  EXPECT_EQ(frame.Left(), 4);
  EXPECT_EQ(frame.Top(), 5);
  EXPECT_EQ(frame.Width(), 0);
  EXPECT_EQ(frame.PixelCount(), 0u);
  EXPECT_EQ(frame.Extensions().ItemCount(), 0);
  EXPECT_TRUE(frame.IsEmpty());
}

TEST(Document, EqualsComparesIdentity) {
  GifBytes g;
  g.Header(1, 1, 0x80).Colors(2).Descriptor(0, 0, 1, 1).ImageData(1, {1}, 1, 1).Trailer();
  WatchedImage a, b;
  ASSERT_EQ(a.Load(g.Get()), "");
  ASSERT_EQ(b.Load(g.Get()), "");
  // Both images come from the same bytes, so a comparison by content would call them equal.
  EXPECT_FALSE(a.Image.Equals(&b.Image));
  EXPECT_TRUE(a.Image.Equals(&a.Image));
}

TEST(Document, DestroyingAFrameDetachesItOnce) {
  TAnimgraph image;
  for (int i = 0; i < 3; ++i) image.Frames().Append(std::make_unique<TGIFSubImage>(&image));
  // The list owns this frame, so the frame's destructor has to take it off the list; a stale entry
  // would be freed a second time later.
  delete image.Frames().FrameAt(1);
  EXPECT_EQ(image.Frames().ItemCount(), 2);
  image.Frames().DeleteAt(0);
  EXPECT_EQ(image.Frames().ItemCount(), 1);
  // The image's own destruction frees the last frame exactly once (ASan checks).
}

TEST(Document, AssigningAHeaderFromAColorTable) {
  TAnimgraph image;
  TAnimgraph other;
  other.GlobalColors().AppendColor(0x0000FF);
  image.Header().Screen().LogicalWidth = 9;
  // Assigning a color table replaces the whole header: the width of 9 set above falls back to 0
  // and the one color arrives.
  image.Header().Assign(&other.GlobalColors());
  EXPECT_EQ(image.Header().Screen().LogicalWidth, 0);
  EXPECT_EQ(image.GlobalColors().Count(), 1);
  EXPECT_EQ(ErrorOf([&] { image.Header().Assign(&image.Frames()); }),
            "Cannot assign a TAnimgraphList to a TGIFHeader");
}

TEST(Document, FormDataIsALengthAndOneGIFStream) {
  GifBytes g;
  g.Header(1, 1, 0x80).Colors(2).Descriptor(0, 0, 1, 1).ImageData(1, {1}, 1, 1).Trailer();
  WatchedImage source;
  ASSERT_EQ(source.Load(g.Get()), "");
  TMemoryStream form;
  source.Image.WriteFormData(form);
  Bytes bytes = form.Bytes();
  ASSERT_GE(bytes.size(), 4u);
  // The length prefix is little-endian and does not count its own four bytes: a form of 40 bytes
  // would start with 36, 0, 0, 0.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, int(bytes.size() - 4));
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 10), "GIF87a");
  // Rewinds to the length prefix, where ReadFormData has to start.
  form.SetPosition(0);
  TAnimgraph copy;
  copy.ReadFormData(form);
  ASSERT_EQ(copy.Frames().ItemCount(), 1);
  EXPECT_EQ(copy.Frames().FrameAt(0)->PixelAt(0, 0), 1);
}

// A small stream fits a file's buffer, so a full disk shows only at close.
TEST(Document, SavingOntoAFullDiskFails) {
  GifBytes g;
  g.Header(2, 1, 0x80).Colors(2).Descriptor(0, 0, 2, 1).ImageData(1, {1, 0}, 2, 1).Trailer();
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  // /dev/full is a Linux device that opens normally and refuses written data for lack of space.
  // The image and the header save separately, so each must report the failure itself.
  EXPECT_EQ(ErrorOf([&] { w.Image.SaveToFile("/dev/full"); }), "Stream write error");
  EXPECT_EQ(ErrorOf([&] { w.Image.Header().SaveToNamedFile("/dev/full"); }), "Stream write error");
}

}  // namespace
}  // namespace animgraph::test
