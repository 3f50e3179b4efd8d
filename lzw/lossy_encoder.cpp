#include "lzw/lossy_encoder.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace animgraph {

void TLossyLZWEncoder::PutCode(int code) {
  TGIFEncoder::PutCode(code);
  // As the exact encoder: FNextCode is still the code of the entry this code
  // completes, so the width grows in step with the decoder.
  StepCodeWidth(FNextCode);
}

void TLossyLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  ResetTable();
}

void TLossyLZWEncoder::ResetTable() {
  for (int code = 0; code < FClearCode; ++code) {
    FSuffix[code] = static_cast<std::uint8_t>(code);
    FPrefixOf[code] = -1;
    FFirstChild[code] = -1;
    FNextSibling[code] = -1;
    FHeight[code] = 0;
  }
  FNextCode = static_cast<std::int16_t>(FClearCode + 2);
}

void TLossyLZWEncoder::AddEntry(int prefix, int pixel) {
  const int code = FNextCode++;
  FSuffix[code] = static_cast<std::uint8_t>(pixel);
  FPrefixOf[code] = static_cast<std::int16_t>(prefix);
  FFirstChild[code] = -1;
  FNextSibling[code] = FFirstChild[prefix];
  FFirstChild[prefix] = static_cast<std::int16_t>(code);
  FHeight[code] = 0;
  int height = 1;
  for (int node = prefix; node >= 0 && FHeight[node] < height; node = FPrefixOf[node], ++height) {
    FHeight[node] = static_cast<std::int16_t>(height);
  }
}

void TLossyLZWEncoder::BuildCandidates() {
  FAllowed.assign(256 * 4, 0);
  FCost.assign(256 * 256, 0);
  FCandidates.assign(256, {});
  // No two colors are more than 442 apart: a larger tolerance reaches no further.
  const int reach = std::clamp(FOptions.Tolerance, 0, 442);
  const int tolerance2 = reach * reach;
  FTolerance2 = tolerance2;
  // Only a root code can start a string: the code size may be below the table's depth.
  const int colors = static_cast<int>(std::min<std::size_t>(FOptions.Colors.size() / 3, 256));
  const int known = std::min({colors, static_cast<int>(FColorCount), static_cast<int>(FClearCode)});
  FKnown = known;
  auto opaque = [&](int index) { return index < known && index != FOptions.TransparentIndex; };
  // Pixels are bytes: a larger color count has no more sources.
  const int sources = std::min<int>(FColorCount, 256);
  for (int source = 0; source < sources; ++source) {
    std::vector<std::pair<int, int>> near{{0, source}};
    if (opaque(source)) {
      const std::uint8_t* color = FOptions.Colors.data() + 3 * source;
      for (int pixel = 0; pixel < known; ++pixel) {
        if (pixel == source || !opaque(pixel)) continue;
        const int distance = ColorDistanceSquared(color, FOptions.Colors.data() + 3 * pixel);
        if (distance <= tolerance2) near.emplace_back(distance, pixel);
      }
    }
    std::stable_sort(near.begin(), near.end());
    for (const auto& [distance, pixel] : near) {
      FAllowed[static_cast<std::size_t>(source) * 4 + (pixel >> 6)] |= std::uint64_t{1} << (pixel & 63);
      FCost[static_cast<std::size_t>(source) * 256 + pixel] = static_cast<std::uint32_t>(distance);
      FCandidates[source].push_back(static_cast<std::uint8_t>(pixel));
    }
  }
}

bool TLossyLZWEncoder::Step(int source, int pixel, std::int64_t at, const TSpill& in, TSpill& out) const {
  if (!FFree.empty() && FFree[static_cast<std::size_t>(at)]) return FreeStep(source, pixel, at, in, out);
  if (!Allowed(source, pixel)) return false;
  if (source >= FKnown || pixel >= FKnown || source == FOptions.TransparentIndex) {
    out = TSpill{};
    return true;
  }
  // A new row starts afresh: the pixel before it lies at the other edge.
  const bool rowStart = at % FFrameWidth == 0;
  const std::uint8_t* wanted = FOptions.Colors.data() + 3 * source;
  const std::uint8_t* given = FOptions.Colors.data() + 3 * pixel;
  const int dr = wanted[0] + (rowStart ? 0 : in.Red) - given[0];
  const int dg = wanted[1] + (rowStart ? 0 : in.Green) - given[1];
  const int db = wanted[2] + (rowStart ? 0 : in.Blue) - given[2];
  if (dr * dr + dg * dg + db * db > FTolerance2) return false;
  // Half of it goes on: a run of one wrong color stays within half the tolerance.
  out = TSpill{dr / 2, dg / 2, db / 2};
  return true;
}

