// Extension blocks: classes chosen by label and identifier, their bytes, and
// the link between a frame and its graphic control extension.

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

// Returns the complete block as saved, from the 0x21 introducer and the label to the terminating
// 0, so tests can compare it with literal bytes.
Bytes Written(TGIFExtension& extension) {
  TMemoryStream out;
  extension.SaveToStream(out);
  return out.Bytes();
}

// A 1x1 image whose only frame stands behind the given extension bytes.
Bytes BehindExtension(const Bytes& extension) {
  GifBytes g;
  // The extension stands before the image descriptor, so the loader attaches it to that frame, and
  // tests find it at index 0 of frame 0.
  g.Header(1, 1, 0x80).Colors(2).Raw(extension).Descriptor(0, 0, 1, 1).ImageData(1, {1}, 1, 1).Trailer();
  return g.Get();
}

// Builds an application extension from its parts as given. The size byte is not derived from the
// identifier, so a longer identifier needs a matching size, and data must bring its own sub-block
// lengths and terminator.
Bytes AppBlock(const std::string& ident, const Bytes& data, int size = 11) {
  GifBytes g;
  g.Raw({0x21, 0xFF, size}).Text(ident).Raw(data);
  return g.Get();
}

// A first data sub-block of the given length that begins with the given
// bytes (zeros after them), the terminator, then more.
Bytes LeadingSubBlock(int length, const std::string& begins, const Bytes& more = {0}) {
  // One length byte plus that many zeros. The length must fit a byte, and the leading text must
  // fit the length: "NETSCAPE2" in a sub-block of 10 fills 9 bytes and leaves one 0.
  Bytes block(1 + length, 0);
  block[0] = static_cast<std::uint8_t>(length);
  std::copy(begins.begin(), begins.end(), block.begin() + 1);
  block.insert(block.end(), more.begin(), more.end());
  return block;
}

// A new extension loops with a count of 0 and has no buffer hint. The first sub-block is 3 bytes
// long: id 1, then the count as two little-endian bytes.
TEST(Extensions, NewLoopingExtensionBytes) {
  TAnimgraph image;
  TGIFSubImage frame(&image);
  TGIFAppExtNSLoop loop(&frame);
  GifBytes expected;
  expected.Raw({0x21, 0xFF, 0x0B}).Text("NETSCAPE2.0").Raw({3, 1, 0, 0, 0});
  EXPECT_EQ(Written(loop), expected.Get());
  // A nonzero hint adds a second sub-block of 5 bytes: id 2, then the value with its lowest byte
  // first, so 0x01020304 becomes 4, 3, 2, 1.
  loop.FBufferHint = 0x01020304;
  expected = GifBytes();
  expected.Raw({0x21, 0xFF, 0x0B}).Text("NETSCAPE2.0").Raw({3, 1, 0, 0, 5, 2, 4, 3, 2, 1, 0});
  EXPECT_EQ(Written(loop), expected.Get());
}

// The class is chosen from the identifier in the application header alone, compared with case.
// Whichever class reads a block must write the same bytes, so an identifier that is not a looping
// one keeps its sub-block boundaries too.
TEST(Extensions, ApplicationBlocksRoundTripByteForByte) {
  struct Case {
    const char* name;
    Bytes block;
    bool looping;
  };
  const Case cases[] = {
      {"ANIMEXTS keeps its identifier", AppBlock("ANIMEXTS1.0", {3, 1, 7, 0, 0}), true},
      {"buffer size sub-block kept", AppBlock("NETSCAPE2.0", {3, 1, 2, 0, 5, 2, 0, 1, 0, 0, 0}), true},
      {"unregistered identifier keeps its data", AppBlock("XMP DataXMP", {2, 'a', 'b', 1, 'c', 0}), false},
      {"NETSCAPE in lower case is someone else's", AppBlock("netscape2.0", {3, 1, 7, 0, 0}), false},
      // Data sub-blocks are data, whatever their length and content.
      {"data beginning with a loop identifier", AppBlock("XMP DataXMP", LeadingSubBlock(20, "NETSCAPE2.0")), false},
      {"data of 11 bytes that reads as a loop identifier",
       AppBlock("XMP DataXMP", LeadingSubBlock(11, "NETSCAPE2.0", {3, 1, 7, 0, 0})), false},
      {"data of 10 bytes", AppBlock("XMP DataXMP", LeadingSubBlock(10, "NETSCAPE2")), false},
  };
  for (const Case& c : cases) {
    WatchedImage w;
    ASSERT_EQ(w.Load(BehindExtension(c.block)), "") << c.name;
    const TGIFSubImage* frame = w.Image.Frames().FrameAt(0);
    ASSERT_EQ(frame->Extensions().ItemCount(), 1) << c.name;
    auto* ext = frame->Extensions().ExtensionAt(0);
    // Checks the choice of class apart from the bytes: a generic extension could also reproduce a
    // looping block exactly and would hide a wrong choice.
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(ext) != nullptr, c.looping) << c.name;
    EXPECT_EQ(Written(*ext), c.block) << c.name;
  }
}

