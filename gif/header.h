#pragma once

#include <cstdint>

#include "gif/color_map.h"
#include "gif/item.h"

namespace animgraph {

// The logical screen descriptor, field for field as it stands in the stream.
struct TScreenDescriptorRec {
  std::uint16_t LogicalWidth = 0;
  std::uint16_t LogicalHeight = 0;
  std::uint8_t ScreenFlags = 0;  // 7: global table, 4-6: resolution, 3: sorted, 0-2: size
  std::uint8_t BackgroundIndex = 0;
  std::uint8_t AspectByte = 0;
};
inline constexpr std::size_t kScreenDescriptorSize = 7;

// Signature, logical screen and global color table.
class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TAnimgraph* ownerImage);
  ~TGIFHeader() override = default;
  const char* ClassName() const override { return "TGIFHeader"; }

  void Assign(const TPersistent* source) override;
  TStreamVersion RequiredVersion() const override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  void Reset();
  TColor ScreenBackground();
  int ColorDepth() const { return FGlobalColors.ColorDepth(); }
  void UpdateScreenFlags();

  TScreenDescriptorRec& Screen() { return FScreen; }
  const TScreenDescriptorRec& Screen() const { return FScreen; }
  TGIFGlobalColorMap& GlobalColors() { return FGlobalColors; }
  const TGIFGlobalColorMap& GlobalColors() const { return FGlobalColors; }

 private:
  TScreenDescriptorRec FScreen;
  TGIFGlobalColorMap FGlobalColors{this};
};

}  // namespace animgraph