const std::uint8_t* TLossyLZWEncoder::ColorAt(int pixel, std::int64_t at) const {
  if (pixel == FOptions.TransparentIndex) return FShown.data() + 3 * at;
  return FOptions.Colors.data() + 3 * pixel;
}

std::int64_t TLossyLZWEncoder::FreeCost(int source, int pixel, std::int64_t at) const {
  const auto known = [&](int index) { return index == FOptions.TransparentIndex || index < FKnown; };
  if (!known(pixel)) return 0;  // refused by FreeStep
  const std::uint8_t* meant = FMeant.data() + 3 * at;
  const int given = known(source) ? ColorDistanceSquared(meant, ColorAt(source, at)) : 0;
  return std::max(0, ColorDistanceSquared(meant, ColorAt(pixel, at)) - given);
}

bool TLossyLZWEncoder::FreeStep(int source, int pixel, std::int64_t at, const TSpill& in, TSpill& out) const {
  // The pixel as it is always does; anything else needs a color, and a
  // pixel without one stays as it is.
  const auto colored = [&](int index) { return index == FOptions.TransparentIndex || index < FKnown; };
  if (!colored(source) || !colored(pixel)) {
    out = TSpill{};
    return pixel == source;
  }
  const bool rowStart = at % FFrameWidth == 0;
  const std::uint8_t* wanted = FMeant.data() + 3 * at;
  const std::uint8_t* given = ColorAt(pixel, at);
  const int dr = wanted[0] + (rowStart ? 0 : in.Red) - given[0];
  const int dg = wanted[1] + (rowStart ? 0 : in.Green) - given[1];
  const int db = wanted[2] + (rowStart ? 0 : in.Blue) - given[2];
  const bool far = dr * dr + dg * dg + db * db > FTolerance2;
  if (pixel != source && (far || ColorDistanceSquared(wanted, given) > FTolerance2)) return false;
  // The pixel as given may lie further off than the tolerance (its error
  // plus what it makes up for): it spills nothing then, so that what goes on
  // stays within half the tolerance and the next pixel as it is always fits.
  out = far ? TSpill{} : TSpill{dr / 2, dg / 2, db / 2};
  return true;
}

const std::vector<std::uint8_t>& TLossyLZWEncoder::FreeRoots(int source, std::int64_t at) {
  // The pixel as it is first, so that a string always starts.
  std::vector<std::pair<int, int>> near{{-1, source}};
  const std::uint8_t* wanted = FMeant.data() + 3 * at;
  const int t = FOptions.TransparentIndex;
  for (int pixel = 0; pixel < FKnown; ++pixel) {
    if (pixel == t || pixel == source) continue;
    const int distance = ColorDistanceSquared(wanted, FOptions.Colors.data() + 3 * pixel);
    if (distance <= FTolerance2) near.emplace_back(distance, pixel);
  }
  if (source != t) near.emplace_back(ColorDistanceSquared(wanted, FShown.data() + 3 * at), t);
  std::sort(near.begin(), near.end());
  FRoots.clear();
  for (const auto& entry : near) FRoots.push_back(static_cast<std::uint8_t>(entry.second));
  return FRoots;
}

