#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "gif/header.h"
#include "gif/item.h"
#include "gif/screen_time.h"
#include "gif/subimage.h"
#include "gif/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/threads/thread_list.h"

namespace animgraph {

class TLZWDecodeScratch;

// The frames of a document, in stream order; it also dispatches the blocks
// of a stream.
class TAnimgraphList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  const char* ClassName() const override { return "TAnimgraphList"; }

  void SaveToStream(TStream& stream) override;
  // Reads blocks up to the trailer (parent: the TAnimgraph).
  void LoadFromStream(TStream& stream, TObject* parent) override;

  TGIFSubImage* FrameAt(int index) const { return static_cast<TGIFSubImage*>(ItemAt(index)); }
  int Append(std::unique_ptr<TGIFSubImage> frame) { return TGIFList::Append(std::move(frame)); }
};

// The end marker; exists only while a stream is read or written.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  const char* ClassName() const override { return "TGIFTrailer"; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
};

class TGIFPainter;

using TGIFWarning = std::function<void(TObject* sender, int severity, const std::string& message)>;

// A GIF document: header, frames, and the settings that govern them.
class TAnimgraph : public TGraphic {
 public:
  TAnimgraph();
  ~TAnimgraph() override;
  const char* ClassName() const override { return "TAnimgraph"; }

  // Starts a new, empty image; settings and events stay.
  void Reset();

  TStreamVersion StreamVersion() const;
  int MaxColorDepth() const;

  TAnimgraphList& Frames() { return FFrames; }
  const TAnimgraphList& Frames() const { return FFrames; }
  TGIFHeader& Header() { return FHeaderItem; }
  const TGIFHeader& Header() const { return FHeaderItem; }
  TGIFGlobalColorMap& GlobalColors() { return FHeaderItem.GlobalColors(); }
  TColor ScreenBackground() { return FHeaderItem.ScreenBackground(); }

  bool GetEmpty() const override { return FFrames.ItemCount() == 0; }
  int GetWidth() const override { return FHeaderItem.Screen().LogicalWidth; }
  int GetHeight() const override { return FHeaderItem.Screen().LogicalHeight; }
  // Refuse a size that would cut off a frame ("Image width too small for
  // contained frames") or that the 16-bit screen field cannot hold.
  void SetWidth(int value) override;
  void SetHeight(int value) override;

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  // ---- drawing and painters ----
  // Draws a still frame, or starts (or shows) the animation in rect.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // The image keeps the palette it answers; SetPalette takes ownership.
  const TPalette* GetPalette() override;
  void SetPalette(TPaletteHandle palette) override;
  TPaintFlags PaintFlags() const { return FPaintFlags; }
  // A new value stops the active painter, empties every render cache and
  // notifies once.
  void SetPaintFlags(TPaintFlags flags);
  bool HasPaintFlag(TPaintFlag flag) const { return (FPaintFlags & PaintFlagBit(flag)) != 0; }
  bool ShouldDither() const;
  // A still copy of frame 0 at the logical screen size, for copying out;
  // none without frames. Kept apart from the surface an animation paints into.
  TBitmap* ImageBitmap();
  // The surface an animation paints into while Draw shows it.
  TBitmap* EnsureImageBitmap();
  void DropCachedBitmap();
  void FlushRenderCaches();
  // Creates a painter for target (listed, events copied). A threaded painter
  // is answered suspended; a synchronous one plays here and answers none.
  TGIFPainter* StartPainter(TGIFPainter** ownerSlot, TCanvas& canvas, TPaintFlags flags, const TRect& rect);
  void StopActivePainter();
  void StopAllPainters();
  TGIFPainter* ActivePainter();
  int PainterCount();
  TThreadList<TGIFPainter>& PainterList() { return FPainterList; }
  // While a painter paints (on the GUI thread), change notifications wait:
  // a handler may free what the paint still uses. One notification follows
  // the paint when any was held.
  void HoldChanges();
  void ReleaseChanges(bool notify = true);
  // A palette the image or a frame lets go of. A painter that could not be
  // waited for (it is blocked in a call onto this thread) may still use it:
  // such painters keep it until they end.
  void RetirePalette(TPaletteHandle palette);

  // ---- copy and import ----
  // Another image: a copy of its document. Any other picture: one frame made
  // from it.
  void Assign(const TPersistent* source) override;
  // Appends a frame and answers its index. A graphic is imported into a new
  // frame (the graphic is not taken over). A frame of this image that is in
  // no list yet is taken over as it is: the caller made it with new and owns
  // it no more. Anything else fails with "Object type not supported for
  // operation", and the image stays as it was.
  int AddFrame(TObject* source);
  int AddFrame(std::unique_ptr<TGIFSubImage> frame);

  // ---- clipboard ----
  // "GIF Image" (GifClipboardFormat): a memory block with one complete GIF
  // stream; CF_BITMAP: one frame made from the bitmap. A null data is
  // fetched from the open clipboard. Anything else fails with "Unsupported
  // clipboard format".
  void LoadFromClipboardFormat(std::uint16_t format, HANDLE data, const TPalette* palette) override;
  // With the clipboard open: puts the whole stream on as "GIF Image" (left
  // off, without an error, when the block cannot be allocated; "Failed to
  // store GIF on clipboard" when the clipboard refuses it) and answers the
  // image's bitmap representation. An empty image does nothing.
  void SaveToClipboardFormat(std::uint16_t& format, TClipboardData& data, TPaletteHandle& palette) override;

