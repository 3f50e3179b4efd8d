#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/extension.h"

namespace animgraph {

// Application data: identifier, then sub-blocks only the application knows.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  explicit TGIFApplicationExtension(TGIFSubImage* frame) : TGIFExtension(frame) { FAppIdent.fill(0); }
  const char* ClassName() const override { return "TGIFApplicationExtension"; }
  // Abstract: the reader resolves it further, once, by the block size and
  // identifier after the label.
  static const TGIFExtensionClassRec Class;
  static TGIFExtensionClass ResolveByIdent(TGIFExtensionClass self, TStream& stream);

  std::uint8_t ExtensionLabel() const override { return kApplicationLabel; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  virtual void SaveAppData(TStream& stream) = 0;
  virtual void LoadAppData(TStream& stream) = 0;

  TAppIdent& AppIdent() { return FAppIdent; }
  const TAppIdent& AppIdent() const { return FAppIdent; }

 protected:
  TAppIdent FAppIdent;
};

// Application data kept as raw sub-blocks, written back byte for byte.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  const char* ClassName() const override { return "TGIFUnknownAppExtension"; }
  static const TGIFExtensionClassRec Class;

  void SaveAppData(TStream& stream) override;
  void LoadAppData(TStream& stream) override;

  TGIFDataBlocks& DataBlocks() { return FDataBlocks; }
  const TGIFDataBlocks& DataBlocks() const { return FDataBlocks; }

 private:
  TGIFDataBlocks FDataBlocks;
};

// The looping extension ("NETSCAPE2.0", also read as "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame);
  const char* ClassName() const override { return "TGIFAppExtNSLoop"; }
  static const TGIFExtensionClassRec Class;

  void SaveAppData(TStream& stream) override;
  void LoadAppData(TStream& stream) override;

  std::uint16_t FLoopCount = 0;  // 0: repeat without end
  std::uint32_t FBufferHint = 0;
};

}  // namespace animgraph
