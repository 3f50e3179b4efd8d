// The four glyph pictures of the demo: the structure each must have, read
// back from the bytes the program carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/glyph_data.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/base/stream.h"
#include "tests/support/gif_bytes.h"

namespace animgraph {
namespace {

// What one carried picture must look like: both tests read a picture and compare it with its row.
// data is a reference, so a row stands for the program's own picture and holds no copy of it.
struct GlyphCase {
  const char* file;
  const TStoredPicture& data;
  int screenWidth, screenHeight;
  int colors;
  int frames;
  int loopCount;
  std::vector<int> delays;  // one entry: every frame
  TDisposalKind disposal;
  int transparent;  // -1: none
  // The smallest and largest frame size, to be met exactly: widths of 15 to 25 want one frame 15
  // wide and one 25 wide. A minHeight of 1 switches the lower height check off.
  int minWidth, maxWidth, minHeight, maxHeight;
  bool moves;       // frames at changing positions
  bool interlaced;  // every frame
  int aspect;
};

const GlyphCase kGlyphs[] = {
    {"kinekey1_glyph.gif", Kinekey1GlyphData, 25, 32, 16, 29, 99, {3}, dsRestoreBackground, 14, 15, 25, 7, 30, true, false, 0},
    {"kinekey1_hover.gif", Kinekey1HoverData, 80, 57, 64, 10, 32000, {10}, dsRestoreBackground, 63, 49, 56, 52, 57, true, false, 0},
    {"kinekey2_glyph.gif", Kinekey2GlyphData, 88, 31, 128, 3, 6, {200, 100, 15}, dsKeep, 127, 84, 88, 1, 31, false, true, 1},
    {"kinekey2_hover.gif", Kinekey2HoverData, 32, 32, 256, 40, 1000, {1}, dsUnspecified, -1, 32, 32, 32, 32, false, false, 0},
};

TEST(GlyphPictures, CarriedBytesAreTheStoredFilesBehindTheirLength) {
  for (const GlyphCase& c : kGlyphs) {
    const test::Bytes file = test::ReadFileBytes(std::string(ANIMGRAPH_SOURCE_DIR) + "/app/glyphs/" + c.file);
    // Four bytes more than the file: the length stands in front of it. Asserted, since the
    // comparisons below read as far as this size.
    ASSERT_EQ(c.data.Size, file.size() + 4) << c.file;
    const std::size_t n = file.size();
    // The length with its lowest byte first: a file of 0x1234 bytes is carried behind 34 12 00 00.
    const std::uint8_t length[4] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
    EXPECT_TRUE(std::equal(length, length + 4, c.data.Bytes)) << c.file;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), c.data.Bytes + 4)) << c.file;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a") << c.file;
  }
}

TEST(GlyphPictures, StructureOfEachPicture) {
  for (const GlyphCase& c : kGlyphs) {
    SCOPED_TRACE(c.file);
    TAnimgraph image;
    std::vector<std::string> warnings;
    image.OnParseWarning = [&](TObject*, int, const std::string& m) { warnings.push_back(m); };
    // The view begins at the length, not at the GIF header.
    TBytesViewStream stream(c.data.Bytes, c.data.Size);
    image.ReadFormData(stream);
    EXPECT_TRUE(warnings.empty());

    const TScreenDescriptorRec& screen = image.Header().Screen();
    EXPECT_EQ(screen.LogicalWidth, c.screenWidth);
    EXPECT_EQ(screen.LogicalHeight, c.screenHeight);
    EXPECT_EQ(screen.AspectByte, c.aspect);
    EXPECT_TRUE(screen.ScreenFlags & 0x80);
    EXPECT_EQ(image.GlobalColors().Count(), c.colors);
    // The loop below asks for this many frames by index, so a wrong count ends the test here.
    ASSERT_EQ(image.Frames().ItemCount(), c.frames);

    // The minima start at 65536, above the largest size a 16-bit GIF field can hold, so the first
    // frame replaces them.
    int minW = 1 << 16, maxW = 0, minH = 1 << 16, maxH = 0;
    bool moved = false;
    for (int i = 0; i < c.frames; ++i) {
      SCOPED_TRACE(i);
      TGIFSubImage* frame = image.Frames().FrameAt(i);
      EXPECT_EQ(frame->LocalColors().Count(), 0);
      EXPECT_EQ(frame->IsInterlaced(), c.interlaced);
      // The looping extension only in front of the first frame, a control
      // block in front of every one.
      const TGIFExtensionList& extensions = frame->Extensions();
      ASSERT_EQ(extensions.ItemCount(), i == 0 ? 2 : 1);
      if (i == 0) {
        auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(0));
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->FLoopCount, c.loopCount);
      }
      const TGIFGraphicControlExtension* control = frame->ControlExt();
      ASSERT_NE(control, nullptr);
      // A single delay holds for all frames; with several, i picks its own. In the third picture
      // frame 2 gets 15, while in the first i reaches 28 and would run past the one entry.
      EXPECT_EQ(control->FrameDelay(), c.delays.size() == 1 ? c.delays[0] : c.delays[std::size_t(i)]);
      EXPECT_EQ(control->FrameDisposal(), c.disposal);
      EXPECT_EQ(control->HasTransparentIndex(), c.transparent >= 0);
      if (c.transparent >= 0) {
        EXPECT_EQ(control->TransparentIndex(), c.transparent);
      }
      minW = std::min<int>(minW, frame->Width());
      maxW = std::max<int>(maxW, frame->Width());
      minH = std::min<int>(minH, frame->Height());
      maxH = std::max<int>(maxH, frame->Height());
      EXPECT_LE(frame->Left() + frame->Width(), c.screenWidth);
      EXPECT_LE(frame->Top() + frame->Height(), c.screenHeight);
      const TGIFSubImage* first = image.Frames().FrameAt(0);
      // Compared with frame 0 and kept once true, so one frame standing elsewhere is enough.
      moved = moved || frame->Left() != first->Left() || frame->Top() != first->Top();
    }
    EXPECT_EQ(minW, c.minWidth);
    EXPECT_EQ(maxW, c.maxWidth);
    if (c.minHeight > 1) {
      EXPECT_EQ(minH, c.minHeight);
    }
    EXPECT_EQ(maxH, c.maxHeight);
    // One-sided: a picture listed with moves false is not held to standing still.
    if (c.moves) {
      EXPECT_TRUE(moved);
    }
  }
}

}  // namespace
}  // namespace animgraph
