#include "lzw/decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "errors/error.h"
#include "errors/messages.h"
#include "lzw/code_reader.h"

namespace animgraph {

namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxRootBits = 8;
constexpr int kEndOfData = -2;

// Every root's value, with room for a 64-bit read from any of them.
constexpr struct TRootValues {
  std::uint8_t values[256 + 8];
  constexpr TRootValues() : values() {
    for (int i = 0; i < 256; ++i) values[i] = static_cast<std::uint8_t>(i);
  }
} kRootTable;
const std::uint8_t* const kRootValues = kRootTable.values;

// Where the next values go: rows in stored or interlaced order.
class TRowCursor {
 public:
  TRowCursor(std::uint8_t* pixels, std::size_t width, std::size_t height, bool interlaced)
      : FPixels(pixels), FWidth(width), FHeight(height), FInterlaced(interlaced) {
    Pos = pixels;
    Left = width * height == 0 ? 0 : interlaced ? width : width * height;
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

  // Gives every pixel from here on the value: the pixels decoding did not reach.
  void FillRest(std::uint8_t value) {
    do {
      if (Left > 0) std::memset(Pos, value, Left);
      Left = 0;
    } while (NextRow());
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

}  // namespace

// The string table: the arrays of the decoder below, kept by a load for its
// next frame. The roots and the clear and end codes stay as they are set
// for a minimum code size (entries are only ever made past them), so a
// frame with the size of the one before sets up nothing.
struct TLZWTables {
  int RootBits = -1;  // what the fixed entries are set for; -1: nothing yet
  // Left uninitialized past the end code: entries are written before they are read.
  std::uint16_t Prefix[kTableSize];
  std::uint8_t Suffix[kTableSize];
  std::uint16_t Length[kTableSize];
  // Where each entry's string stands: in the output, or in kRootValues for a root.
  const std::uint8_t* Source[kTableSize];
  // A string holds at most one value per entry, a root and one more.
  std::uint8_t Scratch[kTableSize + 2];
  // Interlaced frames decode into this first; grown to the largest frame.
  std::unique_ptr<std::uint8_t[]> Rows;
  std::size_t RowsSize = 0;
};

namespace {

// The string table and the code interpreter of one frame.
//
// Entries at or past FNextFree are undefined and read as the string 0, 0
// (prefix 0, suffix 0); nothing stored there is looked at (but the length of
// an undefined code that became the previous one, set to 0), so a clear
// code only resets FNextFree. An entry whose length is known is kept as
// where its string already stands in the output: an entry is the previous
// code's string plus the first value of the next, and those two were
// written one after the other. So the common case is a forward copy from
// earlier output, with no chain to follow. A length of 0 marks an entry
// whose string can still change, or that does not stand in the output (its
// prefix was undefined, or a clear or end code, when it was made, which
// only corrupt data does); such an entry keeps its prefix code and last
// value, and its string takes the bounded walk, which stops at the first
// entry of known length.
//
// The output is one run of width * height values: interlaced rows are put
// in place afterwards, so that no string is cut by a row end.
class TLZWDecoder {
 public:
  TLZWDecoder(TStream& stream, const TWarningSink& warn, int rootBits, TLZWTables& tables)
      : FReader(stream, warn),
        FRootBits(rootBits),
        FClear(1 << rootBits),
        FEnd(FClear + 1),
        FPrefix(tables.Prefix),
        FSuffix(tables.Suffix),
        FLength(tables.Length),
        FSource(tables.Source),
        FScratch(tables.Scratch),
        FTables(tables) {
    if (tables.RootBits != rootBits) {
      for (int i = 0; i < FClear; ++i) SetFixed(i, static_cast<std::uint8_t>(i), 1);
      // The clear and end codes are never defined; the end code may still
      // stand as a prefix after a clear, and reads as 0, 0 there. A length
      // of 0 sends both to the walk.
      SetFixed(FClear, 0, 0);
      SetFixed(FEnd, 0, 0);
      tables.RootBits = rootBits;
    }
    ResetTable();
  }

  // Decodes until the frame is full (answers 0) or the data stops (answers
  // a negative value). `surplus` receives how many values of the last string
  // found no pixel.
  int Fill(TRowCursor& out, std::size_t& surplus) {
    surplus = 0;
    for (;;) {
      // The fast loop reads the previous string where it stands.
      if (!FFresh && !FFinished && FPrevStart) {
        const TRunEnd end = FastRun(out);
        if (end == TRunEnd::FrameFull) return 0;
        // The block is used up: the next ones are read here, outside the
        // fast loop, so it need not hand a code to Step at every block end.
        if (end == TRunEnd::NeedsBits && FReader.TopUpAcrossBlocks(FCodeWidth)) continue;
      }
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
  enum class TRunEnd { FrameFull, NeedsBits, OtherCode, BatchDone };

  // Runs the fast loop in batches of codes. Busy pictures (noise, small
  // photos, the start of every table) are mostly roots, and a loop that
  // tries roots first runs them much faster; where roots and strings mix,
  // that extra branch is mispredicted and costs more than it saves. Each
  // batch picks its loop by the share of roots in the batch before.
  TRunEnd FastRun(TRowCursor& out) {
    for (;;) {
      const TRunEnd end = FRootsFirst ? FastBatch<true>(out) : FastBatch<false>(out);
      if (end != TRunEnd::BatchDone) return end;
      FRootsFirst = FBatchStrings <= kBatchCodes / 4;
      StartBatch();
    }
  }

  static constexpr int kBatchCodes = 256;

  // A batch is counted by the entries it makes, which the loop counts
  // anyway, and once the table is full by a budget of its own: no counter
  // of its own on the common path.
  void StartBatch() {
    FBatchEnd = FNextFree + kBatchCodes;
    FEntryLimit = std::min(FBatchEnd, kTableSize);
    FFullBudget = std::max(FBatchEnd - kTableSize, 1);
    FBatchStrings = 0;
  }

  // The common case, with the state in registers (the byte stores could
  // alias it in members): a data code whose bits are at hand and whose
  // string has a known length and fits into the row. Stops before any other
  // code and leaves it to Step, or after kBatchCodes codes; answers why it
  // stopped. A batch may span several calls.
  template <bool kRootsFirst>
  TRunEnd FastBatch(TRowCursor& out) {
    TCodeReader::TState bits = FReader.Save();
    const std::uint8_t* block = FReader.Block();
    std::uint8_t* pos = out.Pos;
    std::uint8_t* limit = pos + out.Left;
    int nextFree = FNextFree;
    int width = FCodeWidth;
    // The first code of the next width: it gives the mask and when to grow.
    int growAt = 1 << width;
    int prev = FPrev;
    // The first value of the previous string is read where it was written.
    const std::uint8_t* prevStart = FPrevStart;
    const std::uint8_t* const startedAt = prevStart;
    const int clear = FClear;
    const int entryLimit = FEntryLimit;
    TLZWTables& t = FTables;  // one base for every array
    int strings = FBatchStrings;
    TRunEnd end = TRunEnd::OtherCode;
    for (;;) {
      if (bits.bitCount <= width && !TCodeReader::TopUpFast(bits, block)) {
        end = TRunEnd::NeedsBits;
        break;
      }
      const int code = static_cast<int>(bits.bits) & (growAt - 1);
      std::size_t length;
      if (kRootsFirst && code < clear) {
        *pos = static_cast<std::uint8_t>(code);
        length = 1;
      } else if (code < nextFree) {
        length = t.Length[code];
        // Also the clear and end codes, of length 0.
        if (length == 0 || length > static_cast<std::size_t>(limit - pos)) break;
        CopyEarlier(t.Source[code], pos, length, limit);
        strings += kRootsFirst || code >= clear;
      } else {
        // Not yet in the table: the previous string, just written, and its
        // own first value. A code past the next free one (corrupt data) is
        // left to Step, which marks it as no prefix to copy from.
        if (code != nextFree) break;
        length = t.Length[prev];
        if (length == 0 || length + 1 > static_cast<std::size_t>(limit - pos)) break;
        CopyEarlier(prevStart, pos, length, limit);
        pos[length] = *prevStart;  // after the chunk stores
        ++length;
        ++strings;
      }
      bits.bits >>= width;
      bits.bitCount -= width;

      bool batchDone = false;
      if (nextFree < entryLimit) {
        MakeEntry(t, nextFree, prev, *pos, prevStart);
        ++nextFree;
        // The width grows once the next free code needs another bit.
        if (nextFree >= growAt && width < kMaxCodeBits) {
          ++width;
          growAt <<= 1;
        }
      } else if (nextFree < kTableSize) {
        MakeEntry(t, nextFree, prev, *pos, prevStart);
        ++nextFree;
        if (nextFree >= growAt && width < kMaxCodeBits) {
          ++width;
          growAt <<= 1;
        }
        batchDone = true;
      } else {
        batchDone = --FFullBudget == 0;
      }
      prev = code;
      prevStart = pos;
      pos += length;
      if (pos == limit) {
        out.Pos = pos;
        out.Left = 0;
        if (!out.NextRow()) {
          end = TRunEnd::FrameFull;
          break;
        }
        pos = out.Pos;
        limit = pos + out.Left;
      }
      if (batchDone) {
        end = TRunEnd::BatchDone;
        break;
      }
    }
    // A chunk store may have run up to 7 bytes past the last string, into
    // pixels not decoded yet: later strings or the final fill write them
    // again.
    FReader.Restore(bits);
    out.Pos = pos;
    out.Left = static_cast<std::size_t>(limit - pos);
    FNextFree = nextFree;
    FCodeWidth = width;
    FPrev = prev;
    if (prevStart != startedAt) FFirst = *prevStart;
    FPrevStart = prevStart;
    FBatchStrings = strings;
    return end;
  }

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
      // No entry comes of this code, but with a minimum code size of 1 the
      // first free code already reaches the width limit: the next code is
      // one bit wider, as other decoders read it. (Never fires for m >= 2.)
      GrowWidthWhenFull();
      // Answered as it is, even the end code or an undefined one.
      FFirst = FPrev = code;
      ForgetUndefinedPrefix();
      std::uint8_t* target = room >= 1 ? dest : FScratch;
      *target = static_cast<std::uint8_t>(code);
      string = target;
      FPrevStart = InOutput(string, dest);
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
      std::memcpy(target, FSource[code], static_cast<std::size_t>(length));
      first = *FSource[code];
      string = target;
    } else if (code >= FNextFree && FLength[FPrev] != 0) {
      length = FLength[FPrev] + 1;
      std::uint8_t* target = static_cast<std::size_t>(length) <= room ? dest : FScratch;
      std::memcpy(target, FSource[FPrev], static_cast<std::size_t>(length - 1));
      target[length - 1] = static_cast<std::uint8_t>(FFirst);
      first = *FSource[FPrev];
      string = target;
    } else {
      first = WalkString(code, dest, room, string, length);
    }

    if (FNextFree < kTableSize) {
      // The previous string went to the scratch buffer: this entry has no
      // place in the output to copy from.
      if (FPrevStart)
        MakeEntry(FTables, FNextFree, FPrev, first, FPrevStart);
      else
        MakeWalkedEntry(FNextFree, FPrev, first);
      ++FNextFree;
      GrowWidthWhenFull();
    }
    FPrev = code;
    ForgetUndefinedPrefix();
    FFirst = first;
    FPrevStart = InOutput(string, dest);
    return length;
  }

  // Defines entry `at`: the string of `prev`, written at `prevStart`, and
  // the value `first`, written right after it. An entry of known length is
  // kept only as where it stands (the walk stops at it); prefix and suffix
  // are stored for the others.
  void MakeEntry(TLZWTables& t, int at, int prev, int first, const std::uint8_t* prevStart) {
    const int prevLength = t.Length[prev];
    if (prevLength == 0) {
      MakeWalkedEntry(at, prev, first);
      return;
    }
    t.Length[at] = static_cast<std::uint16_t>(prevLength + 1);
    t.Source[at] = prevStart;
  }

  void MakeWalkedEntry(int at, int prev, int first) {
    FPrefix[at] = static_cast<std::uint16_t>(prev);
    FSuffix[at] = static_cast<std::uint8_t>(first);
    FLength[at] = 0;
  }

  // The previous code was not in the table (corrupt data): as a prefix it
  // reads as 0, 0 and its string stands nowhere, so the next entry must
  // take the walk. Its slot holds nothing that is read until it is made.
  void ForgetUndefinedPrefix() {
    if (FPrev >= FNextFree) FLength[FPrev] = 0;
  }

  void SetFixed(int at, std::uint8_t value, int length) {
    FPrefix[at] = 0;
    FSuffix[at] = value;
    FLength[at] = static_cast<std::uint16_t>(length);
    FSource[at] = kRootValues + value;
  }

  // `string` when it stands in the output at `dest`, else none.
  static const std::uint8_t* InOutput(const std::uint8_t* string, const std::uint8_t* dest) {
    return dest && string == dest ? string : nullptr;
  }

  // Copies a string of `length` values written earlier (it ends at or
  // before `target`) to `target`. With room to spare, by 64-bit chunks
  // that run up to 7 bytes past the string: bytes read past its end are
  // written past the new string's end, where later strings or the final
  // fill write again.
  static void Copy8(const std::uint8_t* source, std::uint8_t* target) {
    std::uint64_t chunk;
    std::memcpy(&chunk, source, sizeof chunk);
    std::memcpy(target, &chunk, sizeof chunk);
  }

  static void CopyEarlier(const std::uint8_t* source, std::uint8_t* target, std::size_t length,
                          const std::uint8_t* limit) {
    if (static_cast<std::size_t>(limit - target) - length >= 8) {
      // Most strings take the first chunk alone: it comes before the loop,
      // which the compiler guards with overlap checks.
      Copy8(source, target);
      for (std::size_t done = 8; done < length; done += 8) Copy8(source + done, target + done);
    } else {
      std::memcpy(target, source, length);
    }
  }

  // Walks a chain whose length is not known, end first, into the scratch
  // buffer. A chain can hold each entry once, so a longer walk is a loop.
  int WalkString(int code, std::uint8_t* dest, std::size_t room, const std::uint8_t*& string,
                 int& length) {
    std::uint8_t* end = FScratch + kTableSize + 2;
    std::uint8_t* p = end;
    if (code >= FNextFree) {
      *--p = static_cast<std::uint8_t>(FFirst);
      code = FPrev;
    }
    int steps = 0;
    int first;
    for (;;) {
      if (code >= FNextFree) {
        // Undefined: suffix 0 and prefix 0.
        *--p = 0;
        *--p = 0;
        first = 0;
        break;
      }
      if (FLength[code] != 0) {
        // Known: it stands in the output (a root in the root values).
        p -= FLength[code];
        std::memcpy(p, FSource[code], FLength[code]);
        first = *FSource[code];
        break;
      }
      // The clear and end codes read as 0, 0 (prefix 0, suffix 0).
      if (FPrefix[code] == code || ++steps > kTableSize) RaiseGIFError(sCircularTableEntry);
      *--p = FSuffix[code];
      code = FPrefix[code];
    }
    length = static_cast<int>(end - p);
    if (static_cast<std::size_t>(length) <= room) {
      std::memcpy(dest, p, static_cast<std::size_t>(length));
      string = dest;
    } else {
      string = p;
    }
    return first;
  }

  void GrowWidthWhenFull() {
    if ((FNextFree >> FCodeWidth) != 0 && FCodeWidth < kMaxCodeBits) ++FCodeWidth;
  }

  // Forgets the entries made since the last clear.
  void ResetTable() {
    FCodeWidth = FRootBits + 1;
    FNextFree = FClear + 2;
    StartBatch();
  }

  TCodeReader FReader;
  const int FRootBits;
  const int FClear;
  const int FEnd;
  int FCodeWidth = 0;
  int FNextFree = 0;
  int FPrev = 0;
  int FFirst = 0;  // first value of the previous code's string (may exceed 8 bits right after a clear)
  bool FFresh = true;
  bool FFinished = false;
  bool FRootsFirst = true;  // a new table is all roots
  int FBatchEnd = 0;
  int FEntryLimit = 0;
  int FFullBudget = 0;
  int FBatchStrings = 0;
  std::uint16_t* const FPrefix;
  std::uint8_t* const FSuffix;
  std::uint16_t* const FLength;
  const std::uint8_t** const FSource;
  const std::uint8_t* FPrevStart = nullptr;  // where the previous code's string was written
  std::uint8_t* const FScratch;
  TLZWTables& FTables;
};

}  // namespace

TLZWDecodeScratch::TLZWDecodeScratch() = default;
TLZWDecodeScratch::~TLZWDecodeScratch() = default;

void DecodeLZW(TStream& stream, std::uint8_t* pixels, std::size_t width, std::size_t height,
               bool interlaced, std::uint8_t fill, const TWarningSink& warn, TLZWDecodeScratch* scratch) {
  // Without a caller's scratch the tables live for this frame only.
  TLZWTables local;
  TLZWTables* tables = &local;
  if (scratch != nullptr) {
    // Default-initialized: the arrays are written before they are read, and
    // zeroing them would cost a small file more than the set-up it saves.
    if (!scratch->FTables) scratch->FTables.reset(new TLZWTables);
    tables = scratch->FTables.get();
  }
  // Interlaced rows are decoded one after the other into a buffer of their
  // own and put in place at the end, also after an error.
  std::uint8_t* stored = nullptr;
  if (interlaced && height > 1 && width > 0) {
    if (tables->RowsSize < width * height) {
      tables->Rows.reset();
      tables->Rows.reset(new std::uint8_t[width * height]);
      tables->RowsSize = width * height;
    }
    stored = tables->Rows.get();
  }
  struct TInterlace {
    const std::uint8_t* stored;
    std::uint8_t* pixels;
    std::size_t width, height;
    ~TInterlace() {
      if (!stored) return;
      TRowCursor rows(pixels, width, height, true);
      do {
        std::memcpy(rows.Pos, stored, width);
        stored += width;
      } while (rows.NextRow());
    }
  } interlace{stored, pixels, width, height};

  // The buffer is written once: decoded values, then the fill value from
  // where decoding stopped, even when it stopped with an error.
  TRowCursor out(stored ? stored : pixels, width, height, false);
  struct TFillRest {
    TRowCursor& out;
    std::uint8_t fill;
    ~TFillRest() { out.FillRest(fill); }
  } fillRest{out, fill};

  std::uint8_t rootBits;
  if (stream.Read(&rootBits, 1) != 1) return;
  TLZWDecoder decoder(stream, warn, std::min<int>(rootBits, kMaxRootBits), *tables);

  std::size_t surplus = 0;
  if (width * height > 0) decoder.Fill(out, surplus);
  // One more request after the frame: it meets the end code of well-formed data.
  if (surplus == 0) decoder.Discard();
  // Surplus values: the rest of the data must not be read as the next blocks.
  if (!decoder.DataConsumed()) decoder.SkipRest();
}

}  // namespace animgraph