TLossyLZWEncoder::TMatch TLossyLZWEncoder::Search(std::int64_t pos, const TSpill& spill, int pending,
                                                  std::int64_t pendingStart, int pendingLength) {
  const std::uint8_t* src = FSource.data() + pos;
  const std::uint8_t* weight = FWeight.data() + pos;
  const std::int64_t remaining = static_cast<std::int64_t>(FSource.size()) - pos;
  TMatch best;
  best.Error = std::numeric_limits<std::int64_t>::max();
  const double bits = FCodeWidth;
  const double lambda = FLambda;
  double bestScore = std::numeric_limits<double>::infinity();
  auto score = [&](std::int64_t length, std::int64_t error) {
    return (bits + lambda * static_cast<double>(error)) / static_cast<double>(length);
  };
  auto better = [&](std::int64_t length, std::int64_t error) {
    const double s = score(length, error);
    if (s != bestScore) return s < bestScore;
    return length > best.Length || (length == best.Length && error < best.Error);
  };
  auto take = [&](int code, std::int64_t length, std::int64_t error, const TSpill& after) {
    best = TMatch{code, static_cast<int>(length), error, after};
    bestScore = score(length, error);
  };
  // Could a string of this length and error, grown as far as the tree
  // below it reaches, beat the best?
  auto promising = [&](int node, std::int64_t length, std::int64_t error) {
    return better(std::min<std::int64_t>(length + FHeight[node], remaining), error);
  };

  // The entry the string just coded is about to get is a string too: the
  // string itself and its own first pixel, when that comes next.
  if (pending >= 0 && FNextCode < kLastCode && pendingLength < remaining) {
    const std::uint8_t* string = FCoded.data() + pendingStart;
    std::int64_t error = 0;
    TSpill carried = spill;
    bool fits = true;
    for (int i = 0; i <= pendingLength && fits; ++i) {
      const int pixel = string[i < pendingLength ? i : 0];
      fits = Step(src[i], pixel, pos + i, carried, carried);
      error += ErrorAt(src[i], pixel, pos + i) * weight[i];
    }
    if (fits) take(FNextCode, pendingLength + 1, error, carried);
  }

  // Depth first through the tree from every root allowed for the first
  // pixel, nearest roots first so that a long string is found early and
  // cuts the rest short.
  std::int16_t* const nodes = FStackNode.get();
  std::int16_t* const children = FStackChild.get();
  std::int64_t* const errors = FStackError.get();
  TSpill* const spills = FStackSpill.get();
  const bool free = !FFree.empty() && FFree[static_cast<std::size_t>(pos)];
  for (const std::uint8_t root : free ? FreeRoots(src[0], pos) : FCandidates[src[0]]) {
    TSpill rootSpill;
    if (!Step(src[0], root, pos, spill, rootSpill)) continue;
    const std::int64_t rootError = ErrorAt(src[0], root, pos) * weight[0];
    if (better(1, rootError)) take(root, 1, rootError, rootSpill);
    if (!promising(root, 1, rootError)) continue;
    int top = 0;
    nodes[0] = root;
    children[0] = FFirstChild[root];
    errors[0] = rootError;
    spills[0] = rootSpill;
    while (top >= 0) {
      const int child = children[top];
      const std::int64_t length = top + 1;  // of the string at nodes[top]
      if (child < 0 || length >= remaining || !promising(nodes[top], length, errors[top])) {
        --top;
        continue;
      }
      children[top] = FNextSibling[child];
      const int source = src[length];
      const int pixel = FSuffix[child];
      TSpill after;
      if (!Step(source, pixel, pos + length, spills[top], after)) continue;
      const std::int64_t error = errors[top] + ErrorAt(source, pixel, pos + length) * weight[length];
      if (better(length + 1, error)) take(child, length + 1, error, after);
      if (FFirstChild[child] >= 0 && promising(child, length + 1, error)) {
        ++top;
        nodes[top] = static_cast<std::int16_t>(child);
        children[top] = FFirstChild[child];
        errors[top] = error;
        spills[top] = after;
      }
    }
  }
  return best;
}

