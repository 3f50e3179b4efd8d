// The desktop library's services to the core: installed before main, and
// without them a clear error from the core instead of a crash.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/clipboard.h"
#include "gif/startup.h"
#include "platform/base/exception.h"
#include "platform/clipboard/desktop_clipboard.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/text_service.h"
#include "platform/windows/desktop_services.h"
#include "platform/windows/text/text.h"

namespace animgraph {
namespace {

// Puts the desktop's services back however the test ends.
struct ServicesRemoved {
  // Clears both hooks, so canvas text and the desktop clipboard meet the core's own errors.
  ServicesRemoved() {
    SetTextService(nullptr);
    SetDesktopClipboardOpener(nullptr);
  }
  ~ServicesRemoved() { InstallDesktopServices(); }
};

// E is named by the caller and F is deduced. An exception of another type passes through and fails
// the test; if nothing is thrown, the returned text fails the caller's check.
template <typename E, typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(DesktopServices, CanvasTextIsFreeTypeTextFromTheStart) {
  EXPECT_TRUE(DesktopServicesInstalled);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(80, 30);
  TCanvas& canvas = bitmap.Canvas();
  // Measured directly through the text library, then compared with what the canvas reports through
  // the installed service.
  const TSize extent = GetTextExtent(canvas.Handle(), "Push me!");
  EXPECT_EQ(canvas.TextWidth("Push me!"), extent.cx);
  EXPECT_EQ(canvas.TextHeight("Push me!"), extent.cy);
}

TEST(DesktopServices, WithoutThemTextAndTheDesktopClipboardFailNamingTheLibrary) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(80, 30);
  TCanvas& canvas = bitmap.Canvas();
  {
    // The inner block ends this object early, so the services are back for the last check. The
    // same canvas then works again, so it must not hold on to the service it had at its creation.
    ServicesRemoved removed;
    for (const std::string& message :
         {MessageOf<EInvalidGraphicOperation>([&] { canvas.TextOut(2, 2, "Hi"); }),
          MessageOf<EInvalidGraphicOperation>([&] { canvas.TextWidth("Hi"); }),
          MessageOf<EInvalidGraphicOperation>([&] { canvas.TextHeight("Hi"); }),
          MessageOf<EClipboardException>([] { MakeDesktopClipboard(); })})
      EXPECT_NE(message.find("animgraph-desktop"), std::string::npos) << message;
  }
  EXPECT_NO_THROW(canvas.TextOut(2, 2, "Hi"));
}

// An opener that keeps what it was asked for and opens nothing.
std::vector<TDesktopClipboardFormat> gAskedFormats;
std::unique_ptr<TDesktopClipboard> RecordingOpener(const std::string&, std::vector<TDesktopClipboardFormat> formats) {
  // Stored before the throw, so the test can inspect the formats although no clipboard is
  // returned.
  gAskedFormats = std::move(formats);
  throw EClipboardException("recorded");
}

TEST(DesktopServices, TheImageClipboardOffersGifImageAsImageGifFirst) {
  TAnimgraphLibrary library;
  // Must come before the recorder is set, as its constructor clears the opener. Its destructor
  // later puts the desktop's own opener in the recorder's place.
  ServicesRemoved removed;
  SetDesktopClipboardOpener(RecordingOpener);
  EXPECT_EQ(MessageOf<EClipboardException>([] { MakeDesktopClipboard(); }), "recorded");
  ASSERT_EQ(gAskedFormats.size(), 1u);
  EXPECT_EQ(gAskedFormats[0].Format, GifClipboardFormat);
  EXPECT_NE(GifClipboardFormat, 0);
  // The comparison covers the order too: the standard image type has to be offered before the
  // other name.
  EXPECT_EQ(gAskedFormats[0].Targets, (std::vector<std::string>{"image/gif", "GIF Image"}));
}

}  // namespace
}  // namespace animgraph
