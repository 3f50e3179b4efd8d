#include "platform/graphics/files/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <exception>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/clear_pixels.h"
#include "platform/base/exception.h"
#include "platform/graphics/load_budget.h"
#include "platform/base/stream.h"

namespace animgraph {
namespace {

// Deflate never expands more than 1032 to 1, so image data smaller than
// 1/1032 of the pixel bytes cannot fill the picture. Checked before the
// rows are allocated: a header alone may ask for gigabytes.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// What the libpng callbacks share with their caller. libpng leaves an error
// by longjmp, so a callback only records what happened; the caller raises
// the exception once libpng is out of the way.
struct TPngContext {
  TStream* Stream = nullptr;
  char Message[256] = "PNG error";
  std::exception_ptr StreamError;
};

void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
  std::snprintf(context->Message, sizeof context->Message, "%s", message);
  png_longjmp(png, 1);
}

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

void OnFlush(png_structp) {}

struct TPngReader {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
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

[[noreturn]] void RaiseFailure(const TPngContext& context) {
  if (context.StreamError) std::rethrow_exception(context.StreamError);
  throw EInvalidGraphic(context.Message);
}

// The functions that call setjmp hold no object with a destructor: a
// longjmp back into them would skip it. They answer false after an error.

// What the header tells, copied out of libpng's structures.
struct TPngLayout {
  png_uint_32 Width = 0, Height = 0;
  int Channels = 0;
  int StoredBitsPerPixel = 0;  // as the file holds them, before any expansion
  bool Indexed = false;  // palette picture, read as one index byte per pixel
  int PaletteCount = 0;
  png_color Palette[PNG_MAX_PALETTE_LENGTH];
  int TransCount = 0;  // alpha of the first TransCount palette entries
  png_byte TransAlpha[PNG_MAX_PALETTE_LENGTH];
};

bool ReadHeader(png_structp png, png_infop info, TPngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  layout->StoredBitsPerPixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
  layout->Indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (layout->Indexed) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) & PNG_INFO_PLTE) {
      layout->PaletteCount = count < 0 ? 0 : count > PNG_MAX_PALETTE_LENGTH ? PNG_MAX_PALETTE_LENGTH : count;
      for (int i = 0; i < layout->PaletteCount; ++i) layout->Palette[i] = palette[i];
    }
    png_bytep alpha = nullptr;
    int transCount = 0;
    if (png_get_tRNS(png, info, &alpha, &transCount, nullptr) & PNG_INFO_tRNS) {
      layout->TransCount = transCount < 0 ? 0 : transCount > PNG_MAX_PALETTE_LENGTH ? PNG_MAX_PALETTE_LENGTH : transCount;
      for (int i = 0; i < layout->TransCount; ++i) layout->TransAlpha[i] = alpha[i];
    }
    png_set_packing(png);  // 1, 2 and 4-bit indices become one byte each
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->Width = png_get_image_width(png, info);
  layout->Height = png_get_image_height(png, info);
  layout->Channels = png_get_channels(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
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
  SaveBitmapToPNG(bitmap, bytes);
  bytes.SaveToFile(fileName);
}

namespace {

// A component of alpha drawn over the matte's component at shift; as it is
// without a matte.
std::uint8_t OverMatte(int value, int alpha, long matte, int shift) {
  if (matte < 0) return static_cast<std::uint8_t>(value);
  const int under = static_cast<int>((matte >> shift) & 0xFF);
  return static_cast<std::uint8_t>((value * alpha + under * (255 - alpha) + 127) / 255);
}

}  // namespace

void LoadBitmapFromPNG(TBitmap& bitmap, TStream& stream, long matte) {
  TPngContext context;
  context.Stream = &stream;
  TPngReader reader;
  reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (reader.Png) reader.Info = png_create_info_struct(reader.Png);
  if (!reader.Png || !reader.Info) throw EOutOfMemory("Out of memory");
  png_set_read_fn(reader.Png, &context, OnRead);
  // libpng buffers a text, profile or calibration chunk whole, on the word of
  // its length field, before reading it. None of them changes the pixels we
  // take, so all but IHDR, PLTE, tRNS, IDAT and IEND are skipped unread.
  png_set_keep_unknown_chunks(reader.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

  auto layout = std::make_unique<TPngLayout>();
  if (!ReadHeader(reader.Png, reader.Info, layout.get())) RaiseFailure(context);
  const png_uint_32 width = layout->Width, height = layout->Height;
  const int channels = layout->Channels;
  if (layout->Indexed ? channels != 1 : channels != 3 && channels != 4)
    throw EInvalidGraphic("Unsupported PNG pixel layout");
  const std::uint64_t storedBytes =
      (static_cast<std::uint64_t>(width) * height * static_cast<std::uint64_t>(layout->StoredBitsPerPixel) + 7) / 8;
  if (static_cast<std::uint64_t>(stream.BytesLeft()) * kMaxDeflateRatio < storedBytes)
    throw EInvalidGraphic("PNG image data too short for its size");
  // What the rows below cost, whatever the file stores: a 1-bit gray
  // picture is read as 24 bits a pixel, and its alpha beside them.
  const std::uint64_t builtBytes = PixelRowBytes(width, height, layout->Indexed ? 8 : 24) +
                                   (channels == 4 ? std::uint64_t{width} * 4 * height : 0);
  CheckLoadBytes(builtBytes, bitmap.MaxLoadBytes);

  // Read into a bitmap of our own, so a failure leaves the caller's as it was.
  // Alpha is read beside the colors and kept only as the mask.
  TBitmap loaded;
  std::vector<std::uint8_t> rgba;
  std::vector<png_bytep> rows(height);
  if (layout->Indexed) {
    std::vector<TPaletteEntry> entries;
    for (int i = 0; i < layout->PaletteCount; ++i) {
      const png_color& c = layout->Palette[i];
      const int alpha = i < layout->TransCount ? layout->TransAlpha[i] : 255;
      entries.push_back({OverMatte(c.red, alpha, matte, 0), OverMatte(c.green, alpha, matte, 8),
                         OverMatte(c.blue, alpha, matte, 16), 0});
    }
    loaded.SetPixelFormat(pf8bit);
    if (!entries.empty()) loaded.SetPalette(std::make_unique<TPalette>(std::move(entries)));
    loaded.SetSize(static_cast<int>(width), static_cast<int>(height));
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = loaded.ScanLine(static_cast<int>(y));
  } else {
    loaded.SetPixelFormat(pf24bit);
    loaded.SetSize(static_cast<int>(width), static_cast<int>(height));
    const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(channels);
    if (channels == 4) {
      rgba.resize(stride * height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + stride * y;
    } else {
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = loaded.ScanLine(static_cast<int>(y));
    }
  }
  if (!ReadRows(reader.Png, rows.data())) RaiseFailure(context);

  loaded.SetTransparent(bitmap.GetTransparent());
  loaded.TransparentColor = bitmap.TransparentColor;
  TBitmapHandle mask;
  if (layout->Indexed) {
    bool clear[256] = {};
    for (int i = 0; i < layout->TransCount; ++i) clear[i] = layout->TransAlpha[i] < 128;
    mask = MaskClearPixels(
        static_cast<int>(width), static_cast<int>(height), [&](int x, int y) { return clear[loaded.ScanLine(y)[x]]; },
        [&](int x, int y, int fromX, int fromY) { loaded.ScanLine(y)[x] = loaded.ScanLine(fromY)[fromX]; });
  } else if (channels == 4) {
    const std::size_t stride = std::size_t{width} * 4;
    for (png_uint_32 y = 0; y < height; ++y) {
      const std::uint8_t* from = rgba.data() + stride * y;
      std::uint8_t* to = loaded.ScanLine(static_cast<int>(y));
      for (png_uint_32 x = 0; x < width; ++x) {
        const std::uint8_t* p = from + 4 * std::size_t{x};
        std::uint8_t* q = to + 3 * std::size_t{x};
        q[0] = OverMatte(p[0], p[3], matte, 16);  // blue, green, red
        q[1] = OverMatte(p[1], p[3], matte, 8);
        q[2] = OverMatte(p[2], p[3], matte, 0);
      }
    }
    auto alphaAt = [&](int x, int y) { return rgba[stride * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x) + 3]; };
    mask = MaskClearPixels(
        static_cast<int>(width), static_cast<int>(height), [&](int x, int y) { return alphaAt(x, y) < 128; },
        [&](int x, int y, int fromX, int fromY) {
          std::memcpy(loaded.ScanLine(y) + 3 * x, loaded.ScanLine(fromY) + 3 * fromX, 3);
        });
  }
  if (mask != nullptr) {
    loaded.SetMask(std::move(mask));
    loaded.SetTransparent(true);
  }
  bitmap.Assign(&loaded);
}

void LoadBitmapFromPNGFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream bytes;
  bytes.LoadFromFile(fileName);
  LoadBitmapFromPNG(bitmap, bytes);
}

}  // namespace animgraph
