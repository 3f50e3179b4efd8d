// Color tables: growth, search, limits, stream layout and the optimize step
// that reorders a table by use and remaps the frames that use it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gif/color_map.h"
#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "platform/base/exception.h"
#include "tests/support/failure_of.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds small tables with known use counts and checks the table and the pixels together. Fill and
// PixelsWithUses set the entries and how often an index occurs, and AddFrame ties the pixels to an
// image. After a sort, ColorsOf gives the new order and Mapped the pixels that must go with it.
// Entries, pixels, transparent indices and the background index have to move as one, or the
// picture changes its colors.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
// A TColor holds red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// notation.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kWhite = 0xFFFFFF;

std::vector<TColor> ColorsOf(const TGIFColorMap& table) {
  std::vector<TColor> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(TGIFColorMap::TripleToColor(table.Entry(i)));
  return colors;
}

// Appends without looking for the color first, so a color listed twice gives two entries, which
// the search and sort tests rely on.
void Fill(TGIFColorMap& table, std::initializer_list<TColor> colors) {
  for (TColor c : colors) table.AppendColor(c);
}

// counts[i] pixels of index i, interleaved so that every pixel position matters.
Bytes PixelsWithUses(std::initializer_list<int> counts) {
  std::vector<int> left(counts);
  Bytes pixels;
  // Each pass takes one pixel from every index that has some left, and a pass that takes none ends
  // the loop. Counts {3, 2, 1} give 0 1 2, then 0 1, then 0.
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (left[i] > 0) {
        pixels.push_back(static_cast<std::uint8_t>(i));
        --left[i];
        more = true;
      }
    }
  }
  return pixels;
}

// A one-row frame holding pixels, appended to image.
TGIFSubImage* AddFrame(TAnimgraph& image, const Bytes& pixels) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // The bounds come before the copy, because setting the size is what allocates the pixels that
  // the copy fills.
  frame->SetFrameBounds(0, 0, static_cast<std::uint16_t>(pixels.size()), 1);
  std::copy(pixels.begin(), pixels.end(), frame->Pixels());
  // Taken before the move, after which the unique_ptr is null. The image owns the frame, so the
  // pointer is good as long as the frame stays in it.
  TGIFSubImage* raw = frame.get();
  image.Frames().Append(std::move(frame));
  return raw;
}

Bytes PixelsOf(const TGIFSubImage& frame) { return Bytes(frame.Pixels(), frame.Pixels() + frame.PixelCount()); }

// Gives the pixels expected after a sort: map[old] is the new index, and a pixel past the map
// keeps its value, as the sort leaves pixels past the table. With {2, 1, 3, 0} the pixels 0 3 7
// become 2 0 7.
Bytes Mapped(const Bytes& pixels, std::initializer_list<int> map) {
  std::vector<int> m(map);
  Bytes out;
  for (std::uint8_t p : pixels) out.push_back(static_cast<std::uint8_t>(p < m.size() ? m[p] : p));
  return out;
}

void MakeTransparent(TGIFSubImage& frame, std::uint8_t index) {
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  control->SetHasTransparentIndex(true);
  control->SetTransparentIndex(index);
  frame.Extensions().Append(std::move(control));
}

// Counts change notifications; owned by frame but not its own table.
class CountingTable : public TGIFLocalColorMap {
 public:
  using TGIFLocalColorMap::TGIFLocalColorMap;
  // Replaces the inherited handler without calling it, so a change to this table is counted here
  // and goes no further.
  void ColorsChanged() override { ++Changes; }
  int Changes = 0;
};

