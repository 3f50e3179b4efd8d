// Frames made from other pictures: bitmaps of any format, icons, metafiles
// and other graphics, with the transparency they carry.

#include "edit/import.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "color/dib.h"
#include "color/reduce.h"
#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/icon.h"
#include "platform/graphics/files/metafile.h"
#include "platform/base/muldiv.h"

namespace animgraph {

namespace {

constexpr int kMaxFrameSide = 65535;  // descriptor fields are 16 bits wide
constexpr int kProgressRowStep = 32;

bool IsIndexedFormat(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// The last colors a 24-bit row met and the indices they got: neighbouring
// pixels mostly repeat a few colors, and the table search is linear.
class TRecentColors {
 public:
  // The index of value, from the cache or else from the table (added when
  // missing; the 257th color raises "Color table overflow").
  std::uint8_t IndexOf(std::uint32_t value, TGIFColorMap& table) {
    // Backwards from the entry hit or filled last, until a free entry or
    // once round.
    int j = FCursor;
    do {
      const TEntry& entry = FEntries[static_cast<std::size_t>(j)];
      if (entry.Index < 0) break;
      if (entry.Value == value) {
        FCursor = j;
        return static_cast<std::uint8_t>(entry.Index);
      }
      j = (j + kSize - 1) % kSize;
    } while (j != FCursor);
    const int index = table.AppendIfMissing(value);
    FCursor = (FCursor + 1) % kSize;
    FEntries[static_cast<std::size_t>(FCursor)] = TEntry{value, index};
    return static_cast<std::uint8_t>(index);
  }

 private:
  static constexpr int kSize = 8;
  struct TEntry {
    std::uint32_t Value = 0;
    int Index = -1;  // -1: free
  };
  std::array<TEntry, kSize> FEntries{};
  int FCursor = 0;
};

// The owning image's reduction settings; a frame without an image uses the
// process-wide defaults.
struct TReductionSettings {
  TReductionMethod Method;
  TDitherKind Dither;
  int Bits;
};

TReductionSettings SettingsOf(const TAnimgraph* image) {
  if (image == nullptr) return {DefaultReductionMethod, DefaultDitherKind, DefaultReductionBits};
  return {image->ReductionMethod, image->DitherKind, image->ReductionBits};
}

// Whether the bitmap's mask marks any pixel transparent (set bits, one a
// pixel, the leftmost in the high bit).
bool AnyPixelMasked(TBitmap& bitmap) {
  const TBitmapHandle mask = bitmap.MakeMask();
  if (mask == nullptr) return false;
  for (int y = 0; y < mask->Height(); ++y)
    for (int x = 0; x < mask->Width(); ++x)
      if (mask->Row(y)[x >> 3] & (0x80 >> (x & 7))) return true;
  return false;
}

std::uint16_t FrameSide(int value, const char* refusal) {
  if (value > kMaxFrameSide) RaiseGIFError(refusal);
  return static_cast<std::uint16_t>(value);
}

}  // namespace

// ---- frames ----

void TGIFSubImage::ImportBitmap(TBitmap& source) {
  Reset();
  if (source.Empty()) return;
  SetWidth(FrameSide(source.Width(), sWidthTooSmall));
  SetHeight(FrameSide(source.Height(), sHeightTooSmall));

  // The bitmap read is kept apart while it is read: every change of the
  // local table drops the frame's cached bitmap.
  std::unique_ptr<TBitmap> picture;
  TPixelFormat format = source.PixelFormat();
  if (IsIndexedFormat(format)) {
    picture = std::make_unique<TBitmap>();
    picture->Assign(&source);
  } else {
    // Transparent pixels need an entry of their own: a palette made for the
    // picture leaves room for it rather than fill the table.
    const TReductionSettings settings = SettingsOf(FOwnerImage);
    const int spare = source.GetTransparent() && AnyPixelMasked(source) ? 1 : 0;
    picture = ReduceBitmapColors(source, settings.Method, settings.Dither, settings.Bits, nullptr, spare);
    format = picture->PixelFormat();
  }
  AllocatePixels();

  auto progress = [this](TProgressStage stage, int percent, bool redrawNow) {
    if (FOwnerImage != nullptr)
      FOwnerImage->ReportProgress(this, stage, static_cast<std::uint8_t>(percent), redrawNow, sProgressConverting);
  };
  progress(psStarting, 0, false);
  try {
    ReadImportedRows(*picture, IsIndexedFormat(format) ? format : pf24bit);
    {
      std::lock_guard<std::recursive_mutex> hold(FRenderLock);
      FCachedBitmap = std::move(picture);
    }
    if (source.GetTransparent()) {
      TBitmap mask;
      mask.SetHandle(source.MakeMask());
      ApplyTransparencyMask(*this, mask);
    }
  } catch (...) {
    progress(psEnding, 0, FOwnerImage != nullptr && FOwnerImage->PaletteModified);
    throw;
  }
  progress(psEnding, 100, FOwnerImage != nullptr && FOwnerImage->PaletteModified);
}

void TGIFSubImage::ReadImportedRows(TBitmap& bitmap, TPixelFormat format) {
  TDIBReader reader(bitmap, format);
  const int width = Width(), height = Height();
  switch (format) {
    case pf8bit:
      // Our bitmaps keep a full 256-entry table beside their palette; the
      // palette holds the entries the picture was given, as a DIB color
      // table of that length would.
      if (bitmap.GetPalette() != nullptr && bitmap.GetPalette()->EntryCount() > 0)
        FLocalColors.LoadFromPaletteHandle(bitmap.GetPalette());
      else
        FLocalColors.LoadFromDIBContext(bitmap.Canvas().Handle());
      break;
    case pf4bit:
    case pf1bit:
      FLocalColors.LoadFromPaletteHandle(bitmap.GetPalette());
      break;
    default:
      break;
  }
  TRecentColors recent;
  for (int y = 0; y < height; ++y) {
    if (y % kProgressRowStep == 0 && FOwnerImage != nullptr)
      FOwnerImage->ReportProgress(this, psRunning, static_cast<std::uint8_t>(MulDiv(y, 100, height)), false,
                                  sProgressConverting);
    const std::uint8_t* from = reader.RowPointer(y);
    std::uint8_t* to = FPixels.get() + static_cast<std::size_t>(y) * width;
    switch (format) {
      case pf8bit:
        std::memcpy(to, from, static_cast<std::size_t>(width));
        break;
      case pf4bit:
        // High nibble first; an odd width leaves the last low nibble unused.
        for (int x = 0; x < width; ++x) {
          const std::uint8_t b = from[x >> 1];
          to[x] = static_cast<std::uint8_t>((x & 1) ? b & 0x0F : b >> 4);
        }
        break;
      case pf1bit:
        for (int x = 0; x < width; ++x) to[x] = static_cast<std::uint8_t>((from[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      default:
        // Blue in the lowest byte: the table holds each color blue, green,
        // red until the last row is read.
        for (int x = 0; x < width; ++x) {
          const std::uint8_t* p = from + 3 * static_cast<std::size_t>(x);
          const std::uint32_t value = p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
          to[x] = recent.IndexOf(value, FLocalColors);
        }
        break;
    }
  }
  if (IsIndexedFormat(format)) return;
  for (int i = 0; i < FLocalColors.Count(); ++i) std::swap(FLocalColors.Entry(i).Red, FLocalColors.Entry(i).Blue);
  FLocalColors.ColorsChanged();
}

void TGIFSubImage::ImportGraphic(TGraphic& source) {
  Reset();
  if (source.Empty()) return;
  auto* icon = dynamic_cast<TIcon*>(&source);
  auto* metafile = dynamic_cast<TMetafile*>(&source);
  TBitmap bitmap;
  if (icon != nullptr || metafile != nullptr) {
    try {
      DrawGraphicToBitmap(bitmap, source);
    } catch (...) {
      bitmap.Assign(&source);
    }
  } else {
    try {
      bitmap.Assign(&source);
    } catch (...) {
      DrawGraphicToBitmap(bitmap, source);
    }
  }
  ImportBitmap(bitmap);

  if (icon != nullptr) {
    TIconInfo info;
    if (GetIconInfo(*icon, info) && info.hbmMask != nullptr) {
      TBitmap mask;
      mask.SetHandle(std::move(info.hbmMask));
      ApplyTransparencyMask(*this, mask);
    }
  } else if (metafile != nullptr) {
    // Drawn once on white and once on black: what the picture covers is
    // the same in both and cancels out under exclusive or; what it leaves
    // uncovered stays white.
    const int width = metafile->Width(), height = metafile->Height();
    TBitmap onWhite, onBlack;
    for (auto [target, color] : {std::pair<TBitmap*, TColor>{&onWhite, clWhite}, {&onBlack, clBlack}}) {
      target->SetSize(width, height);
      target->SetPixelFormat(pf24bit);
      TCanvas& canvas = target->Canvas();
      canvas.Brush = TBrush{color, bsSolid};
      canvas.FillRect(canvas.ClipRect());
      canvas.Draw(0, 0, *metafile);
    }
    BitBlt(onWhite.Canvas().Handle(), 0, 0, width, height, onBlack.Canvas().Handle(), 0, 0, SRCINVERT);
    ApplyTransparencyMask(*this, onWhite);
  }
}

void ApplyTransparencyMask(TGIFSubImage& frame, TBitmap& mask) {
  TGIFLocalColorMap& colors = frame.LocalColors();
  colors.OptimizeOrder();
  if (colors.Count() == 0 || colors.Count() >= kMaxColors) return;
  const int transparent = colors.AppendColor(clBlack);

  TDIBReader reader(mask, pf8bit);
  const int width = std::min<int>(frame.Width(), mask.Width());
  const int height = std::min<int>(frame.Height(), mask.Height());
  bool marked = false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = reader.RowPointer(y);
    std::uint8_t* to = frame.RowPointer(y);
    for (int x = 0; x < width; ++x)
      if (from[x] != 0) {
        to[x] = static_cast<std::uint8_t>(transparent);
        marked = true;
      }
  }
  if (!marked) {
    colors.RemoveAt(transparent);
    return;
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  control->SetHasTransparentIndex(true);
  control->SetTransparentIndex(static_cast<std::uint8_t>(transparent));
  frame.Extensions().Append(std::move(control));
}

void DrawGraphicToBitmap(TBitmap& bitmap, TGraphic& graphic) {
  bitmap.SetHeight(graphic.Height());
  bitmap.SetWidth(graphic.Width());
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Canvas().Draw(0, 0, graphic);
}

// ---- images ----

int TAnimgraph::AddFrame(TObject* source) {
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(graphic);  // a failed import takes its frame along
    return AddFrame(std::move(frame));
  }
  auto* frame = dynamic_cast<TGIFSubImage*>(source);
  if (frame == nullptr) RaiseGIFError(sObjectTypeNotSupported);
  // A frame keeps the image it was made for, and a list owns its frames:
  // adopting one of another image, or one already listed, would leave two
  // owners.
  if (frame->OwnerImage() != this) RaiseGIFError(sFrameOfOtherImage);
  for (int i = 0; i < FFrames.ItemCount(); ++i)
    if (FFrames.FrameAt(i) == frame) RaiseGIFError(sFrameAlreadyAdded);
  return AddFrame(std::unique_ptr<TGIFSubImage>(frame));
}

int TAnimgraph::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  if (frame == nullptr) RaiseGIFError(sObjectTypeNotSupported);
  if (frame->OwnerImage() != this) RaiseGIFError(sFrameOfOtherImage);
  const int index = FFrames.Append(std::move(frame));
  DropCachedBitmap();
  Changed(this);
  return index;
}

void TAnimgraph::ImportDocument(const TPersistent& source) {
  Reset();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(&source);
  } catch (const EConvertError&) {
    // The source may still know how to assign itself to an image.
    frame.reset();
    TGraphic::Assign(&source);
    return;
  }
  AddFrame(std::move(frame));
}

}  // namespace animgraph