// Only the first three bytes of the sub-block count, here 1, 5, 0: id 1 and a count of 5 + 0 * 256
// = 5. The rest must be skipped up to the stated length, or the next length byte would be read
// from the wrong place. Lengths 10 to 12 surround the 11 bytes of an identifier, and 255 is the
// longest sub-block possible. Saving drops the surplus and writes the 3-byte form.
TEST(Extensions, LoopCountIsReadFromALongFirstSubBlock) {
  for (int length : {3, 4, 10, 11, 12, 255}) {
    WatchedImage w;
    ASSERT_EQ(w.Load(BehindExtension(AppBlock("NETSCAPE2.0", LeadingSubBlock(length, "\x01\x05")))), "") << length;
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(w.Image.Frames().FrameAt(0)->Extensions().ExtensionAt(0));
    ASSERT_NE(loop, nullptr) << length;
    EXPECT_EQ(loop->FLoopCount, 5) << length;
    EXPECT_EQ(Written(*loop), AppBlock("NETSCAPE2.0", {3, 1, 5, 0, 0})) << length;
  }
}

// The three extra bytes belong to the header, not to the data. If they were not skipped, the 'x'
// (120) would be taken for the length of the first sub-block.
TEST(Extensions, LongerApplicationBlockIsIdentifiedByItsFirstElevenBytes) {
  // Block size 14: identifier, then 3 bytes that are skipped on read.
  Bytes block = AppBlock("NETSCAPE2.0xyz", {3, 1, 9, 0, 0}, 14);
  WatchedImage w;
  ASSERT_EQ(w.Load(BehindExtension(block)), "");
  auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(w.Image.Frames().FrameAt(0)->Extensions().ExtensionAt(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->FLoopCount, 9);
  // Written back with the standard block size.
  EXPECT_EQ(Written(*loop), AppBlock("NETSCAPE2.0", {3, 1, 9, 0, 0}));
}

// These blocks make the load fail, unlike a graphic control block cut short, which only warns. The
// message depends on where reading stops: an application block that ends right after its label has
// no identifier to choose a class by, so it is reported as an unknown type and not as a short
// read. A loop sub-block needs 3 bytes and a buffer sub-block 5, so 2 and 4 are invalid even
// though the bytes they announce are present.
TEST(Extensions, MalformedBlocksFailWithTheirMessages) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  const Case cases[] = {
      {"unknown label cut short", {0x21, 0x42, 5, 'a'}, "Premature end of data"},
      {"application block ends after its label", {0x21, 0xFF}, "Unknown extension type"},
      {"application block size 5", {0x21, 0xFF, 5, 'a', 'b', 'c', 'd', 'e', 0}, "Unsupported Application Extension block size"},
      {"short identifier", {0x21, 0xFF, 11, 'N', 'E', 'T'}, "Premature end of data"},
      {"loop sub-block of 2 bytes", AppBlock("NETSCAPE2.0", {2, 1, 0, 0}), "Invalid GIF data"},
      {"buffer sub-block of 4 bytes", AppBlock("NETSCAPE2.0", {4, 2, 0, 0, 0, 0}), "Invalid GIF data"},
      {"comment cut short", {0x21, 0xFE, 5, 'a'}, "Premature end of data"},
      {"plain text header cut short", {0x21, 0x01, 12, 0, 0}, "Premature end of data"},
  };
  const Bytes header = GifBytes().Header(1, 1).Get();
  for (const Case& c : cases) {
    Bytes file = header;
    file.insert(file.end(), c.bytes.begin(), c.bytes.end());
    WatchedImage w;
    EXPECT_EQ(w.Load(file), c.error) << c.name;
  }
}

