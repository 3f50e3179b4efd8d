/*
 * Gives the commands their common error reporting, image loading and editing of a GIF's
 * extensions. Whatever a load throws is turned into text by CurrentExceptionMessage and printed by
 * PrintError, so callers of LoadImage see only true or false. The loop and control helpers work on
 * the extension lists of the frames, and what they create is handed over to the list it is
 * inserted in.
 */
#include <exception>
#include <iostream>
#include <memory>
#include <new>

#include "cli/cli.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"

namespace animgraph::cli {

void PrintError(const std::string& fileName, const std::string& message) {
  WipeProgressLine();
  std::cerr << "animgraph: " << fileName << ": " << message << '\n';
}

// Rethrows the exception being handled to sort it by type, so call it only from within a catch
// block: with none in flight, the bare throw ends the program. bad_alloc has to stand before
// std::exception, its base, or its branch would never be reached.
std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

bool LoadImage(TAnimgraph& image, const std::string& fileName) {
  try {
    LoadImageFrom(image, fileName);
  } catch (...) {
    PrintError(fileName, CurrentExceptionMessage());
    return false;
  }
  return true;
}

void SizeScreenBitmap(TBitmap& bitmap, int width, int height) {
  bitmap.SetPixelFormat(pf24bit);
  try {
    bitmap.SetSize(width, height);
  } catch (const EOutOfMemory& e) {
    throw EOutOfMemory(e.Message() + " for a " + std::to_string(width) + "x" + std::to_string(height) + " screen");
  }
}

std::optional<unsigned> LoopCount(const TAnimgraph& image) {
  const TAnimgraphList& frames = image.Frames();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    const TGIFExtensionList& exts = frames.FrameAt(f)->Extensions();
    for (int e = 0; e < exts.ItemCount(); ++e)
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(exts.ExtensionAt(e))) return loop->FLoopCount;
  }
  return std::nullopt;
}

void SetLoopCount(TAnimgraph& image, std::optional<unsigned> count) {
  TAnimgraphList& frames = image.Frames();
  // Only the first looping extension counts: the others go, so no player
  // reads an old count.
  bool kept = false;
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFExtensionList& exts = frames.FrameAt(f)->Extensions();
    // The index moves on only past an extension that stays, because a deletion brings the next one
    // to the same place.
    for (int e = 0; e < exts.ItemCount();) {
      auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(exts.ExtensionAt(e));
      if (loop != nullptr && f == 0 && !kept && count) {
        loop->FLoopCount = static_cast<std::uint16_t>(*count);
        kept = true;
        ++e;
      } else if (loop != nullptr) {
        exts.DeleteAt(e);
      } else {
        ++e;
      }
    }
  }
  // A looping extension found only in a later frame was deleted above without setting `kept`, so a
  // new one is still made for the first frame.
  if (kept || !count || frames.ItemCount() == 0) return;
  // The looping extension goes first, where players look for it.
  TGIFSubImage& first = *frames.FrameAt(0);
  auto loop = std::make_unique<TGIFAppExtNSLoop>(&first);
  loop->FLoopCount = static_cast<std::uint16_t>(*count);
  first.Extensions().Insert(0, std::move(loop));
}

TGIFGraphicControlExtension& ControlOf(TGIFSubImage& frame) {
  if (TGIFGraphicControlExtension* control = frame.ControlExt()) return *control;
  auto made = std::make_unique<TGIFGraphicControlExtension>(&frame);
  // The reference is taken before the move empties `made`; the object itself stays where it is on
  // the heap.
  TGIFGraphicControlExtension& control = *made;
  frame.Extensions().Append(std::move(made));
  return control;
}

}  // namespace animgraph::cli