// Room goes up to 16 first, then in multiples of 32: 200 needs seven of them, 224. A request of
// 300 is cut to 256 without an error. Where 17 already reserved 32, asking for 5 does not shrink
// it and asking for 33 goes on to 64.
TEST(ColorMap, ReserveGrowsBy16Then32AndStopsAt256) {
  struct Case {
    int before, request, expected;
  };
  for (const Case& c : {Case{0, 1, 16}, Case{0, 16, 16}, Case{0, 17, 32}, Case{0, 200, 224}, Case{0, 300, 256},
                        Case{17, 5, 32}, Case{17, 33, 64}}) {
    TAnimgraph image;
    TGIFGlobalColorMap& table = image.GlobalColors();
    if (c.before > 0) table.Reserve(c.before);
    table.Reserve(c.request);
    EXPECT_EQ(table.Reserved(), c.expected) << c.before << " then " << c.request;
  }
}

TEST(ColorMap, GrowingKeepsTheEntries) {
  TAnimgraph image;
  TGIFGlobalColorMap& table = image.GlobalColors();
  // Forty appends pass both 16 and 32, so the entries have to survive two moves to a larger block.
  // The largest byte is 39 * 3 = 117, so no color carries into its neighbor and all forty differ.
  for (TColor i = 0; i < 40; ++i) table.AppendColor(i * 0x010203);
  EXPECT_EQ(table.Reserved(), 64);
  ASSERT_EQ(table.Count(), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(table.ColorAt(i), static_cast<TColor>(i) * 0x010203) << i;
}

TEST(ColorMap, ColorsKeepRedGreenBlueAndDropTheTopByte) {
  TGIFColor entry = TGIFColorMap::ColorToTriple(0xAB332211);
  EXPECT_EQ(entry.Red, 0x11);
  EXPECT_EQ(entry.Green, 0x22);
  EXPECT_EQ(entry.Blue, 0x33);
  EXPECT_EQ(TGIFColorMap::TripleToColor(entry), 0x332211u);

  TAnimgraph image;
  image.GlobalColors().AppendColor(0xAB332211);
  EXPECT_EQ(image.GlobalColors().ColorAt(0), 0x332211u);
  // The stored color has lost its top byte, so it is found by the value without it.
  EXPECT_EQ(image.GlobalColors().FindColor(0x00332211), 0);
}

TEST(ColorMap, FindColorAnswersTheLastMatchUnsortedAndTheFirstSorted) {
  TAnimgraph image;
  TGIFSubImage* frame = AddFrame(image, PixelsWithUses({3, 2, 1}));
  TGIFLocalColorMap& table = frame->LocalColors();
  Fill(table, {kRed, kGreen, kRed});
  // Red is at 0 and 2. Unsorted, the later one answers; once the table is marked sorted, the first
  // one does, which is the entry with the higher use count.
  EXPECT_EQ(table.FindColor(kRed), 2);
  EXPECT_EQ(table.FindColor(kBlue), -1);

  // Uses 3, 2, 1 are already in order: the table is marked sorted, nothing moves.
  ASSERT_TRUE(table.SortByUsage());
  ASSERT_TRUE(table.UsageSorted());
  ASSERT_EQ(ColorsOf(table), (std::vector<TColor>{kRed, kGreen, kRed}));
  EXPECT_EQ(table.FindColor(kRed), 0);
}

TEST(ColorMap, AppendStopsAt256Colors) {
  TAnimgraph image;
  TGIFGlobalColorMap& table = image.GlobalColors();
  // Color i lands at index i, so the lookup of 7 further down must answer 7, and white is certain
  // to be missing from the full table.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table.AppendColor(static_cast<TColor>(i)), i);
  EXPECT_EQ(table.Reserved(), 256);
  EXPECT_EQ(FailureOf([&] { table.AppendColor(kWhite); }), "Color table overflow");
  EXPECT_EQ(table.Count(), 256);
  // A color already present is found, so a full table still answers it.
  EXPECT_EQ(table.AppendIfMissing(7), 7);
  EXPECT_EQ(FailureOf([&] { table.AppendIfMissing(kWhite); }), "Color table overflow");
}

TEST(ColorMap, AppendIfMissingAddsOnlyNewColors) {
  TAnimgraph image;
  TGIFGlobalColorMap& table = image.GlobalColors();
  Fill(table, {kRed, kGreen});
  EXPECT_EQ(table.AppendIfMissing(kRed), 0);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.AppendIfMissing(kBlue), 2);
  EXPECT_EQ(ColorsOf(table), (std::vector<TColor>{kRed, kGreen, kBlue}));
}