// Nothing after the identifier: no loop count was read, and keeping the
// block would make up a count of 0 (forever).
TEST(Extensions, LoopingBlockCutAfterItsIdentifierIsAShortRead) {
  for (const char* ident : {"NETSCAPE2.0", "ANIMEXTS1.0"}) {
    GifBytes g;
    // The cut block follows a complete frame, so the test can show that the frame read earlier
    // survives the error and that the failed extension is left neither on it nor on a second
    // frame.
    g.Header(1, 1, 0x80).Colors(2).Descriptor(0, 0, 1, 1).ImageData(1, {1}, 1, 1).Raw(AppBlock(ident, {}));
    WatchedImage w;
    EXPECT_EQ(w.Load(g.Get()), "Premature end of data") << ident;
    ASSERT_EQ(w.Image.Frames().ItemCount(), 1) << ident;
    EXPECT_EQ(w.Image.Frames().FrameAt(0)->Extensions().ItemCount(), 0) << ident;
  }
  // A loop count that arrived stays when only the terminator is missing.
  WatchedImage w;
  // No image follows this extension, yet the load succeeds and a frame exists to hold it.
  ASSERT_EQ(w.Load(GifBytes().Header(1, 1).Raw(AppBlock("NETSCAPE2.0", {3, 1, 5, 0})).Get()), "");
  auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(w.Image.Frames().FrameAt(0)->Extensions().ExtensionAt(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->FLoopCount, 5);
}

// An unknown label is no error: the load gives one warning and keeps the block with its sub-block
// boundaries. Those cannot be rebuilt from joined data, as "Hello" and "World" would come back as
// a single sub-block of 10 bytes.
TEST(Extensions, UnknownLabelsAreKeptAndWrittenBackAsRead) {
  struct Case {
    const char* name;
    Bytes block;
  };
  const Case cases[] = {
      {"two sub-blocks", {0x21, 0x2A, 5, 'H', 'e', 'l', 'l', 'o', 5, 'W', 'o', 'r', 'l', 'd', 0}},
      {"gifsicle name", {0x21, 0xCE, 4, 'n', 'a', 'm', 'e', 0}},
      {"no data", {0x21, 0x00, 0}},
  };
  for (const Case& c : cases) {
    WatchedImage w;
    Bytes file = BehindExtension(c.block);
    ASSERT_EQ(w.Load(file), "") << c.name;
    EXPECT_THAT(w.Messages(), ElementsAre("Unknown extension type")) << c.name;
    ASSERT_EQ(w.Image.Frames().ItemCount(), 1) << c.name << ": the extension stays with its image";
    const TGIFSubImage* frame = w.Image.Frames().FrameAt(0);
    EXPECT_FALSE(frame->IsEmpty()) << c.name;
    ASSERT_EQ(frame->Extensions().ItemCount(), 1) << c.name;
    auto* unknown = dynamic_cast<TGIFUnknownExtension*>(frame->Extensions().ExtensionAt(0));
    ASSERT_NE(unknown, nullptr) << c.name;
    // Byte 1 of the block is the label, just after the 0x21 introducer.
    EXPECT_EQ(unknown->ExtensionLabel(), c.block[1]) << c.name;
    EXPECT_EQ(Written(*unknown), c.block) << c.name;
    // Compares the whole file, so the extension must also return to its place before the image
    // descriptor.
    EXPECT_EQ(w.Save(), file) << c.name;
  }
}

TEST(Extensions, ShortGraphicControlBlockWarnsAndKeepsWhatWasRead) {
  GifBytes g;
  // The block announces 4 bytes but the stream ends after two. Flags 0x05 hold disposal 1 (dsKeep)
  // in bits 2 to 4 and the transparency flag in bit 0. The 7 is the low byte of the delay, and the
  // missing high byte counts as 0.
  g.Header(1, 1).Raw({0x21, 0xF9, 4, 0x05, 7});
  WatchedImage w;
  ASSERT_EQ(w.Load(g.Get()), "");
  EXPECT_THAT(w.Messages(), ElementsAre("Premature end of data"));
  auto* control = w.Image.Frames().FrameAt(0)->ControlExt();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->FrameDelay(), 7);
  EXPECT_EQ(control->FrameDisposal(), dsKeep);
}

