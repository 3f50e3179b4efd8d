/*
 * Converts between bitmaps and PNG data by running libpng over a TStream. Saving and loading each
 * keep a context on their stack for the callbacks, and a guard struct frees the libpng objects.
 * Errors travel in two stages: a callback stores the message or the stream's exception and jumps
 * back to the active setjmp helper, which answers false, and RaiseFailure then throws. Loading
 * checks the size and channel count from the header before it allocates any pixels. The file
 * variants pass through a memory stream.
 */
#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exception.h"
#include "platform/stream.h"

namespace animgraph {
namespace {

// 2^28 is 268,435,456 pixels, or 1 GiB at four bytes each.
constexpr std::uint64_t kMaxPngPixels = std::uint64_t{1} << 28;

// What the libpng callbacks share with their caller. libpng leaves an error
// by longjmp, so a callback only records what happened; the caller raises
// the exception once libpng is out of the way.
struct TPngContext {
  TStream* Stream = nullptr;
  char Message[256] = "PNG error";
  std::exception_ptr StreamError;
};

// libpng requires that its error function does not return. Messages longer than 255 characters are
// cut to fit the buffer.
void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
  std::snprintf(context->Message, sizeof context->Message, "%s", message);
  png_longjmp(png, 1);
}

// An empty function drops the warnings; given a null pointer, libpng would print them to stderr.
void OnWarning(png_structp, png_const_charp) {}

// C++ exceptions must not unwind through libpng's C frames.
void OnRead(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  std::size_t got = 0;
  try {
    got = context->Stream->Read(data, length);
  } catch (...) {
    context->StreamError = std::current_exception();
  }
  // A throwing stream leaves got at 0, so an exception and a short read both end here. The call
  // stands after the try block because png_error jumps away, and a jump must not leave a catch
  // handler.
  if (got != length) png_error(png, "Unexpected end of PNG data");
}

void OnWrite(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  bool written = false;
  try {
    context->Stream->WriteBuffer(data, length);
    written = true;
  } catch (...) {
    context->StreamError = std::current_exception();
  }
  if (!written) png_error(png, "PNG write failed");
}

// Needed although it does nothing: without a flush function libpng falls back to one that treats
// the io pointer as a FILE.
void OnFlush(png_structp) {}

struct TPngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  // Runs on every way out, including a throw after Png was made but Info was not; then only Png is
  // passed on.
  ~TPngReader() {
    if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

struct TPngWriter {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngWriter() {
    if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
  }
};

// The stream's own exception goes first, because the libpng message that follows it is only a
// consequence.
[[noreturn]] void RaiseFailure(const TPngContext& context) {
  if (context.StreamError) std::rethrow_exception(context.StreamError);
  throw EInvalidGraphic(context.Message);
}

// The functions that call setjmp hold no object with a destructor: a
// longjmp back into them would skip it. They answer false after an error.

bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, int* channels) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // These settings reduce the PNG variants to 8-bit BGR or BGRA. Expanding turns palette entries
  // into RGB, widens low-depth grays and makes alpha from a transparency chunk. They must precede
  // png_read_update_info, so that the channel count below describes the converted rows: gray with
  // alpha reports 4, not 2.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  *channels = png_get_channels(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reading on to the end chunk makes data cut off after the pixels count as a failure too.
  png_read_end(png, nullptr);
  return true;
}

bool WriteImage(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

void SaveBitmapToPNG(TBitmap& bitmap, TStream& stream) {
  int width = bitmap.Width(), height = bitmap.Height();
  const TPixelMap* image = bitmap.Handle();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    png_bytep row = pixels.data() + static_cast<std::size_t>(y) * 3 * static_cast<std::size_t>(width);
    rows[static_cast<std::size_t>(y)] = row;
    for (int x = 0; x < width; ++x) {
      TColor c = image->PixelColor(x, y);
      // Red goes first, the order PNG stores, since WriteImage asks for no BGR conversion.
      row[3 * x] = GetRValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetBValue(c);
    }
  }
  TPngContext context;
  context.Stream = &stream;
  TPngWriter writer;
  writer.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (writer.Png) writer.Info = png_create_info_struct(writer.Png);
  if (!writer.Png || !writer.Info) throw EOutOfMemory("Out of memory");
  png_set_write_fn(writer.Png, &context, OnWrite, OnFlush);
  if (!WriteImage(writer.Png, writer.Info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                  rows.data()))
    RaiseFailure(context);
}

void SaveBitmapToPNGFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream bytes;
  // Encoding finishes in memory first, so a failure there leaves an existing file untouched.
  SaveBitmapToPNG(bitmap, bytes);
  bytes.SaveToFile(fileName);
}

void LoadBitmapFromPNG(TBitmap& bitmap, TStream& stream) {
  TPngContext context;
  context.Stream = &stream;
  TPngReader reader;
  reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (reader.Png) reader.Info = png_create_info_struct(reader.Png);
  if (!reader.Png || !reader.Info) throw EOutOfMemory("Out of memory");
  png_set_read_fn(reader.Png, &context, OnRead);

  png_uint_32 width = 0, height = 0;
  int channels = 0;
  if (!ReadHeader(reader.Png, reader.Info, &width, &height, &channels)) RaiseFailure(context);
  // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0 and pass the test.
  if (static_cast<std::uint64_t>(width) * height > kMaxPngPixels) throw EInvalidGraphic("PNG image is too large");
  if (channels != 3 && channels != 4) throw EInvalidGraphic("Unsupported PNG pixel layout");

  // Read into a bitmap of our own, so a failure leaves the caller's as it was.
  TBitmap loaded;
  loaded.SetPixelFormat(channels == 4 ? pf32bit : pf24bit);
  // Format and size are settled before the row pointers are collected, because libpng writes
  // through those pointers afterwards.
  loaded.SetSize(static_cast<int>(width), static_cast<int>(height));
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = loaded.ScanLine(static_cast<int>(y));
  if (!ReadRows(reader.Png, rows.data())) RaiseFailure(context);

  // The transparency settings come from the caller's bitmap, not from the PNG.
  loaded.SetTransparent(bitmap.GetTransparent());
  loaded.TransparentColor = bitmap.TransparentColor;
  bitmap.Assign(&loaded);
}

void LoadBitmapFromPNGFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream bytes;
  bytes.LoadFromFile(fileName);
  LoadBitmapFromPNG(bitmap, bytes);
}

}  // namespace animgraph