TEST(ColorMap, RemoveAtShiftsTheRestAndRefusesIndicesOutside) {
  TAnimgraph image;
  TGIFGlobalColorMap& table = image.GlobalColors();
  Fill(table, {kRed, kGreen, kBlue});
  // One below the first index and one past the last. The refused calls must not disturb the table,
  // which the removal after them shows by leaving exactly green and blue.
  for (int bad : {-1, 3}) {
    EXPECT_EQ(FailureOf([&] { table.RemoveAt(bad); }), "Invalid color index") << bad;
  }
  table.RemoveAt(0);
  EXPECT_EQ(ColorsOf(table), (std::vector<TColor>{kGreen, kBlue}));
}

TEST(ColorMap, ColorAtOutsideTheTableWarnsAndReadsEntryZero) {
  WatchedImage w;
  TGIFGlobalColorMap& global = w.Image.GlobalColors();
  Fill(global, {kRed, kGreen, kBlue});
  // An index outside a table that has entries is only a warning, and entry 0 stands in for it. An
  // empty table has no entry 0 to give, so there the same warning is followed by an exception.
  EXPECT_EQ(global.ColorAt(5), kRed);
  EXPECT_EQ(global.ColorAt(-1), kRed);
  EXPECT_EQ(global.ColorAt(2), kBlue);
  EXPECT_THAT(w.Messages(), ElementsAre("Invalid color index", "Invalid color index"));
  EXPECT_EQ(w.Warnings[0].Sender, &global);
  EXPECT_EQ(w.Warnings[0].Severity, 1);

  // Cleared so that the one message expected below is the one from the empty local table.
  w.Warnings.clear();
  TGIFSubImage* frame = AddFrame(w.Image, {0});
  TGIFLocalColorMap& local = frame->LocalColors();
  EXPECT_EQ(FailureOf([&] { local.ColorAt(0); }), "Color table is empty");
  EXPECT_THAT(w.Messages(), ElementsAre("Invalid color index"));
  EXPECT_EQ(w.Warnings[0].Sender, &local);
}

// The depth is the smallest number of bits that can index all entries: 128 entries fit in 7 bits,
// 129 need 8. One entry still takes 1 bit, and an empty table takes 0.
TEST(ColorMap, ColorDepthIsTheBitsTheEntriesNeed) {
  struct Case {
    int entries, depth;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 3}, Case{128, 7},
                        Case{129, 8}, Case{256, 8}}) {
    TAnimgraph image;
    for (int i = 0; i < c.entries; ++i) image.GlobalColors().AppendColor(static_cast<TColor>(i));
    EXPECT_EQ(image.GlobalColors().ColorDepth(), c.depth) << c.entries;
  }
}

TEST(ColorMap, AssignCopiesAnotherTableAndRefusesOtherObjects) {
  TAnimgraph image;
  TGIFSubImage* frame = AddFrame(image, PixelsWithUses({1, 2}));
  TGIFLocalColorMap& source = frame->LocalColors();
  Fill(source, {kRed, kGreen});
  // Index 1 is used twice and index 0 once, so the sort swaps them. The source then has an order
  // and a sorted mark that the copy must take over.
  ASSERT_TRUE(source.SortByUsage());

  TGIFGlobalColorMap& copy = image.GlobalColors();
  copy.Assign(&source);
  EXPECT_EQ(ColorsOf(copy), (std::vector<TColor>{kGreen, kRed}));
  EXPECT_EQ(copy.Reserved(), source.Reserved());
  EXPECT_TRUE(copy.UsageSorted());

  // Assigning a table to itself must keep its entries; clearing the target before reading the
  // source would lose them.
  copy.Assign(&copy);
  EXPECT_EQ(ColorsOf(copy), (std::vector<TColor>{kGreen, kRed}));

  EXPECT_THROW(copy.Assign(&image.Header()), EConvertError);
}