  // ---- optimization ----
  // Shrinks the document in place by the chosen steps, keeping what a viewer
  // shows. dither and reductionBits are accepted and not used.
  void OptimizeAnimation(TOptimizeSteps steps, TReductionMethod method, TDitherKind dither = dtNearest,
                         int reductionBits = 8);

  // Notifications raised on a painter thread reach the handlers on the GUI
  // thread.
  void Changed(TObject* sender) override;

  virtual void ReportWarning(TObject* sender, int severity, const std::string& message);
  void ReportProgress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                      const std::string& caption);

  // Counts pixels a load is about to allocate against MaxLoadPixels; raises
  // "Image too large" when the load would pass it. Outside a load it does nothing.
  void ChargeLoadPixels(std::size_t pixels);
  // The decoder's set-up, shared by the frames of the load under way; none
  // outside a load.
  TLZWDecodeScratch* DecodeScratch() const { return FDecodeScratch; }

  TReductionMethod ReductionMethod;
  int ReductionBits;
  TDitherKind DitherKind;
  TEncodingKind EncodingKind;
  // Frames are written with the smallest LZW code size their pixels allow
  // (at least 2) instead of their table's depth. Set by the code size step
  // of OptimizeAnimation.
  bool CodeSizeByContent = false;
  // A frame whose LZW table fills is also coded keeping the full table
  // (clearing only when it codes worse than building it did), and the
  // smaller is written. Set by the smallest-encoding step.
  bool KeepFullLZWTable = false;
  // Above 0, LZW saving is lossy: an opaque pixel may be written as another
  // opaque color of its table at most this far from its own (Euclidean in
  // RGB, 0 to 441; see ColorDistanceSquared), where that makes the LZW
  // strings longer. Transparent pixels stay transparent. Saving then puts
  // the indices it wrote into the frames, so the document shows what the
  // file holds. An error counts once for every frame its pixel stays on
  // screen. 0 (the default): exact. Run-length coding is always exact.
  int LossyTolerance = 0;
  // While a lossy save runs: how long each pixel of frame stays on screen
  // (see ScreenTimeOf), or null.
  const std::vector<std::uint8_t>* ScreenTimeOfFrame(const TGIFSubImage& frame) const;
  // A lossy SaveToStream's screen, as the frames written so far show it, or null.
  TLossyScreen* LossyScreen() const { return FScreenTime != nullptr ? FScreenTime->Screen.get() : nullptr; }
  TThreadPriority PainterPriority;
  int PlaybackSpeed;
  int ForcedFrame = -1;
  TColor PaintBackground = kNoPaintBackground;
  std::size_t MaxLoadPixels;
  TGIFWarning OnParseWarning;
  TNotifyEvent OnPlayStart, OnFrame, OnFramePainted, OnRepeat, OnPlayEnd;

 protected:
  void AssignTo(TPersistent* dest) const override;
  // Form data: optimized first when OptimizeFormData asks for it.
  void WriteData(TStream& stream) override;

 private:
  void DrawImageBitmap(TCanvas& canvas, const TRect& rect, TBitmap& bitmap);
  std::unique_ptr<TBitmap> NewImageBitmap();
  void WaitForFirstFrame();
  void CopyDocument(const TAnimgraph& source);
  void ImportDocument(const TPersistent& source);
  void DetachPainter(TGIFPainter& painter);

  void SetScreenSide(int value, bool horizontal);
  // Before a save: grows each color table that is too small for the indices
  // of the frames drawn with it, with a warning.
  void GrowTablesToHoldIndices();

  // Render state first: the color tables below notify it while they are
  // destroyed.
  TPaintFlags FPaintFlags;
  bool FBusyDrawing = false;
  // Guards the palette build against re-entry on one thread; FPaletteLock
  // lets a painter thread and the GUI thread build it at the same time.
  bool FBuildingPalette = false;
  std::recursive_mutex FPaletteLock;
  TPaletteHandle FPaletteHandle;
  TThreadList<TGIFPainter> FPainterList;
  std::unique_ptr<TBitmap> FCachedBitmap;  // the surface an animation paints into
  std::unique_ptr<TBitmap> FStillBitmap;   // frame 0, for copying out
  TGIFPainter* FActivePainter = nullptr;
  int FChangeHold = 0;  // GUI thread only
  bool FChangeHeld = false;
  TAnimgraphList FFrames{this};
  TGIFHeader FHeaderItem{this};
  bool FLoading = false;
  std::size_t FLoadPixels = 0;
  TLZWDecodeScratch* FDecodeScratch = nullptr;  // LoadFromStream's own, while it runs
  const TScreenTime* FScreenTime = nullptr;      // a lossy SaveToStream's, while it runs
};

}  // namespace animgraph
