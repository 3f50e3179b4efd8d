/*
 * Loads icons from .ico files as a color image and a 1-bit mask, draws the pair and hands out
 * copies of it. Loading looks at every directory entry through Inspect, which reads headers but
 * decodes no pixels, and only the best candidate goes on to DecodePng or DecodeDib. Candidates
 * point into the file buffer, which therefore has to stay in place until decoding is done. Image
 * and mask are set together, and drawing and GetIconInfo rely on a mask being there whenever an
 * image is.
 */
#include "platform/graphics/files/icon.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/files/dib_decode.h"
#include "platform/base/exception.h"
#include "platform/graphics/nearest_color.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"

namespace animgraph {
namespace {

// The .ico layout: a directory (reserved 0, type 1, image count), one
// 16-byte entry per image (width, height, color count, reserved, planes,
// bit count, byte size, file offset), then the images. An image is a DIB
// without its file header (info header, color table, color rows bottom-up,
// then the 1-bit AND rows bottom-up; the info header's height counts both),
// or a whole PNG file.
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kIconType = 1;
// The format's own limit is 256; a little room for odd writers, none for
// a header that asks for gigabytes.
constexpr std::int64_t kMaxIconSide = 1024;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

const char* const kInvalidIcon = "Invalid icon image";

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Rows are padded to whole 32-bit units: 33 pixels of 1 bit take 8 bytes, 32 take 4.
std::int64_t RowBytes(std::int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// One image of the file, its header checked against the bytes it has.
struct TCandidate {
  // Borrowed from the file buffer, not owned.
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  bool Png = false;
  std::int64_t Width = 0, Height = 0;
  int BitsPerPixel = 0;
  // DIB images only.
  TDibHeader Dib;
  bool HasAndMask = false;
};

// An empty answer means that the entry is passed over, so one bad image does not cost the others.
// Size and depth come from the image itself, not from its directory entry.
std::optional<TCandidate> Inspect(const std::uint8_t* data, std::size_t size) {
  TCandidate c;
  c.Data = data;
  c.Size = size;
  // 24 bytes hold the signature, the length and type of the first chunk, and the two sides.
  // Anything shorter is tried as a DIB and turned down there.
  if (size >= 24 && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
    // The header chunk comes first: width and height at 16 and 20, big-endian.
    auto be32 = [](const std::uint8_t* p) {
      return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    c.Png = true;
    c.Width = be32(data + 16);
    c.Height = be32(data + 20);
    // A PNG counts as 32 bits whatever it stores, so it wins over a shallower DIB of the same
    // size.
    c.BitsPerPixel = 32;
  } else {
    try {
      // No table limit is given: an icon image has no field for where its rows start, so they are
      // taken to follow the table.
      c.Dib = ParseDibHeader(data, size);
    } catch (const EInvalidGraphic&) {
      return std::nullopt;
    }
    // The AND mask follows the color rows, so their size must be known.
    if (IsRleDib(c.Dib)) return std::nullopt;
    c.BitsPerPixel = c.Dib.BitsPerPixel;
    c.Width = c.Dib.Width;
    // A 32 by 32 icon says 64 here. The sign tells only the row order.
    c.Height = (c.Dib.Height < 0 ? -c.Dib.Height : c.Dib.Height) / 2;  // the color rows and the AND rows
    // Tested before the row sizes are worked out from these sides; the same test further down is
    // for PNG images.
    if (c.Width < 1 || c.Width > kMaxIconSide || c.Height < 1 || c.Height > kMaxIconSide) return std::nullopt;
    const std::int64_t colorRows =
        static_cast<std::int64_t>(c.Dib.TableEnd + DibStoredRowBytes(c.Dib, static_cast<int>(c.Height)));
    const std::int64_t andRows = RowBytes(c.Width, 1) * c.Height;
    if (colorRows > static_cast<std::int64_t>(size)) return std::nullopt;
    // A 32 by 32 image of 4 bits with 16 colors has its color rows end at 40 + 64 + 512 = 616, and
    // needs 128 more bytes for the AND rows, 744 in all.
    c.HasAndMask = colorRows + andRows <= static_cast<std::int64_t>(size);
    // Only a 32-bit image can do without its AND rows: its alpha says it all.
    if (!c.HasAndMask && c.BitsPerPixel != 32) return std::nullopt;
  }
  if (c.Width < 1 || c.Width > kMaxIconSide || c.Height < 1 || c.Height > kMaxIconSide) return std::nullopt;
  return c;
}

// The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. Bits are only ever set, so marks
// from several sources add up.
void SetMaskBit(TPixelMap& mask, int x, int y) {
  mask.Row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

// A pixel ends up transparent if its AND bit is set or its alpha is 0; the AND rows are copied
// first and the alpha marks added to them.
void DecodeDib(const TCandidate& c, std::uint64_t maxBytes, TBitmapHandle& image, TBitmapHandle& mask) {
  const int width = static_cast<int>(c.Width), height = static_cast<int>(c.Height);
  const std::uint8_t* bits = c.Data + c.Dib.TableEnd;
  // Takes the halved height, since the header's own also counts the AND rows.
  TDibPixels decoded = DecodeDibPixels(c.Dib, bits, c.Size - c.Dib.TableEnd, height, maxBytes);
  image = std::move(decoded.Image);
  mask = CreateBitmap(width, height, 1, 1, nullptr);
  if (mask == nullptr) throw EOutOfMemory("Out of memory");
  const bool topDown = c.Dib.Height < 0;
  if (c.HasAndMask) {
    const std::uint8_t* p = bits + DibStoredRowBytes(c.Dib, height);
    const auto maskStride = static_cast<std::size_t>(RowBytes(width, 1));
    // The AND rows run in the same order as the color rows, so a negative height turns both.
    for (int row = 0; row < height; ++row, p += maskStride)
      std::memcpy(mask->Row(topDown ? row : height - 1 - row), p, std::min<std::size_t>(maskStride, mask->Stride()));
  }
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image->Row(y);
    for (int x = 0; x < width; ++x) {
      // Plain 32-bit images carry alpha in the fourth byte of the pixel, bit-field images in the
      // separate plane. Only 0 counts as clear; an alpha of 1 is drawn in full.
      const bool clear = image->BitsPerPixel() == 32
                             ? row[4 * static_cast<std::size_t>(x) + 3] == 0
                             : !decoded.Alpha.empty() && decoded.Alpha[static_cast<std::size_t>(y) * width + x] == 0;
      if (clear) SetMaskBit(*mask, x, y);
    }
  }
}

void DecodePng(const TCandidate& c, std::uint64_t maxBytes, TBitmapHandle& image, TBitmapHandle& mask) {
  TBitmap picture;
  picture.MaxLoadBytes = maxBytes;
  TBytesViewStream bytes(c.Data, c.Size);
  LoadBitmapFromPNG(picture, bytes);
  // The sides were read by hand during the choice, so the decoded picture has to confirm them.
  if (picture.Width() != c.Width || picture.Height() != c.Height) throw EInvalidGraphic(kInvalidIcon);
  // Copied, because picture and its pixel map end with this function.
  image = std::make_unique<TPixelMap>(*picture.Handle());
  // A picture without transparency still gets a mask, as drawing selects one in any case.
  mask = picture.GetTransparent() ? picture.MakeMask() : CreateBitmap(picture.Width(), picture.Height(), 1, 1, nullptr);
  if (mask == nullptr) throw EOutOfMemory("Out of memory");
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() = default;

int TIcon::GetWidth() const { return FImage ? FImage->Width() : 0; }

int TIcon::GetHeight() const { return FImage ? FImage->Height() : 0; }

void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::Assign(const TPersistent* source) {
  if (source == this) return;
  const auto* icon = dynamic_cast<const TIcon*>(source);
  if (icon == nullptr) {
    TGraphic::Assign(source);
    return;
  }
  // An empty source leaves this icon empty as well.
  FImage = icon->FImage ? std::make_unique<TPixelMap>(*icon->FImage) : nullptr;
  FMask = icon->FMask ? std::make_unique<TPixelMap>(*icon->FMask) : nullptr;
  FFileBytes = icon->FFileBytes;
  Changed(this);
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
  HDC dc = canvas.Handle();
  if (FImage == nullptr || dc == nullptr) return;
  TDeviceContext source(TDeviceContext::dcMemory);
  source.SelectBitmap(FImage.get());
  TDeviceContext maskContext(TDeviceContext::dcMemory);
  maskContext.SelectBitmap(FMask.get());
  // A monochrome image is drawn in its own two colors.
  const TColor text = dc->TextColor(), background = dc->BkColor();
  if (FImage->BitsPerPixel() == 1) {
    // When one-bit pixels are drawn in color, 0 takes the text color and 1 the background color,
    // hence entry 0 and entry 1. Both belong to the target context and are put back after the
    // transfer.
    dc->SetTextColor(QuadToColor(FImage->ColorTable[0]));
    dc->SetBkColor(QuadToColor(FImage->ColorTable[1]));
  }
  MaskedStretchTransfer(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), &source, 0, 0, FImage->Width(),
                        FImage->Height(), &maskContext, 0, 0);
  dc->SetTextColor(text);
  dc->SetBkColor(background);
  canvas.Changed();
}

void TIcon::LoadFromStream(TStream& stream) {
  // Takes all that is left in the stream; the offsets in the directory count from where the stream
  // stood.
  std::vector<std::uint8_t> file(static_cast<std::size_t>(stream.BytesLeft()));
  stream.ReadBuffer(file.data(), file.size());
  if (file.size() < kDirectorySize || Le16(file.data()) != 0 || Le16(file.data() + 2) != kIconType)
    throw EInvalidGraphic(kInvalidIcon);
  const std::size_t count = Le16(file.data() + 4);
  // The whole directory must be there before an entry is read: three images need 6 + 48 = 54
  // bytes.
  if (count == 0 || kDirectorySize + count * kEntrySize > file.size()) throw EInvalidGraphic(kInvalidIcon);

  std::optional<TCandidate> best;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = file.data() + kDirectorySize + i * kEntrySize;
    const std::uint64_t size = Le32(entry + 8), offset = Le32(entry + 12);
    // offset is tested first so that the subtraction cannot wrap. An entry that points outside the
    // file is skipped.
    if (offset > file.size() || size > file.size() - offset) continue;
    std::optional<TCandidate> c = Inspect(file.data() + offset, static_cast<std::size_t>(size));
    if (!c) continue;
    // Area decides, then depth. On a full tie the earlier entry stays.
    if (!best || c->Width * c->Height > best->Width * best->Height ||
        (c->Width * c->Height == best->Width * best->Height && c->BitsPerPixel > best->BitsPerPixel))
      best = c;
  }
  if (!best) throw EInvalidGraphic(kInvalidIcon);

  // Decoding goes into locals, so an exception on the way leaves the old image, mask and file
  // bytes in place.
  TBitmapHandle image, mask;
  if (best->Png)
    DecodePng(*best, MaxLoadBytes, image, mask);
  else
    DecodeDib(*best, MaxLoadBytes, image, mask);
  FImage = std::move(image);
  FMask = std::move(mask);
  FFileBytes = std::move(file);
  Changed(this);
}

void TIcon::SaveToStream(TStream& stream) {
  // An icon that was never loaded writes nothing and raises nothing.
  if (!FFileBytes.empty()) stream.WriteBuffer(FFileBytes.data(), FFileBytes.size());
}

bool GetIconInfo(const TIcon& icon, TIconInfo& info) {
  if (icon.Image() == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The caller owns these copies, and later changes to the icon do not reach them. On failure info
  // is left as it was.
  info.hbmColor = std::make_unique<TPixelMap>(*icon.Image());
  info.hbmMask = std::make_unique<TPixelMap>(*icon.Mask());
  return true;
}

}  // namespace animgraph
