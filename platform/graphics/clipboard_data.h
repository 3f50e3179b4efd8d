#pragma once

// What one clipboard format holds, owned: a memory block for registered
// formats, a bitmap for CF_BITMAP, a palette for CF_PALETTE.

#include <cstdint>
#include <memory>

#include "platform/base/global_memory.h"
#include "platform/graphics/palette.h"

namespace animgraph {

class TPixelMap;

inline constexpr std::uint16_t CF_BITMAP = 2;
inline constexpr std::uint16_t CF_PALETTE = 9;

class TClipboardData {
 public:
  TClipboardData();
  TClipboardData(TGlobalHandle block);
  TClipboardData(std::unique_ptr<TPixelMap> bitmap);
  TClipboardData(TPaletteHandle palette);
  ~TClipboardData();
  TClipboardData(TClipboardData&& other) noexcept;
  TClipboardData& operator=(TClipboardData&& other) noexcept;

  bool Empty() const { return Handle() == nullptr; }
  // The one thing held, as a raw handle; null when empty.
  HANDLE Handle() const;
  TGlobalBlock* Block() const { return FBlock.get(); }
  TPixelMap* Bitmap() const { return FBitmap.get(); }
  TPalette* Palette() const { return FPalette.get(); }
  // Frees what is held.
  void Reset();

 private:
  TGlobalHandle FBlock;
  std::unique_ptr<TPixelMap> FBitmap;
  TPaletteHandle FPalette;
};

}  // namespace animgraph
