// Loads arbitrary bytes as a GIF document; whatever loaded must survive a
// save with either encoder and load back with the same frames and pixels.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gif/document.h"
#include "errors/messages.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

using namespace animgraph;

namespace {

// Keeps each input fast: larger frames only cost time, the limit itself has tests.
constexpr std::size_t kMaxPixels = std::size_t{1} << 18;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "load_save_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

void Prepare(TAnimgraph& image) {
  image.MaxLoadPixels = kMaxPixels;
  image.OnParseWarning = [](TObject*, int severity, const std::string& message) {
    if (severity != 1 || message.empty()) Fail("odd warning", message);
  };
}

// Frames with an image, in stream order: an extensions-only frame is written
// as bare extensions and joins the frame after it on reading.
std::vector<TGIFSubImage*> ImageFrames(TAnimgraph& image) {
  std::vector<TGIFSubImage*> frames;
  for (int i = 0; i < image.Frames().ItemCount(); ++i) {
    TGIFSubImage* frame = image.Frames().FrameAt(i);
    if (!frame->IsEmpty()) frames.push_back(frame);
  }
  return frames;
}

std::string Describe(TGIFSubImage* f) {
  return std::to_string(f->Left()) + "," + std::to_string(f->Top()) + " " + std::to_string(f->Width()) + "x" +
         std::to_string(f->Height()) + " pixels " + std::to_string(f->PixelCount());
}

void CompareFrames(TAnimgraph& original, TAnimgraph& copy, const char* kind) {
  std::vector<TGIFSubImage*> a = ImageFrames(original);
  std::vector<TGIFSubImage*> b = ImageFrames(copy);
  if (a.size() != b.size()) {
    Fail(kind, "frame count " + std::to_string(a.size()) + " became " + std::to_string(b.size()));
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    TGIFSubImage* x = a[i];
    TGIFSubImage* y = b[i];
    if (x->Left() != y->Left() || x->Top() != y->Top() || x->Width() != y->Width() || x->Height() != y->Height() ||
        x->PixelCount() != y->PixelCount()) {
      Fail(kind, "frame " + std::to_string(i) + " " + Describe(x) + " became " + Describe(y));
    }
    if (std::memcmp(x->Pixels(), y->Pixels(), x->PixelCount()) != 0) {
      Fail(kind, "frame " + std::to_string(i) + " pixels differ");
    }
  }
  if (original.GetWidth() != copy.GetWidth() || original.GetHeight() != copy.GetHeight()) {
    Fail(kind, "screen " + std::to_string(original.GetWidth()) + "x" + std::to_string(original.GetHeight()) +
                   " became " + std::to_string(copy.GetWidth()) + "x" + std::to_string(copy.GetHeight()));
  }
}

void RoundTrip(TAnimgraph& image, TEncodingKind kind, const char* name) {
  image.EncodingKind = kind;
  TMemoryStream saved;
  try {
    image.SaveToStream(saved);
  } catch (const Exception& e) {
    // No frames to take a version from: the only refusal a loaded document
    // may meet. Decoded indices beyond their table grow the table.
    if (std::strcmp(e.what(), sUnsupportedVersion) == 0) return;
    Fail(name, std::string("save failed: ") + e.what());
  }

  TAnimgraph copy;
  Prepare(copy);
  saved.SetPosition(0);
  try {
    copy.LoadFromStream(saved);
  } catch (const Exception& e) {
    Fail(name, std::string("reload failed: ") + e.what());
  }
  if (saved.Position() != saved.Size()) Fail(name, "reload stopped before the end of the saved stream");
  CompareFrames(image, copy, name);

  // What was written once is written the same way again.
  copy.EncodingKind = kind;
  TMemoryStream again;
  try {
    copy.SaveToStream(again);
  } catch (const Exception& e) {
    // Frames with neither image nor extensions write nothing, so the copy
    // may have no frames left.
    if (copy.Frames().ItemCount() == 0 && std::strcmp(e.what(), sUnsupportedVersion) == 0) return;
    Fail(name, std::string("second save failed: ") + e.what());
  }
  if (again.Bytes() != saved.Bytes()) Fail(name, "second save differs from the first");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TAnimgraph image;
  Prepare(image);
  TBytesViewStream input(data, size);
  try {
    image.LoadFromStream(input);
  } catch (const Exception&) {
    // A failed load keeps the frames read before the failure; they must
    // save like any others.
    if (input.Position() != 0) Fail("load", "failed load did not rewind the stream");
  }
  RoundTrip(image, enLZW, "LZW");
  RoundTrip(image, enRLE, "RLE");
  return 0;
}