void TLossyLZWEncoder::EncodePixels() {
  // The pixels in the order they are coded: rows in pass order when
  // interlaced.
  const std::size_t count = static_cast<std::size_t>(FFrameWidth) * static_cast<std::size_t>(FFrameHeight);
  FSource.resize(count);
  FCoded.resize(count);
  const bool weighted = FOptions.Weights.size() == count;
  FWeight.assign(count, 1);
  // Free pixels need an index to turn transparent with, one a code can name.
  const int t = FOptions.TransparentIndex;
  const bool free = FOptions.Free.size() == count && FOptions.Meant.size() == 3 * count &&
                    FOptions.Shown.size() == 3 * count && t >= 0 && t < FClearCode && t < FColorCount;
  FFree.assign(free ? count : 0, 0);
  FMeant.assign(free ? 3 * count : 0, 0);
  FShown.assign(free ? 3 * count : 0, 0);
  std::vector<std::size_t> rowStart;  // where each coded row lies in the frame
  {
    std::size_t at = 0;
    FPixelPos = FSourcePixels;
    do {
      rowStart.push_back(static_cast<std::size_t>(FPixelPos - FSourcePixels));
      const std::size_t run = static_cast<std::size_t>(FRowLeft);
      for (std::size_t i = 0; i < run; ++i) {
        if (FPixelPos[i] >= FColorCount) RaiseColorNotInTable();
      }
      std::copy(FPixelPos, FPixelPos + run, FSource.begin() + static_cast<std::ptrdiff_t>(at));
      if (weighted) {
        const std::size_t from = static_cast<std::size_t>(FPixelPos - FSourcePixels);
        std::copy(FOptions.Weights.begin() + static_cast<std::ptrdiff_t>(from),
                  FOptions.Weights.begin() + static_cast<std::ptrdiff_t>(from + run),
                  FWeight.begin() + static_cast<std::ptrdiff_t>(at));
      }
      if (free) {
        const std::size_t from = static_cast<std::size_t>(FPixelPos - FSourcePixels);
        std::copy_n(FOptions.Free.begin() + static_cast<std::ptrdiff_t>(from), run,
                    FFree.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy_n(FOptions.Meant.begin() + static_cast<std::ptrdiff_t>(3 * from), 3 * run,
                    FMeant.begin() + static_cast<std::ptrdiff_t>(3 * at));
        std::copy_n(FOptions.Shown.begin() + static_cast<std::ptrdiff_t>(3 * from), 3 * run,
                    FShown.begin() + static_cast<std::ptrdiff_t>(3 * at));
      }
      at += run;
    } while (FInterlaced && NextRow());
  }

  BuildCandidates();
  FLambda = LossyErrorBits(FOptions.Tolerance);
  FSuffix = std::make_unique<std::uint8_t[]>(kCodes);
  FPrefixOf = std::make_unique<std::int16_t[]>(kCodes);
  FFirstChild = std::make_unique<std::int16_t[]>(kCodes);
  FNextSibling = std::make_unique<std::int16_t[]>(kCodes);
  FHeight = std::make_unique<std::int16_t[]>(kCodes);
  FStackNode = std::make_unique<std::int16_t[]>(kCodes + 1);
  FStackChild = std::make_unique<std::int16_t[]>(kCodes + 1);
  FStackError = std::make_unique<std::int64_t[]>(kCodes + 1);
  FStackSpill = std::make_unique<TSpill[]>(kCodes + 1);
  EmitClear();

  std::int64_t pos = 0;
  const std::int64_t end = static_cast<std::int64_t>(count);
  TSpill spill;      // the error the next pixel makes up for
  int pending = -1;  // the string coded last, whose code is not written yet
  std::int64_t pendingStart = 0;
  int pendingLength = 0;
  while (pos < end) {
    if (pending >= 0 && FNextCode >= kLastCode) {
      // Full: as the exact encoder, the code, a clear, and a fresh start.
      PutCode(pending);
      EmitClear();
      pending = -1;
    }
    const TMatch match = Search(pos, spill, pending, pendingStart, pendingLength);
    spill = match.Spill;
    if (match.Code == FNextCode) {
      // The entry that the pending string and its own first pixel make.
      for (int i = 0; i < pendingLength; ++i) FCoded[pos + i] = FCoded[pendingStart + i];
      FCoded[pos + pendingLength] = FCoded[pendingStart];
    } else {
      int node = match.Code;
      for (int i = match.Length - 1; i >= 0; --i) {
        FCoded[pos + i] = FSuffix[node];
        node = FPrefixOf[node];
      }
    }
    if (pending >= 0) {
      PutCode(pending);
      AddEntry(pending, FCoded[pos]);
    }
    pending = match.Code;
    pendingStart = pos;
    pendingLength = match.Length;
    pos += match.Length;
  }
  PutCode(pending);

  // Back into the frame's rows.
  std::size_t at = 0;
  const std::size_t width = static_cast<std::size_t>(FFrameWidth);
  for (const std::size_t start : rowStart) {
    const std::size_t run = rowStart.size() == 1 ? count : width;
    std::copy(FCoded.begin() + static_cast<std::ptrdiff_t>(at), FCoded.begin() + static_cast<std::ptrdiff_t>(at + run),
              FWritten + start);
    at += run;
  }
}

void EncodeLossyLZWData(TStream& target, int bitsPerPixel, int colorCount, std::uint8_t* pixels, bool interlaced,
                        int width, int height, const TLossyOptions& options) {
  TLossyLZWEncoder encoder(options, pixels);
  encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
}

}  // namespace animgraph
