// Color tables to and from platform palettes and DIB color tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/color_map.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/palette.h"

namespace animgraph {
namespace {

// A table without owner that counts its change notifications.
class TCountingColorMap : public TGIFColorMap {
 public:
  // The overridden hooks that return nothing are left empty, so a test can use a table without a
  // document behind it.
  void ReportWarning(int, const std::string&) override {}
  void CountUsage(TColorUsageArray&) override {}
  void RemapPixels(const TColorIndexMap&) override {}
  bool OptimizeOrder() override { return false; }
  // Only the number of calls is kept, which lets a test tell one notice from two or from none.
  void ColorsChanged() override { ++Changes; }

  int Changes = 0;
};

// Reads the table through Count and Entry, so a single comparison covers length, order and each
// color.
std::vector<TGIFColor> EntriesOf(const TGIFColorMap& table) {
  std::vector<TGIFColor> entries;
  for (int i = 0; i < table.Count(); ++i) entries.push_back(table.Entry(i));
  return entries;
}

// A table holding one stale color, its notifications reset.
void Prefill(TCountingColorMap& table) {
  // With this color in place, a load that appended instead of replacing would show: three loaded
  // colors would give a count of 4.
  table.AppendColor(0x123456);
  // Discards whatever AppendColor reported, so later counts belong to the load under test.
  table.Changes = 0;
}

TEST(PaletteExchange, PaletteEntriesBecomeTheTableInOrder) {
  // The three entries carry different flags, but the expected colors hold only red, green and
  // blue.
  const TPalette palette({{10, 20, 30, PC_NOCOLLAPSE}, {255, 0, 0, 0}, {1, 2, 3, PC_RESERVED}});
  TCountingColorMap table;
  Prefill(table);
  table.LoadFromPaletteHandle(&palette);
  EXPECT_EQ(EntriesOf(table), (std::vector<TGIFColor>{{10, 20, 30}, {255, 0, 0}, {1, 2, 3}}));
  // Reserved() is expected at 16 although Count() is 3.
  EXPECT_EQ(table.Reserved(), 16);
  EXPECT_FALSE(table.UsageSorted());
  EXPECT_EQ(table.Changes, 1);
}

TEST(PaletteExchange, QuadsAreBlueGreenRedAndStopAt256) {
  std::vector<TRGBQuad> quads(300);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    // Quad i holds blue i, green i + 1 and red i + 2, so quad 0 must come out as {2, 1, 0}. The 99
    // in the fourth byte must not reach a color, and the casts wrap values past 255.
    quads[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 2), 99};
  }
  TCountingColorMap table;
  table.LoadFromQuadTable(quads.data(), 2);
  EXPECT_EQ(EntriesOf(table), (std::vector<TGIFColor>{{2, 1, 0}, {3, 2, 1}}));
  EXPECT_EQ(table.Changes, 1);

  // Loads over the two colors already there: a count of 256 shows that they were replaced and that
  // the last 44 quads were left out.
  table.LoadFromQuadTable(quads.data(), 300);
  ASSERT_EQ(table.Count(), 256);
  EXPECT_EQ(table.Entry(255), (TGIFColor{1, 0, 255}));  // red 257, green 256, blue 255 as bytes
}

TEST(PaletteExchange, EmptySourcesEmptyTheTableWithoutNotice) {
  const TPalette empty(std::vector<TPaletteEntry>{});
  // A real quad stands behind the pointer, so in the quad cases only the count of 0 or -1 makes
  // the source empty.
  const TRGBQuad quad{1, 2, 3, 0};
  struct Case {
    const char* name;
    void (*load)(TCountingColorMap&, const TPalette&, const TRGBQuad&);
  };
  const Case cases[] = {
      {"no palette", [](TCountingColorMap& t, const TPalette&, const TRGBQuad&) { t.LoadFromPaletteHandle(nullptr); }},
      {"empty palette", [](TCountingColorMap& t, const TPalette& p, const TRGBQuad&) { t.LoadFromPaletteHandle(&p); }},
      {"0 quads", [](TCountingColorMap& t, const TPalette&, const TRGBQuad& q) { t.LoadFromQuadTable(&q, 0); }},
      {"-1 quads", [](TCountingColorMap& t, const TPalette&, const TRGBQuad& q) { t.LoadFromQuadTable(&q, -1); }},
  };
  for (const Case& c : cases) {
    TCountingColorMap table;
    // Without a color to remove, a load that did nothing would pass the checks below.
    Prefill(table);
    c.load(table, empty, quad);
    EXPECT_EQ(table.Count(), 0) << c.name;
    EXPECT_EQ(table.Reserved(), 0) << c.name;
    EXPECT_EQ(table.Changes, 0) << c.name;
  }
}

TEST(PaletteExchange, ContextGivesTheColorTableOfItsBitmap) {
  TPixelMap indexed(2, 2, 8);
  // Stored blue first like the quads: {30, 20, 10, 0} is red 10, green 20, blue 30.
  indexed.ColorTable = {{30, 20, 10, 0}, {0, 0, 255, 0}, {3, 2, 1, 0}};
  TPixelMap direct(2, 2, 24);
  TDeviceContext dc(TDeviceContext::dcMemory);

  TCountingColorMap table;
  dc.SelectBitmap(&indexed);
  table.LoadFromDIBContext(&dc);
  EXPECT_EQ(EntriesOf(table), (std::vector<TGIFColor>{{10, 20, 30}, {255, 0, 0}, {1, 2, 3}}));
  EXPECT_EQ(table.Changes, 2) << "the quad table's notice and one more";

  // Without a color table the table ends empty, and is still told so once.
  for (TPixelMap* bitmap : {&direct, static_cast<TPixelMap*>(nullptr)}) {
    dc.SelectBitmap(bitmap);
    // Also sets Changes back to 0, so each round counts its own notice.
    Prefill(table);
    table.LoadFromDIBContext(&dc);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Changes, 1);
  }
  Prefill(table);
  // A null context still gives one notice, while a null palette handle gives none.
  table.LoadFromDIBContext(nullptr);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Changes, 1);
}

TEST(PaletteExchange, PaletteHandleKeepsOrderWithNoCollapseFlags) {
  TCountingColorMap table;
  EXPECT_EQ(table.MakePaletteHandle(), nullptr) << "an empty table has no palette";

  table.AppendColor(RGB(10, 20, 30));
  table.AppendColor(RGB(255, 0, 0));
  // The first color again: both copies must survive, since merging them would shift the index of
  // every color behind them.
  table.AppendColor(RGB(10, 20, 30));
  const TPaletteHandle palette = table.MakePaletteHandle();
  ASSERT_NE(palette, nullptr);
  // 0x300 is the version number Windows expects in a logical palette.
  EXPECT_EQ(palette->Version(), 0x300);
  EXPECT_EQ(palette->Entries(), (std::vector<TPaletteEntry>{
                                    {10, 20, 30, PC_NOCOLLAPSE}, {255, 0, 0, PC_NOCOLLAPSE}, {10, 20, 30, PC_NOCOLLAPSE}}));

  TCountingColorMap copy;
  // Loading the palette back gives the same colors, so the flags added on the way out do not
  // disturb the way in.
  copy.LoadFromPaletteHandle(palette.get());
  EXPECT_EQ(EntriesOf(copy), EntriesOf(table));
}

}  // namespace
}  // namespace animgraph