TEST(ColorMap, SaveWritesEntriesThenBlackUpToAPowerOfTwo) {
  struct Case {
    int entries;
    std::size_t bytes;
  };
  // The size is three bytes for each entry after rounding the count up to a power of two, and at
  // least two entries unless the table is empty: 3 becomes 4 and takes 12 bytes, 5 becomes 8 and
  // takes 24, 200 becomes 256 and takes 768.
  for (const Case& c : {Case{0, 0}, Case{1, 6}, Case{3, 12}, Case{4, 12}, Case{5, 24}, Case{200, 768}}) {
    TAnimgraph image;
    TGIFGlobalColorMap& table = image.GlobalColors();
    // Only the red byte counts up. It ends at 1 + 199 = 200 and does not carry, so blue stays 3,
    // and the check of the first and third bytes also proves the order red, green, blue.
    for (int i = 0; i < c.entries; ++i) table.AppendColor(0x030201 + static_cast<TColor>(i));
    TMemoryStream stream;
    table.SaveToStream(stream);
    const Bytes& out = stream.Bytes();
    ASSERT_EQ(out.size(), c.bytes) << c.entries;
    for (int i = 0; i < c.entries; ++i) {
      EXPECT_EQ(out[static_cast<std::size_t>(i) * 3], 1 + i) << c.entries;
      EXPECT_EQ(out[static_cast<std::size_t>(i) * 3 + 2], 3) << c.entries;
    }
    EXPECT_TRUE(std::all_of(out.begin() + c.entries * 3, out.end(), [](std::uint8_t b) { return b == 0; }))
        << c.entries;
  }
}

TEST(ColorMap, SaveToAStreamThatTakesNothingFails) {
  TAnimgraph image;
  image.GlobalColors().AppendColor(kRed);
  std::uint8_t none = 0;
  TBytesViewStream readOnly(&none, 1);
  EXPECT_THROW(image.GlobalColors().SaveToStream(readOnly), EWriteError);
}

TEST(ColorMap, LoadReadsCountEntriesUnsorted) {
  TAnimgraph image;
  TGIFSubImage* frame = AddFrame(image, PixelsWithUses({1, 2}));
  TGIFLocalColorMap& table = frame->LocalColors();
  Fill(table, {kRed, kGreen});
  // Sorted first, so that the load has a mark to clear: entries fresh from a stream come in no
  // known order of use.
  ASSERT_TRUE(table.SortByUsage());

  TMemoryStream stream(Bytes{1, 2, 3, 4, 5, 6, 9});
  // Two entries take six of the seven bytes. The 9 must stay unread, since in a stream it would
  // belong to whatever follows the table.
  table.LoadFromStream(stream, 2);
  EXPECT_EQ(ColorsOf(table), (std::vector<TColor>{0x030201, 0x060504}));
  EXPECT_FALSE(table.UsageSorted());
  EXPECT_EQ(table.Reserved(), 16);
  EXPECT_EQ(stream.Position(), 6);
}

TEST(ColorMap, LoadFromShortDataFails) {
  TAnimgraph image;
  TMemoryStream stream(Bytes{1, 2, 3, 4, 5});
  // Two entries need six bytes and the stream holds five.
  EXPECT_EQ(FailureOf([&] { image.GlobalColors().LoadFromStream(stream, 2); }), "Premature end of data");
}

// ---- the optimize step ----

