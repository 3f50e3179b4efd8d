// The clipboard's own contract: one opener, handles of the right kind, and
// a backend that publishes on close and fetches another program's formats
// once, when asked for.

#include <gtest/gtest.h>

#include <thread>

#include "platform/clipboard/clipboard.h"
#include "platform/graphics/gdi.h"

namespace animgraph {
namespace {

constexpr std::uint16_t kFormat = 0xC321;

TClipboardData Block(std::size_t size) { return TClipboardData(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)); }

TEST(Clipboard, OneOpenerAndHandlesOfTheRightKind) {
  ASSERT_TRUE(OpenClipboard());
  // Starts as true, so the check below passes only if the other thread really ran and was refused.
  // The join comes before the read.
  bool otherOpened = true;
  std::thread([&] { otherOpened = OpenClipboard(); }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(EmptyClipboard());

  TClipboardData bitmap(std::make_unique<TPixelMap>(2, 2, 24));
  TClipboardData block = Block(3);
  // Three refusals: a bitmap under a format meant for memory blocks, a block under CF_BITMAP, and
  // format 0.
  EXPECT_FALSE(SetClipboardData(kFormat, bitmap));
  EXPECT_FALSE(SetClipboardData(CF_BITMAP, block));
  EXPECT_FALSE(SetClipboardData(0, block));
  EXPECT_FALSE(bitmap.Empty());  // refused: still the caller's
  EXPECT_TRUE(SetClipboardData(CF_BITMAP, bitmap));
  EXPECT_TRUE(SetClipboardData(kFormat, block));
  // The handle is passed by reference and emptied on success: the clipboard owns the content from
  // then on, and the caller must not free it.
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(GlobalSize(GetClipboardData(kFormat)), 3u);
  EXPECT_EQ(ClipboardFormats(), (std::vector<std::uint16_t>{CF_BITMAP, kFormat}));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());

  // Closed, nothing can be had or set.
  EXPECT_EQ(GetClipboardData(kFormat), nullptr);
  TClipboardData late = Block(1);
  EXPECT_FALSE(SetClipboardData(kFormat, late));
  // The refused block is still held by late and is counted both before and after. The one that
  // goes is the 3-byte block, freed by EmptyClipboard; the bitmap is a TPixelMap and no global
  // block.
  const std::size_t blocks = LiveGlobalBlocks();
  ASSERT_TRUE(OpenClipboard());
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(LiveGlobalBlocks(), blocks - 1);
}

class FakeBackend : public TClipboardBackend {
 public:
  void Publish(TClipboardOffer offer) override {
    ++Published;
    LastBlocks = offer.Blocks;
    LastHadBitmap = offer.Bitmap != nullptr;
  }
  std::optional<std::vector<std::uint16_t>> ForeignFormats() override { return Foreign; }
  TClipboardData FetchForeign(std::uint16_t format, TPaletteHandle&) override {
    // Counted before the format is looked at, so failed fetches count as well. The test relies on
    // this to see that a failure is not tried again.
    ++Fetches;
    if (format != kFormat) return {};
    TClipboardData data = Block(5);
    return data;
  }
  int Published = 0, Fetches = 0;
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> LastBlocks;
  bool LastHadBitmap = false;
  std::optional<std::vector<std::uint16_t>> Foreign;
};

TEST(Clipboard, BackendPublishesChangesAndFetchesForeignFormatsOnce) {
  auto owned = std::make_unique<FakeBackend>();
  // Taken before the move, which leaves owned null. The object itself stays at the same address,
  // so the reference can still be used to read the counters.
  FakeBackend& backend = *owned;
  SetClipboardBackend(std::move(owned));

  ASSERT_TRUE(OpenClipboard());
  EmptyClipboard();
  TClipboardData block = Block(4);
  SetClipboardData(kFormat, block);
  TClipboardData bitmap(std::make_unique<TPixelMap>(3, 1, 24));
  SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  // Emptying and two sets make a single publication, sent when the clipboard closes.
  EXPECT_EQ(backend.Published, 1);
  // The bitmap travels in its own member of the offer, so the list holds kFormat alone. Its four
  // bytes are zero because Block asks for GMEM_ZEROINIT.
  ASSERT_EQ(backend.LastBlocks.size(), 1u);
  EXPECT_EQ(backend.LastBlocks[0].first, kFormat);
  EXPECT_EQ(backend.LastBlocks[0].second, std::vector<std::uint8_t>(4, 0));
  EXPECT_TRUE(backend.LastHadBitmap);

  // Reading only publishes nothing.
  ASSERT_TRUE(OpenClipboard());
  CloseClipboard();
  EXPECT_EQ(backend.Published, 1);

  // Another program took over: our content is gone, its own comes on demand.
  backend.Foreign = std::vector<std::uint16_t>{kFormat, CF_BITMAP};
  ASSERT_TRUE(OpenClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(kFormat));
  EXPECT_EQ(backend.Fetches, 0);
  EXPECT_EQ(GlobalSize(GetClipboardData(kFormat)), 5u);
  EXPECT_EQ(GlobalSize(GetClipboardData(kFormat)), 5u);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);  // the fetch failed
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  // Four reads but two fetches, one per format. The empty answer for CF_BITMAP is remembered just
  // like the block for kFormat.
  EXPECT_EQ(backend.Fetches, 2);
  CloseClipboard();

  // The backend is shared by the whole process, so it is taken out and the clipboard emptied;
  // otherwise later tests would start with the fake one and its contents.
  SetClipboardBackend(nullptr);
  ASSERT_TRUE(OpenClipboard());
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace
}  // namespace animgraph
