/*
 * Turns true-color pixels into palette indices by asking a color lookup for a match and, in the
 * diffusing classes, carrying the leftover color error to pixels still to come. A concrete
 * ditherer binds a kernel to the shared diffusion step, which reads the error stored for the
 * current column, matches the corrected color and adds the new error, weighted but undivided, to a
 * small ring of row buffers. Division happens only when a cell is read. EndRow must follow each
 * row, since it both turns the direction round and brings the next row's errors to the front.
 */
#include "color/dither.h"

#include <algorithm>
#include <iterator>

#include "color/color_lookup.h"

namespace animgraph {

// ---- nearest color ----

TDitherEngine::TDitherEngine(int rowWidth, TColorLookup& lookup)
    : FMatcher(&lookup), FRowWidth(std::max(rowWidth, 0)) {}

// Shared by the plain and diffusing paths, so the column moves exactly once per matched pixel. The
// diffusing step calls this rather than DitherPixel, which is virtual and would lead back into the
// override that is running.
std::uint8_t TDitherEngine::MatchNearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                         std::uint8_t& g, std::uint8_t& b) {
  const std::uint8_t index = FMatcher->MatchColor(red, green, blue, r, g, b);
  FCurrentColumn += FStep;
  return index;
}

std::uint8_t TDitherEngine::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                        std::uint8_t& g, std::uint8_t& b) {
  return MatchNearest(red, green, blue, r, g, b);
}

// With a width of 5, a rightward row leaves the column at 5; this sets the step to -1 and the
// column to 4. After the leftward row ends at -1, the next call gives +1 and 0.
void TDitherEngine::EndRow() {
  FStep = -FStep;
  FCurrentColumn = FStep > 0 ? 0 : FRowWidth - 1;
}

// ---- error rows ----

TErrorRows::TErrorRows(int rowWidth, int rows, int guard)
    : FRowCount(rows), FGuard(guard), FCells(std::max(rowWidth, 0) + 2 * guard) {
  // Sized once, before pointers into it are taken: a later reallocation would leave FRows
  // dangling. The cast comes first so that the whole product is computed in std::size_t.
  FStorage.assign(static_cast<std::size_t>(3) * rows * FCells, 0);
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < rows; ++k) {
      FRows[c].push_back(FStorage.data() + (static_cast<std::size_t>(c) * rows + k) * FCells);
    }
  }
}

// Only pointers move, not cells: rows A, B, C become B, C, A with A zeroed. Clearing matters
// because A comes back as the farthest row ahead and must not bring spent errors with it.
void TErrorRows::Rotate() {
  for (auto& rows : FRows) {
    std::fill(rows[0], rows[0] + FCells, 0);
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
  }
}

// ---- diffusion ----

TDiffusingDitherer::TDiffusingDitherer(int rowWidth, TColorLookup& lookup, int rows, int guard)
    : TDitherEngine(rowWidth, lookup), FErrorRows(rowWidth, rows, guard) {}

template <std::int32_t Divisor, typename SpreadFunction>
std::uint8_t TDiffusingDitherer::Diffuse(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                         std::uint8_t& g, std::uint8_t& b, SpreadFunction spread) {
  // Kept now because MatchNearest moves FCurrentColumn, while the error must spread around the
  // pixel just matched.
  const int x = FCurrentColumn;
  const std::uint8_t input[3] = {red, green, blue};
  std::int32_t value[3];
  for (int c = 0; c < 3; ++c) {
    // Integer division truncates toward zero: a carried sum of -20 in
    // sixteenths moves the pixel by 0, not by -1.
    const std::int32_t carried = (FErrorRows.At(c, 0, x) + Divisor / 2) / Divisor;
    // The clamp keeps the later cast to a byte from wrapping: 250 plus a carried 10 stays at 255
    // instead of turning into 4.
    value[c] = std::clamp<std::int32_t>(input[c] + carried, 0, 255);
  }
  const std::uint8_t index = MatchNearest(static_cast<std::uint8_t>(value[0]), static_cast<std::uint8_t>(value[1]),
                                          static_cast<std::uint8_t>(value[2]), r, g, b);
  // Measured from the clamped value: what the clamp cut off is not passed on.
  const std::uint8_t chosen[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    // For example, input 100 matched to 128 gives -28. Floyd-Steinberg adds 7 * -28 = -196 to the
    // next cell, which is read as (-196 + 8) / 16 = -11, so a following 100 is matched as 89.
    const std::int32_t error = value[c] - chosen[c];
    if (error != 0) spread(c, x, error);
  }
  return index;
}

// Without the rotation the next row would read the errors already used by this one, and those
// meant for it would stay one row too far down.
void TDiffusingDitherer::EndRow() {
  FErrorRows.Rotate();
  TDitherEngine::EndRow();
}

// Multiplying by FStep mirrors the kernel: at column 10 travelling left, offset -1 lands on column
// 11. No bounds are checked here, so the guard given to TErrorRows must be at least the kernel's
// largest offset, and its row count must exceed the largest row.
template <std::size_t N>
void TDiffusingDitherer::SpreadKernel(const TKernelWeight (&kernel)[N], int component, int column, std::int32_t error) {
  for (const TKernelWeight& w : kernel) {
    FErrorRows.At(component, w.Row, column + w.Offset * FStep) += w.Weight * error;
  }
}

namespace {

// The weights add up to the divisor passed to Diffuse, here 7 + 3 + 5 + 1 = 16, so the error is
// handed on in full apart from rounding, clamping and edges. Entries for row 0 need positive
// offsets, since the pixels behind are already matched.
constexpr TKernelWeight kFloydSteinberg[] = {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}};

