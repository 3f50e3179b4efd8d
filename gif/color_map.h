#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/types.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/palette.h"
#include "platform/base/persistent.h"

namespace animgraph {

class TGIFHeader;
class TGIFSubImage;
class TStream;

// One color table entry as it stands in the stream.
struct TGIFColor {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TGIFColor& o) const { return Red == o.Red && Green == o.Green && Blue == o.Blue; }
};

struct TColorUsage {
  std::int64_t Uses = 0;  // all frames of a table together can pass 2^31 pixels
  std::int32_t OldIndex = 0;
};
using TColorUsageArray = std::array<TColorUsage, 256>;
using TColorIndexMap = std::array<std::uint8_t, 256>;

inline constexpr int kMaxColors = 256;

// A GIF color table: up to 256 RGB entries.
class TGIFColorMap : public TPersistent {
 public:
  const char* ClassName() const override { return "TGIFColorMap"; }

  virtual void ReportWarning(int severity, const std::string& message) = 0;
  // usage[i] = (0, i) for every entry, then one use per pixel of the frames
  // concerned; a frame's transparent color (and the global table's
  // background color) counts as used once when no pixel uses it.
  virtual void CountUsage(TColorUsageArray& usage) = 0;
  // Pixels and transparent indices of the frames concerned go through map.
  virtual void RemapPixels(const TColorIndexMap& map) = 0;
  virtual bool OptimizeOrder() = 0;
  // Entries changed: palettes built from the table are stale.
  virtual void ColorsChanged() = 0;

  void Assign(const TPersistent* source) override;

  void RemoveAll();
  void Reserve(int count);
  int FindColor(TColor color) const;
  int AppendColor(TColor color);
  int AppendIfMissing(TColor color);
  void RemoveAt(int index);
  // Checked read: an index outside the table warns and reads entry 0;
  // an empty table raises "Color table is empty".
  TColor ColorAt(int index);
  // Bits per pixel: 0 when empty, else the smallest n >= 1 with 2^n >= Count().
  int ColorDepth() const;
  bool SortByUsage();
  // As if every pixel and transparent index were first read through merged,
  // which moves entries onto others of the same color and keeps the
  // transparent and background ones: one count and one remap, not two.
  bool SortByUsage(const TColorIndexMap& merged);

  static TGIFColor ColorToTriple(TColor color);
  static TColor TripleToColor(const TGIFColor& entry);

  // Exchange with platform palettes and DIB color tables. Each load empties
  // the table first and notifies ColorsChanged only when it took entries;
  // at most 256 entries are taken, a negative count takes none.
  void LoadFromPaletteHandle(const TPalette* palette);
  // Entries blue, green, red, reserved.
  void LoadFromQuadTable(const TRGBQuad* quads, int count);
  // The color table of the pixel map selected into dc; a context without
  // one gives an empty table. Notifies once more, whatever was loaded.
  void LoadFromDIBContext(HDC dc);
  // A palette of the entries (flags PC_NOCOLLAPSE); none for an empty table.
  TPaletteHandle MakePaletteHandle() const;

  // Stream layout: count 3-byte entries; saving pads with black to 2^ColorDepth().
  void LoadFromStream(TStream& stream, int count);
  void SaveToStream(TStream& stream) const;

  int Count() const { return FUsed; }
  int Reserved() const { return FReserved; }
  bool UsageSorted() const { return FUsageSorted; }
  // Unchecked entry access, 0 <= index < Count().
  const TGIFColor& Entry(int index) const { return FTriples[static_cast<std::size_t>(index)]; }
  TGIFColor& Entry(int index) { return FTriples[static_cast<std::size_t>(index)]; }

 protected:
  // Derived destructors call this: a base destructor cannot reach the
  // derived ColorsChanged.
  void ReleaseOnDestroy();

  std::vector<TGIFColor> FTriples;  // FReserved entries
  int FUsed = 0;
  int FReserved = 0;
  bool FUsageSorted = false;
};

// The global table, owned by the header.
class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* ownerHeader) : FOwnerHeader(ownerHeader) {}
  ~TGIFGlobalColorMap() override { ReleaseOnDestroy(); }
  const char* ClassName() const override { return "TGIFGlobalColorMap"; }

  void ReportWarning(int severity, const std::string& message) override;
  void CountUsage(TColorUsageArray& usage) override;
  void RemapPixels(const TColorIndexMap& map) override;
  bool OptimizeOrder() override;
  void ColorsChanged() override;

  TGIFHeader* OwnerHeader() const { return FOwnerHeader; }

 private:
  // Calls action for every frame of the image whose effective table is this one, in frame order.
  template <typename Action>
  void ForEachUsingFrame(Action action);

  TGIFHeader* const FOwnerHeader;
};

// A frame's own table.
class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* ownerFrame) : FOwnerFrame(ownerFrame) {}
  ~TGIFLocalColorMap() override { ReleaseOnDestroy(); }
  const char* ClassName() const override { return "TGIFLocalColorMap"; }

  void ReportWarning(int severity, const std::string& message) override;
  void CountUsage(TColorUsageArray& usage) override;
  void RemapPixels(const TColorIndexMap& map) override;
  bool OptimizeOrder() override;
  void ColorsChanged() override;

  TGIFSubImage* OwnerFrame() const { return FOwnerFrame; }

 private:
  TGIFSubImage* const FOwnerFrame;
};

}  // namespace animgraph