TEST(ColorMapSort, LocalTableSortsByUseDropsUnusedColorsAndRemapsItsFrame) {
  TAnimgraph image;
  Bytes pixels = PixelsWithUses({5, 9, 0, 9});
  pixels.push_back(7);  // beyond the table: keeps its value
  TGIFSubImage* frame = AddFrame(image, pixels);
  TGIFLocalColorMap& table = frame->LocalColors();
  Fill(table, {kRed, kGreen, kBlue, kWhite});

  EXPECT_TRUE(table.OptimizeOrder());
  // The colors used 9 times come in the order the quicksort leaves them.
  EXPECT_EQ(ColorsOf(table), (std::vector<TColor>{kWhite, kGreen, kRed}));
  EXPECT_TRUE(table.UsageSorted());
  // White moves from 3 to 0, green stays at 1 and red moves from 0 to 2. The 3 given for the
  // dropped blue is a filler, as no pixel has index 2.
  EXPECT_EQ(PixelsOf(*frame), Mapped(pixels, {2, 1, 3, 0}));
}

TEST(ColorMapSort, ATableNoPixelReadsKeepsAnEntry) {
  // Every pixel past the table: sorting once dropped every entry, and the
  // frame lost its colors (global) or took the global ones (local).
  for (bool local : {true, false}) {
    SCOPED_TRACE(local ? "local" : "global");
    TAnimgraph image;
    TGIFSubImage* frame = AddFrame(image, {5, 7, 5});
    TGIFColorMap& table = local ? static_cast<TGIFColorMap&>(frame->LocalColors()) : image.GlobalColors();
    Fill(table, {kRed, kGreen, kBlue});
    // A background index inside the table would keep its color by itself, and the global case
    // would then not test a table that nothing refers to.
    if (!local) image.Header().Screen().BackgroundIndex = 200;  // past it too
    table.OptimizeOrder();
    // One entry stays although its count is zero, because a table with none counts as absent.
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(PixelsOf(*frame), (Bytes{5, 7, 5}));
  }
}

TEST(ColorMapSort, TablesOfAtMostOneColorAreLeftAlone) {
  for (int entries : {0, 1}) {
    TAnimgraph image;
    TGIFSubImage* frame = AddFrame(image, {0, 0});
    TGIFLocalColorMap& table = frame->LocalColors();
    if (entries == 1) table.AppendColor(kRed);
    EXPECT_FALSE(table.OptimizeOrder()) << entries;
    EXPECT_FALSE(table.UsageSorted()) << entries;
    EXPECT_EQ(table.Count(), entries);
  }
}

TEST(ColorMapSort, ChangesAreNotifiedButAnOrderedTableIsKeptWhole) {
  TAnimgraph image;
  TGIFSubImage* frame = AddFrame(image, PixelsWithUses({3, 2, 1, 0}));
  // Built on the frame, so sorting it counts and remaps that frame's pixels, although the frame's
  // own LocalColors stays empty.
  CountingTable table(frame);
  Fill(table, {kRed, kGreen, kBlue, kWhite});
  EXPECT_EQ(table.Changes, 4);
  table.RemoveAt(3);
  table.AppendColor(kWhite);
  EXPECT_EQ(table.Changes, 6);

  table.Changes = 0;
  // The counts 3, 2, 1, 0 already fall, so the table is only marked as sorted. Even the unused
  // white stays, and no change is sent.
  EXPECT_TRUE(table.SortByUsage());
  EXPECT_TRUE(table.UsageSorted());
  EXPECT_EQ(ColorsOf(table), (std::vector<TColor>{kRed, kGreen, kBlue, kWhite}));
  EXPECT_EQ(table.Changes, 0);

  // The six new pixels exactly fill the frame, whose size came from 3 + 2 + 1. Index 1 now leads
  // with five uses to one, so the next call must count again and not rely on the sorted mark. Blue
  // and white go, and the whole sort sends a single change.
  std::copy_n(PixelsWithUses({1, 5}).begin(), 6, frame->Pixels());
  EXPECT_TRUE(table.SortByUsage());
  EXPECT_EQ(ColorsOf(table), (std::vector<TColor>{kGreen, kRed}));
  EXPECT_EQ(table.Changes, 1);
}

