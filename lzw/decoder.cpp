#include "lzw/decoder.h"

#include <algorithm>
#include <cstring>

#include "gif/error.h"
#include "gif/messages.h"
#include "lzw/code_reader.h"

namespace animgraph {

namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxRootBits = 8;
constexpr int kEndOfData = -2;

// Where the next values go: rows in stored or interlaced order.
class TRowCursor {
 public:
  TRowCursor(std::uint8_t* pixels, std::size_t width, std::size_t height, bool interlaced)
      : FPixels(pixels), FWidth(width), FHeight(height), FInterlaced(interlaced) {
    Pos = pixels;
    Left = interlaced ? width : width * height;
  }

  std::uint8_t* Pos;
  std::size_t Left;  // room left in the current row (the whole frame when stored)

  // Moves to the next row; false when every row is done.
  bool NextRow() {
    if (!FInterlaced || ++FRowsDone >= FHeight) return false;
    FRow += FStep;
    while (FRow >= FHeight) {
      if (FPass > 0) FStep /= 2;
      ++FPass;
      FRow = FStep / 2;
    }
    Pos = FPixels + FRow * FWidth;
    Left = FWidth;
    return true;
  }

 private:
  std::uint8_t* FPixels;
  std::size_t FWidth;
  std::size_t FHeight;
  bool FInterlaced;
  std::size_t FRowsDone = 0;
  std::size_t FRow = 0;
  std::size_t FStep = 8;
  int FPass = 0;
};

// The string table and the code interpreter of one frame.
//
// Entry lengths let a code's string be written straight into its row. A
// length of 0 marks an entry whose string can still change (its prefix was not
// yet defined when it was made, as only corrupt data does); such strings take
// the bounded walk.
class TLZWDecoder {
 public:
  TLZWDecoder(TStream& stream, const TWarningSink& warn, int rootBits)
      : FReader(stream, warn),
        FRootBits(rootBits),
        FClear(1 << rootBits),
        FEnd(FClear + 1) {
    for (int i = 0; i < FClear; ++i) {
      FPrefix[i] = 0;
      FSuffix[i] = static_cast<std::uint8_t>(i);
      FLength[i] = 1;
    }
    // An undefined entry reads as prefix 0, suffix 0: the string 0, 0.
    std::fill(FPrefix + FClear, FPrefix + kTableSize, std::uint16_t{0});
    std::fill(FSuffix + FClear, FSuffix + kTableSize, std::uint8_t{0});
    std::fill(FLength + FClear, FLength + kTableSize, std::uint16_t{2});
    FNextFree = FClear + 2;
    ResetTable();
  }

  // Decodes until the frame is full (answers 0) or the data stops (answers
  // a negative value). `surplus` receives how many values of the last string
  // found no pixel.
  int Fill(TRowCursor& out, std::size_t& surplus) {
    surplus = 0;
    for (;;) {
      const std::uint8_t* string;
      int length = Step(out.Pos, out.Left, string);
      if (length < 0) return length;
      std::size_t n = static_cast<std::size_t>(length);
      if (string == out.Pos) {
        out.Pos += n;
        out.Left -= n;
        if (out.Left == 0 && !out.NextRow()) return 0;
        continue;
      }
      // The string runs past the end of the row.
      while (n > 0) {
        std::size_t part = std::min(n, out.Left);
        std::memcpy(out.Pos, string, part);
        string += part;
        n -= part;
        out.Pos += part;
        out.Left -= part;
        if (out.Left == 0 && !out.NextRow()) {
          surplus = n;
          return 0;
        }
      }
    }
  }

  // Processes one code whose values nobody takes.
  void Discard() {
    const std::uint8_t* string;
    Step(nullptr, 0, string);
  }

  // The data sub-blocks have been read to their end, or the stream ended.
  bool DataConsumed() const { return FFinished || FReader.TerminatorSeen(); }

  void SkipRest() { FReader.SkipSubBlocks(); }

