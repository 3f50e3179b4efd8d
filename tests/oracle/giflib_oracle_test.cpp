// What we write, giflib reads: every real fixture saved with LZW and with
// RLE decodes with giflib's DGifSlurp to exactly the indices we hold.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <filesystem>

#include "bench/giflib_memory.h"
#include "gif/document.h"
#include "platform/base/exception.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

using giflib::MemoryReader;
using giflib::ReadFromMemory;
using giflib::SlurpedGif;

void ExpectGiflibReadsTheSame(TAnimgraph& image, const Bytes& saved, const std::string& what) {
  // The reader only points to the saved bytes, and giflib calls back into it while decoding.
  // Declared before gif, it is destroyed after it.
  MemoryReader reader{&saved};
  int error = 0;
  SlurpedGif gif(DGifOpen(&reader, ReadFromMemory, &error));
  ASSERT_NE(gif, nullptr) << what << ": " << GifErrorString(error);
  // Until DGifOpen has succeeded there is no gif to ask, so its error comes back in the local
  // variable; from here on it is kept in gif->Error.
  ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK) << what << ": " << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, image.GetWidth()) << what;
  EXPECT_EQ(gif->SHeight, image.GetHeight()) << what;
  int ours = 0;
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    TGIFSubImage* frame = image.Frames().FrameAt(i);
    // Empty frames have no counterpart in giflib's list, so i counts our frames and ours counts
    // giflib's images. With a picture, an empty frame and a picture, the third frame (i = 2) is
    // compared with SavedImages[1].
    if (frame->IsEmpty()) continue;
    ASSERT_LT(ours, gif->ImageCount) << what;
    const SavedImage& theirs = gif->SavedImages[ours++];
    EXPECT_EQ(theirs.ImageDesc.Left, frame->Left()) << what << " frame " << i;
    EXPECT_EQ(theirs.ImageDesc.Top, frame->Top()) << what << " frame " << i;
    ASSERT_EQ(theirs.ImageDesc.Width, frame->Width()) << what << " frame " << i;
    ASSERT_EQ(theirs.ImageDesc.Height, frame->Height()) << what << " frame " << i;
    EXPECT_EQ(std::memcmp(theirs.RasterBits, frame->Pixels(), frame->PixelCount()), 0) << what << " frame " << i;
  }
  // The loop has only shown that giflib has enough images; this catches any left over after our
  // last frame.
  EXPECT_EQ(ours, gif->ImageCount) << what;
}

TEST(GiflibOracle, RecodedFixturesDecodeToTheSameIndices) {
  int checked = 0;
  for (const char* folder : {"corpus", "conformance/giflib", "conformance/wuffs"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath(folder))) {
      if (entry.path().extension() != ".gif") continue;
      WatchedImage w;
      // Load answers an empty string on success. Fixtures it reports an error for, and those that
      // load to an empty image, have nothing to compare and are passed over.
      if (!w.Load(ReadFileBytes(entry.path().string())).empty() || w.Image.GetEmpty()) continue;
      // One loaded image is saved twice, so the RLE save starts from whatever the LZW save left in
      // it. The comparison uses the frames as they stand after each save.
      for (TEncodingKind kind : {enLZW, enRLE}) {
        w.Image.EncodingKind = kind;
        TMemoryStream saved;
        // Indices outside their table are kept on load; the table grows on save.
        ASSERT_NO_THROW(w.Image.SaveToStream(saved)) << entry.path();
        ExpectGiflibReadsTheSame(w.Image, saved.Bytes(),
                                 entry.path().filename().string() + (kind == enRLE ? " RLE" : " LZW"));
        ++checked;
      }
    }
  }
  // Guards against a run that passes because nearly everything was skipped. Each file counts
  // twice, once per encoding, so more than 40 means at least 21 files.
  EXPECT_GT(checked, 40);
}

// A lossy save leaves in the frames the indices it wrote: giflib reads
// exactly those, and so does our own loader.
TEST(GiflibOracle, LossySavesDecodeToTheIndicesKept) {
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath("corpus"))) {
    if (entry.path().extension() != ".gif") continue;
    WatchedImage w;
    if (!w.Load(ReadFileBytes(entry.path().string())).empty() || w.Image.GetEmpty()) continue;
    w.Image.LossyTolerance = 80;
    TMemoryStream saved;
    ASSERT_NO_THROW(w.Image.SaveToStream(saved)) << entry.path();
    // This has to come after the save: the frames then hold the lossy indices, not the ones that
    // were loaded.
    ExpectGiflibReadsTheSame(w.Image, saved.Bytes(), entry.path().filename().string() + " lossy");
    WatchedImage reloaded;
    ASSERT_EQ(reloaded.Load(saved.Bytes()), "") << entry.path();
    // Unlike the comparison with giflib, this one pairs frames by the same i, empty ones included,
    // so the counts must match first.
    ASSERT_EQ(reloaded.Image.Frames().ItemCount(), w.Image.Frames().ItemCount()) << entry.path();
    for (int i = 0; i < w.Image.Frames().ItemCount(); ++i) {
      const TGIFSubImage& kept = *w.Image.Frames().FrameAt(i);
      const TGIFSubImage& loaded = *reloaded.Image.Frames().FrameAt(i);
      ASSERT_EQ(loaded.PixelCount(), kept.PixelCount()) << entry.path() << " frame " << i;
      if (kept.PixelCount() == 0) continue;  // no pixels to hold
      EXPECT_EQ(std::memcmp(loaded.Pixels(), kept.Pixels(), kept.PixelCount()), 0) << entry.path() << " frame " << i;
    }
    ++checked;
  }
  // One save per file here, so the floor is again 21 files.
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace animgraph::test