TEST(ColorMapSort, GlobalTableCountsAndRemapsEveryFrameThatUsesIt) {
  WatchedImage w;
  TAnimgraph& image = w.Image;
  TGIFGlobalColorMap& global = image.GlobalColors();
  Fill(global, {kRed, kGreen, kBlue, kWhite});
  // Uses 5, 9, 0, 9 spread over two frames; a third frame has its own table.
  Bytes first = PixelsWithUses({5, 4});
  Bytes second = PixelsWithUses({0, 5, 0, 9});
  Bytes own = {1, 1, 0};
  TGIFSubImage* a = AddFrame(image, first);
  TGIFSubImage* local = AddFrame(image, own);
  Fill(local->LocalColors(), {kBlue, kBlue});
  TGIFSubImage* b = AddFrame(image, second);
  MakeTransparent(*b, 3);
  MakeTransparent(*local, 1);
  // A frame without pixels is skipped but its transparent index still follows.
  TGIFSubImage* empty = AddFrame(image, {});
  MakeTransparent(*empty, 0);

  w.Warnings.clear();  // the screen grew with the frames
  // White moves from 3 to 0 and red from 0 to 2. So b's transparent index goes from 3 to 0, and
  // that of the frame without pixels from 0 to 2.
  EXPECT_TRUE(global.OptimizeOrder());
  EXPECT_EQ(ColorsOf(global), (std::vector<TColor>{kWhite, kGreen, kRed}));
  EXPECT_EQ(PixelsOf(*a), Mapped(first, {2, 1, 3, 0}));
  EXPECT_EQ(PixelsOf(*b), Mapped(second, {2, 1, 3, 0}));
  EXPECT_EQ(b->ControlExt()->TransparentIndex(), 0);
  EXPECT_EQ(empty->ControlExt()->TransparentIndex(), 2);

  // The frame with its own table has the same index values in its pixels, but they name local
  // colors. Remapping them by the global order would change its picture.
  EXPECT_EQ(PixelsOf(*local), own);
  EXPECT_EQ(local->ControlExt()->TransparentIndex(), 1);
  EXPECT_FALSE(local->LocalColors().UsageSorted());
  EXPECT_THAT(w.Messages(), IsEmpty());
}

// A transparent color no pixel uses is kept like the background color, and
// the frame's transparent index follows it, for the global and a local table.
TEST(ColorMapSort, UnusedTransparentColorIsKeptAndItsIndexFollows) {
  {
    TAnimgraph image;
    TGIFSubImage* frame = AddFrame(image, PixelsWithUses({5, 9, 0, 9}));
    Fill(frame->LocalColors(), {kRed, kGreen, kBlue, kWhite});
    MakeTransparent(*frame, 2);
    EXPECT_TRUE(frame->LocalColors().OptimizeOrder());
    // Blue has no pixel but is the transparent color, so it goes behind the used colors instead of
    // being dropped, and the index moves from 2 to 3.
    EXPECT_EQ(ColorsOf(frame->LocalColors()), (std::vector<TColor>{kWhite, kGreen, kRed, kBlue}));
    EXPECT_EQ(frame->ControlExt()->TransparentIndex(), 3);
  }
  {
    WatchedImage w;
    TAnimgraph& image = w.Image;
    Fill(image.GlobalColors(), {kRed, kGreen, kBlue, kWhite});
    // Green is used nine times and lands at 1 again, so the background index must come out as it
    // went in.
    image.Header().Screen().BackgroundIndex = 1;
    // a's transparent blue is used nowhere; b's transparent red only by a.
    TGIFSubImage* a = AddFrame(image, PixelsWithUses({5, 4}));
    TGIFSubImage* b = AddFrame(image, PixelsWithUses({0, 5, 0, 9}));
    MakeTransparent(*a, 2);
    MakeTransparent(*b, 0);
    EXPECT_TRUE(image.GlobalColors().OptimizeOrder());
    EXPECT_EQ(ColorsOf(image.GlobalColors()), (std::vector<TColor>{kWhite, kGreen, kRed, kBlue}));
    EXPECT_EQ(a->ControlExt()->TransparentIndex(), 3);
    EXPECT_EQ(b->ControlExt()->TransparentIndex(), 2);
    EXPECT_EQ(image.Header().Screen().BackgroundIndex, 1);
  }
}

