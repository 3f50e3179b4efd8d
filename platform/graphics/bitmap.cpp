/*
 * Keeps a picture as a pixel map together with the size, palette, mask and canvas that depend on
 * it. Resizing, converting, assigning and installing a map prepare the new map first and then hand
 * it to ReplaceImage, which brings size, mask and canvas context into step with it. Draw goes the
 * other way, copying the map to another canvas through a memory context, with a mask from MakeMask
 * when the bitmap is transparent. The setters end in Changed when they alter something, and
 * drawing on the bitmap's own canvas reaches Changed as well.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/base/exception.h"
#include "platform/graphics/nearest_color.h"

namespace animgraph {

// The bitmap's canvas draws through a memory context on the bitmap's pixel
// map and tells the bitmap of every change.
class TBitmap::TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap& owner) : FOwner(owner), FContext(TDeviceContext::dcMemory) {
    Select(owner.FImage.get());
  }
  HDC GetHandle() override {
    // Selected again on each request, so drawing lands in the bitmap's present map even if the
    // context was given another one since.
    Select(FOwner.FImage.get());
    return &FContext;
  }
  void Changed() override {
    TCanvas::Changed();
    FOwner.Changed(&FOwner);
  }
  void Select(TPixelMap* image) { FContext.SelectBitmap(image); }

 private:
  TBitmap& FOwner;
  TDeviceContext FContext;
};

namespace {

int DepthOf(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf32bit:
      return 32;
    // pfDevice and pf24bit both end here, so switching between them converts no pixels.
    default:
      return 24;
  }
}

// Gives exactly the requested number of entries: surplus palette entries are ignored, and missing
// ones stay zero, which is black. Quads hold blue first, hence the swapped order.
std::vector<TRGBQuad> TableOf(const TPalette& palette, int entries) {
  std::vector<TRGBQuad> table(static_cast<std::size_t>(entries));
  for (int i = 0; i < std::min(entries, palette.EntryCount()); ++i) {
    const TPaletteEntry& e = palette.Entries()[static_cast<std::size_t>(i)];
    table[static_cast<std::size_t>(i)] = {e.peBlue, e.peGreen, e.peRed, 0};
  }
  return table;
}

std::vector<TRGBQuad> DefaultColorTable(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return {{0, 0, 0, 0}, {255, 255, 255, 0}};
    case 4:
      return TableOf(SystemPalette16(), 16);
    default: {
      // A 6x6x6 color cube, then 40 grays between black and white.
      std::vector<TRGBQuad> table;
      table.reserve(256);
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b)
            table.push_back({static_cast<std::uint8_t>(b * 51), static_cast<std::uint8_t>(g * 51),
                             static_cast<std::uint8_t>(r * 51), 0});
      for (int i = 1; i <= 40; ++i) {
        // Dividing by 41 leaves out pure black and white, which the cube already has: i = 1 gives
        // 6 and i = 40 gives 248. With the cube's 216 colors this makes 256.
        auto v = static_cast<std::uint8_t>(i * 255 / 41);
        table.push_back({v, v, v, 0});
      }
      return table;
    }
  }
}

TPaletteHandle PaletteOf(const std::vector<TRGBQuad>& table) {
  std::vector<TPaletteEntry> entries;
  entries.reserve(table.size());
  for (const TRGBQuad& q : table) entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return std::make_unique<TPalette>(std::move(entries));
}

// Writes one pixel and keeps its neighbors in the same byte. The leftmost pixel sits in the
// highest bits: at 1 bit, x = 10 is byte 1, bit 0x20; at 4 bits, an even x is the high half. The
// index must fit the depth, since a larger one at 4 bits would spill into the neighbor.
void StoreIndexed(std::uint8_t* row, int bitsPerPixel, int x, std::uint8_t index) {
  switch (bitsPerPixel) {
    case 1:
      if (index)
        row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      else
        row[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
      return;
    case 4:
      row[x >> 1] = (x & 1) ? static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | index)
                            : static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | index << 4);
      return;
    default:
      row[x] = index;
  }
}

// Every pixel of from, in to's format (indexed: the nearest entry of to's
// color table).
void ConvertPixels(const TPixelMap& from, TPixelMap& to) {
  int bpp = to.BitsPerPixel();
  if (bpp <= 8) {
    // Needs to's color table filled in beforehand, because the indexes are chosen from it.
    TNearestColorCache nearest(to.ColorTable);
    for (int y = 0; y < from.Height(); ++y) {
      std::uint8_t* row = to.Row(y);
      for (int x = 0; x < from.Width(); ++x) StoreIndexed(row, bpp, x, nearest.Index(from.PixelColor(x, y)));
    }
    return;
  }
  std::size_t bytes = static_cast<std::size_t>(bpp / 8);
  for (int y = 0; y < from.Height(); ++y) {
    std::uint8_t* row = to.Row(y);
    for (int x = 0; x < from.Width(); ++x) {
      TColor c = from.PixelColor(x, y);
      std::uint8_t* p = row + bytes * static_cast<std::size_t>(x);
      // Bytes go blue, green, red; at 32 bits the fourth byte is not written.
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  }
}

}  // namespace

// Constructor and destructor are defined here because destroying the canvas pointer needs the
// complete TBitmapCanvas, which the header only declares.
TBitmap::TBitmap() = default;

TBitmap::~TBitmap() = default;

void TBitmap::ReplaceImage(std::unique_ptr<TPixelMap> image) {
  // An explicit mask matches pixels by position, so it survives only a new map of the same size,
  // such as one from a format conversion.
  if (FMask && (image == nullptr || image->Width() != FMask->Width() || image->Height() != FMask->Height()))
    FMask.reset();
  FImage = std::move(image);
  FWidth = FImage ? FImage->Width() : 0;
  FHeight = FImage ? FImage->Height() : 0;
  // The canvas outlives the map it draws on, so its context has to be moved to the new one.
  if (FCanvas) FCanvas->Select(FImage.get());
}

std::vector<TRGBQuad> TBitmap::NewColorTable(int bitsPerPixel) const {
  return FPalette ? TableOf(*FPalette, 1 << bitsPerPixel) : DefaultColorTable(bitsPerPixel);
}

void TBitmap::Assign(const TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    // Clearing drops pixels, mask and palette but leaves the pixel format and the transparency
    // settings as they were.
    ReplaceImage(nullptr);
    FPalette.reset();
    Changed(this);
    return;
  }
  const auto* bitmap = dynamic_cast<const TBitmap*>(source);
  if (bitmap == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Both copies are made before this bitmap is touched, so running out of memory here leaves it
  // unchanged.
  auto image = bitmap->FImage ? std::make_unique<TPixelMap>(*bitmap->FImage) : nullptr;
  auto mask = bitmap->FMask ? std::make_unique<TPixelMap>(*bitmap->FMask) : nullptr;
  FPalette = CopyPalette(bitmap->FPalette.get());
  ReplaceImage(std::move(image));
  FMask = std::move(mask);
  FPixelFormat = bitmap->FPixelFormat;
  FTransparent = bitmap->FTransparent;
  TransparentColor = bitmap->TransparentColor;
  Changed(this);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  HDC dc = canvas.Handle();
  if (FImage == nullptr || dc == nullptr) return;
  TDeviceContext source(TDeviceContext::dcMemory);
  source.SelectBitmap(FImage.get());
  // A monochrome picture is drawn in its own two colors, not in the
  // canvas's text and background colors.
  TColor text = dc->TextColor(), background = dc->BkColor();
  if (FImage->BitsPerPixel() == 1) {
    // A monochrome source takes the target's text color for 0 bits and its background color for 1
    // bits, so color table entries 0 and 1 go there respectively.
    dc->SetTextColor(QuadToColor(FImage->ColorTable[0]));
    dc->SetBkColor(QuadToColor(FImage->ColorTable[1]));
  }
  if (FTransparent) {
    TBitmapHandle mask = MakeMask();
    TDeviceContext maskContext(TDeviceContext::dcMemory);
    maskContext.SelectBitmap(mask.get());
    MaskedStretchTransfer(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), &source, 0, 0, FImage->Width(),
                          FImage->Height(), &maskContext, 0, 0);
  } else {
    StretchBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), &source, 0, 0, FImage->Width(), FImage->Height(),
               SRCCOPY);
  }
  dc->SetTextColor(text);
  dc->SetBkColor(background);
  canvas.Changed();
}

bool TBitmap::GetEmpty() const { return FImage == nullptr; }

int TBitmap::GetWidth() const { return FWidth; }

int TBitmap::GetHeight() const { return FHeight; }

void TBitmap::SetWidth(int value) { SetSize(value, GetHeight()); }

void TBitmap::SetHeight(int value) { SetSize(GetWidth(), value); }

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == GetWidth() && height == GetHeight()) return;
  if (width == 0 || height == 0) {
    // One side alone is kept: setting the other later makes the picture.
    ReplaceImage(nullptr);
    FWidth = width;
    FHeight = height;
    Changed(this);
    return;
  }
  int bpp = BitsPerPixel();
  auto image = std::make_unique<TPixelMap>(width, height, bpp);
  if (FImage) {
    image->ColorTable = FImage->ColorTable;
    // Whole bytes of the kept columns, then the bits of a partial last byte,
    // so the new columns start at 0.
    int keptBits = std::min(width, FImage->Width()) * bpp;
    std::size_t whole = static_cast<std::size_t>(keptBits / 8);
    int rest = keptBits % 8;
    for (int y = 0; y < std::min(height, FImage->Height()); ++y) {
      std::memcpy(image->Row(y), FImage->Row(y), whole);
      // The shift leaves the top rest bits set in the low byte. Keeping 10 columns at 1 bit gives
      // whole = 1 and rest = 2, and 0xFF00 >> 2 ends in 0xC0, so two pixels of the second byte
      // survive.
      if (rest) image->Row(y)[whole] = static_cast<std::uint8_t>(FImage->Row(y)[whole] & (0xFF00 >> rest));
    }
  } else if (bpp <= 8) {
    image->ColorTable = NewColorTable(bpp);
    // The defaults become the palette too, so a bitmap sized to nothing and then enlarged gets the
    // same colors back from NewColorTable.
    if (!FPalette) FPalette = PaletteOf(image->ColorTable);
  }
  ReplaceImage(std::move(image));
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == FPixelFormat) return;
  int bpp = DepthOf(format);
  // An empty bitmap only records the format, which SetSize uses when it creates the map.
  if (FImage && FImage->BitsPerPixel() != bpp) {
    auto image = std::make_unique<TPixelMap>(FImage->Width(), FImage->Height(), bpp);
    if (bpp <= 8) image->ColorTable = NewColorTable(bpp);
    ConvertPixels(*FImage, *image);
    // The palette is rebuilt from the table to have as many entries as the new depth: a 16-entry
    // palette taken to 8 bits becomes 256 entries, the added ones black.
    if (bpp <= 8) FPalette = PaletteOf(image->ColorTable);
    ReplaceImage(std::move(image));
  }
  FPixelFormat = format;
  Changed(this);
}

int TBitmap::BitsPerPixel() const { return DepthOf(FPixelFormat); }

void TBitmap::SetHandle(TBitmapHandle image) {
  if (image != nullptr) {
    const int bpp = image->BitsPerPixel();
    // The format must follow the map's depth, as BitsPerPixel answers from the format and not from
    // the map.
    FPixelFormat = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : bpp == 8 ? pf8bit : bpp == 32 ? pf32bit : pf24bit;
    if (bpp <= 8) {
      // Field by field into a sized vector: a whole entry assembled on the
      // stack and read back stalls on every entry.
      std::vector<TPaletteEntry> entries(image->ColorTable.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].peRed = image->ColorTable[i].rgbRed;
        entries[i].peGreen = image->ColorTable[i].rgbGreen;
        entries[i].peBlue = image->ColorTable[i].rgbBlue;
      }
      FPalette = std::make_unique<TPalette>(std::move(entries));
    }
  }
  ReplaceImage(std::move(image));
  Changed(this);
}

// The pointer is good only until the map is replaced, for example by a resize or conversion.
// Writing through it does not call Changed.
std::uint8_t* TBitmap::ScanLine(int y) {
  if (FImage == nullptr || y < 0 || y >= FImage->Height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  return FImage->Row(y);
}

void TBitmap::SetPalette(TPaletteHandle palette) {
  FPalette = std::move(palette);
  if (FPalette && FImage && FImage->BitsPerPixel() <= 8)
    FImage->ColorTable = TableOf(*FPalette, 1 << FImage->BitsPerPixel());
  Changed(this);
}

TCanvas& TBitmap::Canvas() {
  // Made on first use and then kept, so the reference stays valid through later changes of the
  // map.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
  return *FCanvas;
}

void TBitmap::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed(this);
}

TColor TBitmap::EffectiveTransparentColor() const {
  // Needs a picture, which MakeMask checks before calling. Rows count from the top, so the last
  // one is the bottom.
  if (TransparentColor == clDefault) return FImage->PixelColor(0, FImage->Height() - 1);
  return ColorToRGB(TransparentColor);
}

void TBitmap::SetMask(TBitmapHandle mask) {
  // Passing none is accepted even for an empty bitmap. A mask alone does not make Draw skip
  // pixels; Transparent must be set as well.
  if (mask != nullptr && (FImage == nullptr || mask->BitsPerPixel() != 1 || mask->Width() != FImage->Width() ||
                          mask->Height() != FImage->Height()))
    throw EInvalidGraphicOperation("Mask does not fit the bitmap");
  FMask = std::move(mask);
  Changed(this);
}

TBitmapHandle TBitmap::MakeMask() {
  if (FImage == nullptr) return nullptr;
  // The caller owns the result, so it gets a copy and the explicit mask stays with the bitmap.
  if (FMask) return std::make_unique<TPixelMap>(*FMask);
  TBitmapHandle mask = CreateBitmap(FImage->Width(), FImage->Height(), 1, 1, nullptr);
  if (mask == nullptr) throw EOutOfMemory("Out of memory");
  TColor transparent = EffectiveTransparentColor();
  const TPixelMap& image = *FImage;
  // Draw asks for a mask every time, so the common depths skip the
  // per-pixel color lookup.
  bool indexMatches[256] = {};
  // Several entries may hold the transparent color, so each is compared and every index with that
  // color counts as transparent.
  if (image.BitsPerPixel() == 8)
    for (std::size_t i = 0; i < 256; ++i) indexMatches[i] = QuadToColor(image.ColorTable[i]) == transparent;
  const std::uint8_t blue = GetBValue(transparent), green = GetGValue(transparent), red = GetRValue(transparent);
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* pixels = image.Row(y);
    std::uint8_t* row = mask->Row(y);
    for (int x = 0; x < image.Width(); ++x) {
      bool match;
      if (image.BitsPerPixel() == 8) {
        match = indexMatches[pixels[x]];
      } else if (image.BitsPerPixel() == 24) {
        const std::uint8_t* p = pixels + 3 * static_cast<std::size_t>(x);
        match = p[0] == blue && p[1] == green && p[2] == red;
      } else {
        match = image.PixelColor(x, y) == transparent;
      }
      // Only matching pixels are written, which relies on the new mask starting out as all 0.
      if (match) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  return mask;
}

}  // namespace animgraph