// The length byte decides which fields are read: a field beyond it stays 0, and surplus bytes and
// further sub-blocks are skipped. With length 3 the delay is 10 + 1 * 256 = 266 and the
// transparent index is 0. None of this warns as long as the announced bytes are there, and a save
// writes the standard 4-byte block in each case.
TEST(Extensions, GraphicControlIsReadByItsLengthAndWrittenWellFormed) {
  struct Case {
    const char* name;
    Bytes block;
    int delay;
    bool transparent;
    int transparentIndex;
  };
  const Case cases[] = {
      // flags 0x09: transparent, restore to background.
      {"length 5: one surplus byte", {0x21, 0xF9, 5, 0x09, 10, 0, 3, 0xAA, 0}, 10, true, 3},
      {"length 3: no transparent index", {0x21, 0xF9, 3, 0x09, 10, 1, 0}, 266, true, 0},
      {"length 1: flags only", {0x21, 0xF9, 1, 0x09, 0}, 0, true, 0},
      {"length 0", {0x21, 0xF9, 0, 0}, 0, false, 0},
      {"a further sub-block", {0x21, 0xF9, 4, 0x09, 10, 0, 3, 2, 0xAB, 0xCD, 0}, 10, true, 3},
  };
  for (const Case& c : cases) {
    WatchedImage w;
    ASSERT_EQ(w.Load(BehindExtension(c.block)), "") << c.name;
    EXPECT_THAT(w.Messages(), IsEmpty()) << c.name;
    ASSERT_EQ(w.Image.Frames().ItemCount(), 1) << c.name << ": the control block stays with its image";
    TGIFSubImage* frame = w.Image.Frames().FrameAt(0);
    ASSERT_NE(frame->ControlExt(), nullptr) << c.name;
    EXPECT_EQ(frame->ControlExt()->FrameDelay(), c.delay) << c.name;
    EXPECT_EQ(frame->HasTransparency(), c.transparent) << c.name;
    EXPECT_EQ(frame->ControlExt()->TransparentIndex(), c.transparentIndex) << c.name;
    GifBytes wellFormed;
    // With length 0 there is no flags byte, and byte 3 is already the terminator.
    wellFormed.Control(c.block[2] > 0 ? c.block[3] : 0, c.delay, c.transparentIndex);
    EXPECT_EQ(Written(*frame->ControlExt()), wellFormed.Get()) << c.name;
  }
  GifBytes cut;
  // All four fields arrive before the stream ends, so the block is kept with its delay of 10 and
  // the load only warns.
  cut.Header(1, 1).Raw({0x21, 0xF9, 5, 0x01, 10, 0, 3, 0xAA});
  WatchedImage w;
  ASSERT_EQ(w.Load(cut.Get()), "");
  EXPECT_THAT(w.Messages(), ElementsAre("Premature end of data")) << "the end of the stream inside the surplus";
  EXPECT_EQ(w.Image.Frames().FrameAt(0)->ControlExt()->FrameDelay(), 10);
}

