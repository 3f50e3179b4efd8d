/*
 * Builds the bytes of an icon file in memory from plain pixel descriptions. Each image is first
 * encoded whole, because its directory entry must state its size and offset ahead of the data. The
 * directory is then written, and the encoded images follow in the same order, which is what keeps
 * the running offsets true.
 */
#include "tests/support/ico_bytes.h"

namespace animgraph::test {
namespace {

// Lowest byte first: 0x1234 in 2 bytes becomes 34 12.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4
// = 32 bytes.
std::size_t RowBytes(int width, int bits) { return static_cast<std::size_t>((width * bits + 31) / 32 * 4); }

std::vector<std::uint8_t> ImageBytes(const IcoImage& im) {
  std::vector<std::uint8_t> out;
  const bool indexed = im.Bits <= 8;
  Put(out, 40, 4);              // header size
  Put(out, im.Width, 4);        // width
  Put(out, im.Height * 2, 4);   // height of the color and AND rows together
  Put(out, 1, 2);               // planes
  Put(out, im.Bits, 2);         // bit count
  Put(out, 0, 4);               // compression: none
  Put(out, 0, 4);               // image size
  Put(out, 0, 4), Put(out, 0, 4);  // resolution
  Put(out, indexed ? static_cast<std::uint32_t>(im.Table.size()) : 0, 4);  // colors used
  Put(out, 0, 4);               // colors important
  for (TColor c : im.Table) out.push_back(GetBValue(c)), out.push_back(GetGValue(c)), out.push_back(GetRValue(c)), out.push_back(0);
  for (int y = im.Height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(RowBytes(im.Width, im.Bits), 0);
    for (int x = 0; x < im.Width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * im.Width + x);
      if (indexed) {
        // The leftmost pixel takes the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0,
        // both within byte 0.
        const int shift = 8 - im.Bits - (x * im.Bits) % 8;
        row[static_cast<std::size_t>(x * im.Bits / 8)] |= static_cast<std::uint8_t>(im.Indices[i] << shift);
      } else {
        const std::size_t at = static_cast<std::size_t>(x * im.Bits / 8);
        row[at] = GetBValue(im.Colors[i]), row[at + 1] = GetGValue(im.Colors[i]), row[at + 2] = GetRValue(im.Colors[i]);
        if (im.Bits == 32) row[at + 3] = im.Alpha.empty() ? 255 : im.Alpha[i];
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = im.Height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(RowBytes(im.Width, 1), 0);
    // With an empty Clear the loop never runs and the row stays 0, which is opaque.
    for (int x = 0; x < im.Width && !im.Clear.empty(); ++x)
      if (im.Clear[static_cast<std::size_t>(y * im.Width + x)])
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> MakeIco(const std::vector<IcoImage>& images) {
  std::vector<std::uint8_t> out;
  Put(out, 0, 2);  // reserved
  Put(out, 1, 2);  // type: icon
  Put(out, static_cast<std::uint32_t>(images.size()), 2);
  std::vector<std::vector<std::uint8_t>> data;
  for (const IcoImage& im : images) data.push_back(ImageBytes(im));
  // The data starts after the 6-byte header and 16 bytes per entry, so at 38 for two images.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IcoImage& im = images[i];
    // Sizes are single bytes, so 256 wraps to 0, which is how the format writes 256. The color
    // count below wraps the same way.
    out.push_back(static_cast<std::uint8_t>(im.Width));
    out.push_back(static_cast<std::uint8_t>(im.Height));
    out.push_back(static_cast<std::uint8_t>(im.Bits <= 8 ? im.Table.size() : 0));  // color count
    out.push_back(0);                                                             // reserved
    Put(out, 1, 2);                                                               // planes
    Put(out, static_cast<std::uint32_t>(im.Bits), 2);                             // bit count
    Put(out, static_cast<std::uint32_t>(data[i].size()), 4);                      // bytes
    Put(out, offset, 4);                                                          // offset
    offset += static_cast<std::uint32_t>(data[i].size());
  }
  for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

}  // namespace animgraph::test