 private:
  // Processes the next code (and any clear codes before it). Answers the
  // length of its string, written to `room` bytes at `dest` when it fits
  // there and to the scratch buffer otherwise, with `string` set to it; or
  // answers kNoData / kEndOfData.
  int Step(std::uint8_t* dest, std::size_t room, const std::uint8_t*& string) {
    if (FFinished) return kEndOfData;
    int code;
    if (FFresh) {
      // The data is read as if it began with a clear code.
      FFresh = false;
      code = FClear;
    } else {
      code = FReader.ReadCode(FCodeWidth);
      if (code < 0) return code;
    }

    if (code == FClear) {
      ResetTable();
      do {
        code = FReader.ReadCode(FCodeWidth);
      } while (code == FClear);
      if (code < 0) return code;
      // Answered as it is, even the end code or an undefined one.
      FFirst = FPrev = code;
      std::uint8_t* target = room >= 1 ? dest : FScratch;
      *target = static_cast<std::uint8_t>(code);
      string = target;
      return 1;
    }

    if (code == FEnd) {
      if (!FReader.TerminatorSeen()) FReader.SkipSubBlocks();
      // Later requests must not read the block that follows as data.
      FFinished = true;
      return kEndOfData;
    }

    int length;
    int first;
    if (code < FNextFree && FLength[code] != 0) {
      length = FLength[code];
      std::uint8_t* target = static_cast<std::size_t>(length) <= room ? dest : FScratch;
      first = WriteString(code, target, length);
      string = target;
    } else if (code >= FNextFree && FLength[FPrev] != 0) {
      // Not yet in the table: the previous string and its own first value.
      length = FLength[FPrev] + 1;
      std::uint8_t* target = static_cast<std::size_t>(length) <= room ? dest : FScratch;
      target[length - 1] = static_cast<std::uint8_t>(FFirst);
      first = WriteString(FPrev, target, length - 1);
      string = target;
    } else {
      first = WalkString(code, dest, room, string, length);
    }

    if (FNextFree < kTableSize) {
      FPrefix[FNextFree] = static_cast<std::uint16_t>(FPrev);
      FSuffix[FNextFree] = static_cast<std::uint8_t>(first);
      FLength[FNextFree] = FPrev < FNextFree && FLength[FPrev] != 0
                               ? static_cast<std::uint16_t>(FLength[FPrev] + 1)
                               : std::uint16_t{0};
      ++FNextFree;
      if (FNextFree >= FWidthLimit && FWidthLimit < kTableSize) {
        FWidthLimit *= 2;
        ++FCodeWidth;
      }
    }
    FPrev = code;
    FFirst = first;
    return length;
  }

  // Writes the `length` values of a code with a known length; answers its first value.
  int WriteString(int code, std::uint8_t* target, int length) const {
    std::uint8_t* p = target + length - 1;
    while (code >= FClear) {
      *p-- = FSuffix[code];
      code = FPrefix[code];
    }
    *p = static_cast<std::uint8_t>(code);
    return code;
  }

  // Walks a chain whose length is not known, end first, into the scratch
  // buffer. A chain can hold each entry once, so a longer walk is a loop.
  int WalkString(int code, std::uint8_t* dest, std::size_t room, const std::uint8_t*& string,
                 int& length) {
    std::uint8_t* end = FScratch + sizeof FScratch;
    std::uint8_t* p = end;
    if (code >= FNextFree) {
      *--p = static_cast<std::uint8_t>(FFirst);
      code = FPrev;
    }
    int steps = 0;
    while (code >= FClear) {
      if (FPrefix[code] == code || ++steps > kTableSize) RaiseGIFError(sCircularTableEntry);
      *--p = FSuffix[code];
      code = FPrefix[code];
    }
    *--p = static_cast<std::uint8_t>(code);
    length = static_cast<int>(end - p);
    if (static_cast<std::size_t>(length) <= room) {
      std::memcpy(dest, p, static_cast<std::size_t>(length));
      string = dest;
    } else {
      string = p;
    }
    return code;
  }

  // Forgets the entries made since the last clear.
  void ResetTable() {
    for (int i = FClear + 2; i < FNextFree; ++i) {
      FPrefix[i] = 0;
      FSuffix[i] = 0;
      FLength[i] = 2;
    }
    FCodeWidth = FRootBits + 1;
    FWidthLimit = 2 * FClear;
    FNextFree = FClear + 2;
  }

  TCodeReader FReader;
  const int FRootBits;
  const int FClear;
  const int FEnd;
  int FCodeWidth = 0;
  int FWidthLimit = 0;
  int FNextFree = 0;
  int FPrev = 0;
  int FFirst = 0;  // first value of the previous code's string (may exceed 8 bits right after a clear)
  bool FFresh = true;
  bool FFinished = false;
  std::uint16_t FPrefix[kTableSize];
  std::uint8_t FSuffix[kTableSize];
  std::uint16_t FLength[kTableSize];
  // A string holds at most one value per entry, a root and one more.
  std::uint8_t FScratch[kTableSize + 2];
};

}  // namespace

void DecodeLZW(TStream& stream, std::uint8_t* pixels, std::size_t width, std::size_t height,
               bool interlaced, std::uint8_t fill, const TWarningSink& warn) {
  std::size_t count = width * height;
  if (count > 0) std::memset(pixels, fill, count);

  std::uint8_t rootBits;
  if (stream.Read(&rootBits, 1) != 1) return;
  TLZWDecoder decoder(stream, warn, std::min<int>(rootBits, kMaxRootBits));

  std::size_t surplus = 0;
  if (count > 0) {
    TRowCursor out(pixels, width, height, interlaced);
    decoder.Fill(out, surplus);
  }
  // One more request after the frame: it meets the end code of well-formed data.
  if (surplus == 0) decoder.Discard();
  // Surplus values: the rest of the data must not be read as the next blocks.
  if (!decoder.DataConsumed()) decoder.SkipRest();
}

}  // namespace animgraph