constexpr TKernelWeight kStucki[] = {{0, 1, 8},  {0, 2, 4},                                    //
                                     {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},  //
                                     {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};

constexpr TKernelWeight kSierra[] = {{0, 1, 5},  {0, 2, 3},                                    //
                                     {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},  //
                                     {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};

constexpr TKernelWeight kJarvisJudiceNinke[] = {{0, 1, 7},  {0, 2, 5},                                    //
                                                {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},  //
                                                {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};

// The sum is 200. The pixel directly ahead gets nothing; the one two ahead takes 32 of the 200
// parts.
constexpr TKernelWeight kStevensonArce[] = {{0, 2, 32},                                        //
                                            {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},  //
                                            {2, -2, 12}, {2, 0, 26},  {2, 2, 12},              //
                                            {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};

constexpr TKernelWeight kBurkes[] = {{0, 1, 8},  {0, 2, 4},  //
                                     {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};

}  // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int rowWidth, TColorLookup& lookup)
    : TDiffusingDitherer(rowWidth, lookup, 2, 1) {}

std::uint8_t TFloydSteinbergDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                                  std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  return Diffuse<16>(red, green, blue, r, g, b,
                     [this](int c, int x, std::int32_t e) { SpreadKernel(kFloydSteinberg, c, x, e); });
}

// Three rows and a guard of 2 fit kernels reaching two columns either way. The weight sum is only
// stored for WeightSum(); Diffuse divides by its template argument, so a subclass must keep the
// two equal.
T5by3Ditherer::T5by3Ditherer(int rowWidth, TColorLookup& lookup, std::int32_t weightSum)
    : TDiffusingDitherer(rowWidth, lookup, 3, 2), FWeightSum(weightSum) {}

TStuckiDitherer::TStuckiDitherer(int rowWidth, TColorLookup& lookup) : T5by3Ditherer(rowWidth, lookup, 42) {}

std::uint8_t TStuckiDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                          std::uint8_t& g, std::uint8_t& b) {
  // The qualified call bypasses virtual dispatch, so overriding SpreadError in a further subclass
  // would not change what DitherPixel spreads.
  return Diffuse<42>(red, green, blue, r, g, b,
                     [this](int c, int x, std::int32_t e) { TStuckiDitherer::SpreadError(c, x, e); });
}

void TStuckiDitherer::SpreadError(int component, int column, std::int32_t error) {
  SpreadKernel(kStucki, component, column, error);
}

TSierraDitherer::TSierraDitherer(int rowWidth, TColorLookup& lookup) : T5by3Ditherer(rowWidth, lookup, 32) {}

std::uint8_t TSierraDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                          std::uint8_t& g, std::uint8_t& b) {
  return Diffuse<32>(red, green, blue, r, g, b,
                     [this](int c, int x, std::int32_t e) { TSierraDitherer::SpreadError(c, x, e); });
}

void TSierraDitherer::SpreadError(int component, int column, std::int32_t error) {
  SpreadKernel(kSierra, component, column, error);
}

TJaJuNiDitherer::TJaJuNiDitherer(int rowWidth, TColorLookup& lookup) : T5by3Ditherer(rowWidth, lookup, 48) {}

std::uint8_t TJaJuNiDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                          std::uint8_t& g, std::uint8_t& b) {
  return Diffuse<48>(red, green, blue, r, g, b,
                     [this](int c, int x, std::int32_t e) { TJaJuNiDitherer::SpreadError(c, x, e); });
}

void TJaJuNiDitherer::SpreadError(int component, int column, std::int32_t error) {
  SpreadKernel(kJarvisJudiceNinke, component, column, error);
}

// Four rows and a guard of 3, because the kernel reaches row 3 and three columns to either side.
TSteveArcheDitherer::TSteveArcheDitherer(int rowWidth, TColorLookup& lookup)
    : TDiffusingDitherer(rowWidth, lookup, 4, 3) {}

std::uint8_t TSteveArcheDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                              std::uint8_t& g, std::uint8_t& b) {
  return Diffuse<200>(red, green, blue, r, g, b,
                      [this](int c, int x, std::int32_t e) { SpreadKernel(kStevensonArce, c, x, e); });
}

// Only two rows are needed, but the guard is 2 because offsets run from -2 to 2.
TBurkesDitherer::TBurkesDitherer(int rowWidth, TColorLookup& lookup) : TDiffusingDitherer(rowWidth, lookup, 2, 2) {}

std::uint8_t TBurkesDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                          std::uint8_t& g, std::uint8_t& b) {
  return Diffuse<32>(red, green, blue, r, g, b,
                     [this](int c, int x, std::int32_t e) { SpreadKernel(kBurkes, c, x, e); });
}

// A new ditherer starts at column 0 travelling right with all errors at zero, so making one per
// image keeps errors from leaking between images. The caller owns the result, but the lookup must
// outlive it.
std::unique_ptr<TDitherEngine> MakeDitherer(TDitherKind kind, int rowWidth, TColorLookup& lookup) {
  switch (kind) {
    case dtNearest:
      return std::make_unique<TDitherEngine>(rowWidth, lookup);
    case dtFloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(rowWidth, lookup);
    case dtStucki:
      return std::make_unique<TStuckiDitherer>(rowWidth, lookup);
    case dtSierra:
      return std::make_unique<TSierraDitherer>(rowWidth, lookup);
    case dtJarvisJudiceNinke:
      return std::make_unique<TJaJuNiDitherer>(rowWidth, lookup);
    case dtStevensonArce:
      return std::make_unique<TSteveArcheDitherer>(rowWidth, lookup);
    case dtBurkes:
      return std::make_unique<TBurkesDitherer>(rowWidth, lookup);
  }
  // Reached for a value that matches no case, so a caller passing an unchecked kind must test for
  // null.
  return nullptr;
}

}  // namespace animgraph