// The standard header has 12 bytes: four words, two cell sizes and two color indexes. With 11
// bytes the background index is missing and becomes 0. With 14 the last two must be skipped, or
// 0xEE would be read as the length of the first text sub-block. Both are written back with 12.
TEST(Extensions, PlainTextHeaderIsReadByItsLength) {
  struct Case {
    const char* name;
    Bytes header;  // length byte and fields
    int backColor;
  };
  const Case cases[] = {
      {"length 14: two surplus bytes", {14, 1, 0, 2, 0, 30, 0, 40, 0, 8, 9, 1, 6, 0xEE, 0xEE}, 6},
      {"length 11: no background color", {11, 1, 0, 2, 0, 30, 0, 40, 0, 8, 9, 1}, 0},
  };
  for (const Case& c : cases) {
    GifBytes block;
    block.Raw({0x21, 0x01}).Raw(c.header).Raw({2, 'h', 'i', 0});
    WatchedImage w;
    ASSERT_EQ(w.Load(BehindExtension(block.Get())), "") << c.name;
    EXPECT_THAT(w.Messages(), IsEmpty()) << c.name;
    ASSERT_EQ(w.Image.Frames().ItemCount(), 1) << c.name;
    auto* text = dynamic_cast<TGIFTextExtension*>(w.Image.Frames().FrameAt(0)->Extensions().ExtensionAt(0));
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(text->TextHeader().GridHeight, 40) << c.name;
    EXPECT_EQ(text->TextHeader().TextColorIndex, 1) << c.name;
    EXPECT_EQ(text->TextHeader().BackColorIndex, c.backColor) << c.name;
    EXPECT_EQ(text->TextLines(), TTextLines{"hi"}) << c.name;
    GifBytes wellFormed;
    wellFormed.Raw({0x21, 0x01, 12}).Word(1).Word(2).Word(30).Word(40).Raw({8, 9, 1, c.backColor}).Raw({2, 'h', 'i', 0});
    EXPECT_EQ(Written(*text), wellFormed.Get()) << c.name;
  }
}

TEST(Extensions, CommentLinesAndSubBlocks) {
  TAnimgraph image;
  TGIFSubImage frame(&image);
  TGIFCommentExtension comment(&frame);
  // An empty line writes nothing, because a sub-block of length 0 would be the terminator and end
  // the comment early.
  comment.TextLines() = {"ab", ""};
  EXPECT_EQ(Written(comment), (Bytes{0x21, 0xFE, 2, 'a', 'b', 0}));

  comment.TextLines() = {std::string(300, 'x')};
  Bytes bytes = Written(comment);
  // Introducer and label, then 300 characters split into 255 and 45, each part after its length
  // byte, then the terminator: 305 bytes.
  ASSERT_EQ(bytes.size(), 2u + 1 + 255 + 1 + 45 + 1);
  EXPECT_EQ(bytes[2], 255);
  // The second length byte follows the two leading bytes and the first sub-block, which takes 1 +
  // 255 bytes.
  EXPECT_EQ(bytes[2 + 256], 45);
  TMemoryStream in(bytes);
  TGIFCommentExtension back(&frame);
  back.LoadFromStream(in);
  // Loading makes one line of each sub-block, so a line longer than 255 characters does not come
  // back whole.
  EXPECT_EQ(back.TextLines(), (TTextLines{std::string(255, 'x'), std::string(45, 'x')}));

  TMemoryStream nul(Bytes{0x21, 0xFE, 3, 'a', 0, 'b', 0});
  // The same object is loaded again, so this also shows that loading replaces the earlier lines
  // and does not add to them.
  back.LoadFromStream(nul);
  EXPECT_EQ(back.TextLines(), TTextLines{"a"}) << "a line stops at its first 0 byte";
}

// With the standard length of 12 nothing is filled in or dropped, so the saved block must equal
// the one that was read.
TEST(Extensions, PlainTextHeaderAndTextRoundTrip) {
  GifBytes block;
  block.Raw({0x21, 0x01, 12}).Word(1).Word(2).Word(30).Word(40).Raw({8, 9, 1, 0}).Raw({2, 'h', 'i', 0});
  WatchedImage w;
  ASSERT_EQ(w.Load(BehindExtension(block.Get())), "");
  auto* text = dynamic_cast<TGIFTextExtension*>(w.Image.Frames().FrameAt(0)->Extensions().ExtensionAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->TextHeader().GridWidth, 30);
  EXPECT_EQ(text->TextLines(), TTextLines{"hi"});
  EXPECT_EQ(Written(*text), block.Get());
}

TEST(Extensions, GraphicControlDecidesTransparency) {
  WatchedImage w;
  // Flags 0x01 set only the transparency bit; the delay is 10 and the transparent index 1.
  ASSERT_EQ(w.Load(BehindExtension(GifBytes().Control(0x01, 10, 1).Get())), "");
  TGIFSubImage* frame = w.Image.Frames().FrameAt(0);
  ASSERT_NE(frame->ControlExt(), nullptr);
  EXPECT_TRUE(frame->HasTransparency());
  EXPECT_EQ(frame->ControlExt()->FrameDelay(), 10);
  // The destructor must take the block off the frame's list and clear the frame's link to it.
  // Otherwise HasTransparency would read freed memory and the list would free the block again.
  delete frame->ControlExt();  // an extension may be destroyed directly
  EXPECT_FALSE(frame->HasTransparency());
  EXPECT_EQ(frame->ControlExt(), nullptr);
  EXPECT_EQ(frame->Extensions().ItemCount(), 0);
}

