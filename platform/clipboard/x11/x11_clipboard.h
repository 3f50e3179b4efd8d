#pragma once

// The desktop clipboard of an X server: the CLIPBOARD selection. What this
// process puts on the clipboard is served to other programs by a thread of
// the backend; what another program holds is fetched on demand. Transfers
// larger than one request go by the ICCCM INCR protocol both ways.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/desktop_clipboard.h"

namespace animgraph {

// A memory-block format and the selection targets it goes by, the first
// preferred when pasting.
using TX11Format = TDesktopClipboardFormat;

// The bitmap goes by these, image/png preferred when pasting.
inline constexpr const char* kX11BitmapTargets[] = {"image/png", "image/bmp"};

class TX11Clipboard : public TDesktopClipboard {
 public:
  // displayName "" means $DISPLAY. EClipboardException "Cannot open display
  // NAME" when there is no server to talk to, and one naming the file when
  // libX11 (library; nullptr: its run-time name, libX11.so.6) cannot be
  // loaded or lacks a function: the first clipboard loads it.
  TX11Clipboard(const std::string& displayName, std::vector<TX11Format> formats, const char* library = nullptr);
  ~TX11Clipboard() override;
  TX11Clipboard(const TX11Clipboard&) = delete;
  TX11Clipboard& operator=(const TX11Clipboard&) = delete;

  // Takes the selection for the offer (gives it up for an empty one) and
  // returns once the server has it.
  void Publish(TClipboardOffer offer) override;
  std::optional<std::vector<std::uint16_t>> ForeignFormats() override;
  TClipboardData FetchForeign(std::uint16_t format, TPaletteHandle& palette) override;

  bool OwnsSelection() const override;
  // Waits until another program takes the selection (true) or seconds pass
  // (false; none: no limit); transfers under way are finished first.
  bool WaitUntilTaken(std::optional<double> seconds) override;

  // All fetches of another program's content after one open of the
  // clipboard together take at most seconds (30 unless set); then they fail.
  void LimitFetching(double seconds) override;
  // Why fetching another program's content failed since the last open ("" when
  // it did not, or the owner just refused a target): it stalled, took longer
  // than the limit, or offered more than 256 MiB. Fetches fail at once after.
  const std::string& FetchFailure() const override;

  // Largest property written or read in one piece; larger data goes INCR.
  std::size_t ChunkBytes() const;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace animgraph
