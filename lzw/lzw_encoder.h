#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lzw/gif_encoder.h"
#include "lzw/hash_table.h"

namespace animgraph {

// The coder's state where its table first nears full (code 4092 assigned):
// up to there every way of going on with a full table codes alike, so each
// can go on from here instead of from the first pixel.
struct TLZWFork {
  bool Taken = false;
  std::vector<std::uint32_t> Slots, LastChild;
  std::vector<std::uint64_t> LastPair;
  std::uint32_t Bucket = 0;
  int BitCount = 0, Width = 0, MaxCode = 0, Prefix = 0;
  std::size_t Bytes = 0;  // code bytes written, the sub-block lengths not counted
  // Offsets into the pixels: the last pixel coded, its run's start and end.
  std::ptrdiff_t At = 0, RunStart = 0, RunEnd = 0;
  std::int64_t RunsBefore = 0, RowLeft = 0;
  std::int32_t Row = 0, Pass = 0;
  std::ptrdiff_t RowPos = -1;  // -1: no row read yet (a progressive frame never has one)
  std::int64_t NextMark = 0;
  // The recording encode's code bytes by the first code past each 1024
  // pixels (in visiting order), all through the frame.
  std::vector<std::size_t> Marks;
};

// The LZW compressor: greedy longest match through THashTable, widths from
// the minimum code size + 1 up to 12 bits, a clear code when code 4094 has
// been assigned.
class TLZWEncoder : public TGIFEncoder {
 public:
  const char* ClassName() const override { return "TLZWEncoder"; }

  // Coding stops once the codes fill limit bytes: the stream is then cut
  // short, ended as usual, and good only for telling that the whole would
  // have come to more than limit bytes.
  void StopAtBytes(std::size_t limit) { FByteLimit = limit; }
  // With a full table, code on with it (no entries made, decoders do the
  // same), weighed stretch by stretch of `stretch` pixels; clear once a
  // stretch codes fewer pixels a bit than `factor` times what building the
  // table did. Off by default: the table is cleared as soon as it is full.
  void SetKeepFullTable(int stretch, double factor) {
    FKeepFullTable = true;
    FWeighedPixels = stretch;
    FWeighedFactor = factor;
  }
  // The table counts as full once `last` - 1 has been assigned: 4096 fills
  // it to its last code (decoders hold 4096 entries); by default 4095 is
  // never assigned. Where the table is cleared changes how the rest parses.
  void SetFullAt(int last) { FLastCode = last; }
  // Stop early once the output passes `bytes` (looked at where the table
  // fills or a kept table is weighed): the stream written is then cut short
  // but well-formed, and larger than `bytes`. 0: never.
  void SetGiveUpPast(std::int64_t bytes) { FGiveUpPast = bytes; }
  // The next Encode records its state in `fork` where the table first nears
  // full (fork->Taken tells whether it got there).
  void RecordFork(TLZWFork* fork) { FRecordFork = fork; }
  // The next Encode, of the same pixels with the same sizes, writes the
  // first fork->Bytes code bytes from codeBytes and codes on from the fork:
  // the same stream as coding from the start, sooner.
  void GoOnFrom(const TLZWFork* fork, const std::uint8_t* codeBytes) {
    FGoOnFrom = fork;
    FForkBytes = codeBytes;
  }
  // Going on from a fork: give up (the stream cut short) at a mark where
  // this way has written more than `slack` bytes, and a 64th, beyond the
  // recording encode. A guess, not a bound: a way given up might still have
  // won.
  void SetGiveUpBehind(std::size_t slack) { FBehindSlack = slack; }
  // The last Encode coded every pixel (it did not stop or give up early).
  bool Complete() const { return FComplete; }
  // Where the last Encode, not complete, stopped (a pixel at or past it, in
  // visiting order), and where it first kept its full table (-1: never).
  std::int64_t StoppedAt() const { return FStoppedAt; }
  std::int64_t FirstFrozenAt() const { return FFirstFrozenAt; }
  // The last Encode filled the table at least once.
  bool FilledTable() const { return FFilledTable; }

 protected:
  void PutCode(int code) override;
  void EmitClear() override;
  void EncodePixels() override;

 private:
  static constexpr int kLastCode = 4095;  // never assigned; reaching it clears the table
  static constexpr int kForkCode = 4093;  // nextCode once 4092, the last code every way assigns, is
  static constexpr std::int64_t kMarkPixels = 1024;

  std::size_t FByteLimit = SIZE_MAX;
  int FLastCode = kLastCode;
  std::int64_t FGiveUpPast = 0;
  bool FKeepFullTable = false;
  int FWeighedPixels = 0;
  double FWeighedFactor = 0;
  bool FFilledTable = false;
  std::size_t FBehindSlack = SIZE_MAX;
  bool FComplete = false;
  std::int64_t FStoppedAt = -1;
  std::int64_t FFirstFrozenAt = -1;
  TLZWFork* FRecordFork = nullptr;        // not owned
  const TLZWFork* FGoOnFrom = nullptr;    // not owned
  const std::uint8_t* FForkBytes = nullptr;  // not owned
  std::int16_t FPrefix = 0;
  std::int16_t FNextCode = 0;
  std::unique_ptr<THashTable> FTable;  // lives for one EncodePixels
  // Per code, the pixel and code of the string last found or made from it
  // (pixel << 12 | code; all ones when none), asked before the table: in flat
  // pictures a string is mostly followed by the pixel it was followed by
  // before, and this answer is one load away, where the table's is a hash
  // and a probe. It only repeats what the table holds, so the codes are the
  // table's.
  std::unique_ptr<std::uint32_t[]> FLastChild;  // lives for one EncodePixels
  // Per code, the string two pixels on that two last children led to
  // ((pixel1 << 8 | pixel2) << 24 | child << 12 | grandchild; all ones when
  // none): what the table holds too, so the codes stay the table's.
  std::unique_ptr<std::uint64_t[]> FLastPair;  // lives for one EncodePixels
};

}  // namespace animgraph