TEST(Extensions, SecondGraphicControlStaysButTheLinkKeepsTheFirst) {
  GifBytes both;
  // The two blocks differ in flag and delay, so the results show which one the frame uses: the
  // first is opaque with delay 5, the second transparent with delay 6.
  both.Control(0x00, 5).Control(0x01, 6, 1);
  WatchedImage w;
  ASSERT_EQ(w.Load(BehindExtension(both.Get())), "");
  TGIFSubImage* frame = w.Image.Frames().FrameAt(0);
  EXPECT_EQ(frame->Extensions().ItemCount(), 2);
  ASSERT_EQ(frame->ControlExt(), frame->Extensions().ExtensionAt(0));
  EXPECT_FALSE(frame->HasTransparency()) << "only the frame's own control block sets transparency";
  // Destroying a control block that the frame is not linked to must leave the link to the first
  // one in place.
  delete frame->Extensions().ExtensionAt(1);
  EXPECT_FALSE(frame->HasTransparency());
  EXPECT_EQ(frame->ControlExt()->FrameDelay(), 5);
}

TEST(Extensions, TransparentIndexIsCheckedAgainstTheFramesColors) {
  TAnimgraph image;
  std::vector<std::string> warnings;
  image.OnParseWarning = [&](TObject*, int, const std::string& m) { warnings.push_back(m); };
  TGIFSubImage frame(&image);
  // The block is not appended to the frame's extension list, yet the frame reports its
  // transparency below. Being declared after the frame, it is also destroyed before it.
  TGIFGraphicControlExtension control(&frame);
  control.SetTransparentIndex(9);
  EXPECT_EQ(control.TransparentIndex(), 9) << "no color table: any index";
  // Four colors make 0 to 3 the valid indexes. From here on 9 is replaced by 0 with a warning
  // instead of an exception, while 3 is accepted.
  for (TColor c : {0u, 1u, 2u, 3u}) frame.LocalColors().AppendColor(c);
  control.SetTransparentIndex(9);
  EXPECT_EQ(control.TransparentIndex(), 0);
  control.SetTransparentIndex(3);
  EXPECT_EQ(control.TransparentIndex(), 3);
  // A single warning for three calls: neither the 9 set without a color table nor the valid 3
  // caused one.
  EXPECT_EQ(warnings, std::vector<std::string>{"Invalid color index"});

  control.SetHasTransparentIndex(true);
  EXPECT_TRUE(frame.HasTransparency());
  control.SetFrameDisposal(dsRestorePrevious);
  // Disposal 3 (dsRestorePrevious) shifted left by 2 is 12, plus 1 for the transparency bit set
  // before, gives 13 or 0x0D. Setting the disposal must not disturb that bit.
  EXPECT_EQ(control.ControlBlock().ControlFlags, 0x0D);
  control.SetHasTransparentIndex(false);
  EXPECT_FALSE(frame.HasTransparency());
}

// The disposal field is 3 bits wide, and GIF89a leaves 4 to 7 undefined. Such a value must be
// neither clamped nor reset on load or save: 7 << 2 = 28 has to come back as 28.
TEST(Extensions, DisposalValuesFourToSevenSurvive) {
  WatchedImage w;
  ASSERT_EQ(w.Load(BehindExtension(GifBytes().Control(7 << 2, 0).Get())), "");
  EXPECT_EQ(w.Image.Frames().FrameAt(0)->ControlExt()->FrameDisposal(), 7);
  WatchedImage back;
  ASSERT_EQ(back.Load(w.Save()), "");
  EXPECT_EQ(back.Image.Frames().FrameAt(0)->ControlExt()->ControlBlock().ControlFlags, 7 << 2);
}

}  // namespace
}  // namespace animgraph::test
