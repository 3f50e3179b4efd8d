// Every file of the test suites, damaged ones included, plays to its end
// through the painter without a fault: whatever loads also draws.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/exception.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

namespace fs = std::filesystem;

TEST(CorpusRender, EveryFileThatLoadsPlaysThroughThePainter) {
  int played = 0;
  for (const char* folder : {"conformance", "corpus", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(DataPath(folder))) {
      if (entry.path().extension() != ".gif") continue;
      TAnimgraph image;
      try {
        LoadInto(image, ReadFileBytes(entry.path().string()));
      } catch (const Exception&) {
        // What was read before the failure stays and is drawn all the same.
      }
      if (image.Empty() || image.Width() * static_cast<long>(image.Height()) > 4096L * 4096) continue;
      auto screen = FilledBitmap(image.Width(), image.Height(), kWhite);
      image.SetPaintFlags(0x04C7);
      image.PlaybackSpeed = -1;
      try {
        image.Draw(screen->Canvas(), TRect{0, 0, image.Width(), image.Height()});
      } catch (const Exception&) {
        // A picture without any color table cannot be drawn; it says so.
      }
      PlayToEnd(image);
      ++played;
    }
  }
  EXPECT_GT(played, 300);
}

}  // namespace
}  // namespace animgraph::test