// A transparent index past the table matches no color; sorting must not
// move it onto entry 0 and make that color transparent.
TEST(ColorMapSort, TransparentIndexPastTheTableStaysPastIt) {
  WatchedImage w;
  TGIFSubImage* frame = AddFrame(w.Image, PixelsWithUses({1, 3}));
  // With uses 1 and 3 the two entries trade places, so a remapping does take place while the index
  // past the table has to stay.
  Fill(frame->LocalColors(), {kRed, kGreen});
  MakeTransparent(*frame, 1);
  // Written straight into the control block, past the setter that MakeTransparent uses, to give
  // the frame an index that a two-color table cannot hold.
  frame->ControlExt()->ControlBlock().TransparentIndex = 255;
  EXPECT_TRUE(frame->LocalColors().OptimizeOrder());
  EXPECT_EQ(frame->ControlExt()->TransparentIndex(), 255);
  EXPECT_THAT(w.Messages(), IsEmpty());
}

TEST(ColorMapSort, GlobalTableOfAnImageWithoutFramesIsNotOptimized) {
  TAnimgraph image;
  Fill(image.GlobalColors(), {kRed, kGreen, kBlue});
  // Without frames there are no pixels to count, and all three colors would look unused. The step
  // declines and leaves both the entries and the sorted mark as they were.
  EXPECT_FALSE(image.GlobalColors().OptimizeOrder());
  EXPECT_FALSE(image.GlobalColors().UsageSorted());
  EXPECT_EQ(image.GlobalColors().Count(), 3);
}

// The background color paints the screen, so it follows its color and is
// kept even when no pixel uses it; an index outside the table stays.
TEST(ColorMapSort, BackgroundIndexFollowsItsColor) {
  struct Case {
    const char* name;
    std::initializer_list<int> uses;
    int background, newBackground;
    std::vector<TColor> colors;
  };
  // In the first case red moves from 0 to 2 and the background with it. In the last one the counts
  // 9, 5, 0, 0 already fall, but the unused blue is still dropped, so the background white moves
  // from 3 to 2. Index 10 names no entry, so it neither keeps a color nor moves.
  for (const Case& c : {
           Case{"used", {5, 9, 0, 9}, 0, 2, {kWhite, kGreen, kRed}},
           Case{"used by no pixel", {5, 9, 0, 9}, 2, 3, {kWhite, kGreen, kRed, kBlue}},
           Case{"outside the table", {5, 9, 0, 9}, 10, 10, {kWhite, kGreen, kRed}},
           Case{"unused and the table in order", {9, 5, 0, 0}, 3, 2, {kRed, kGreen, kWhite}},
       }) {
    TAnimgraph image;
    Fill(image.GlobalColors(), {kRed, kGreen, kBlue, kWhite});
    image.Header().Screen().BackgroundIndex = static_cast<std::uint8_t>(c.background);
    AddFrame(image, PixelsWithUses(c.uses));
    EXPECT_TRUE(image.GlobalColors().OptimizeOrder()) << c.name;
    EXPECT_EQ(ColorsOf(image.GlobalColors()), c.colors) << c.name;
    EXPECT_EQ(image.Header().Screen().BackgroundIndex, c.newBackground) << c.name;
  }
}

}  // namespace
}  // namespace animgraph::test
