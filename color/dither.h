#pragma once

// Ditherers: true-color pixels in, palette indices out, one row at a time,
// through a color lookup. The base matches each pixel to its nearest entry;
// the others spread each pixel's quantization error over neighbours not yet
// visited. Rows run serpentine (left to right, then right to left, ...) and
// every kernel is mirrored with the direction of travel. The ditherer owns the
// position in the row: the caller reads CurrentColumn, feeds the pixel found
// there (DitherPixel) or skips it (AdvanceColumn), and calls EndRow after the
// row:
//
//   for each row:
//     while (0 <= d.CurrentColumn() && d.CurrentColumn() < d.RowWidth()) {
//       x = d.CurrentColumn();
//       out[x] = d.DitherPixel(red[x], green[x], blue[x], r, g, b);
//     }
//     d.EndRow();

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/types.h"
#include "platform/base/object.h"

namespace animgraph {

class TColorLookup;

// Nearest color, no diffusion.
class TDitherEngine : public TObject {
 public:
  // lookup is not owned and must outlive the ditherer.
  TDitherEngine(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TDitherEngine"; }

  // Processes the pixel at CurrentColumn, then moves CurrentColumn by Step.
  // r, g, b receive the chosen entry's color as the lookup reports it.
  virtual std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                   std::uint8_t& g, std::uint8_t& b);
  // Finishes the row and reverses the direction: the next row starts at
  // column 0 when travelling right, at RowWidth - 1 when travelling left.
  virtual void EndRow();
  // Leaves the pixel at CurrentColumn out: it takes no error and spreads
  // none, and the error cells stay with their columns.
  void AdvanceColumn() { FCurrentColumn += FStep; }

  int Step() const { return FStep; }
  int CurrentColumn() const { return FCurrentColumn; }
  int RowWidth() const { return FRowWidth; }

 protected:
  std::uint8_t MatchNearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                            std::uint8_t& g, std::uint8_t& b);

  std::int32_t FStep = 1;
  std::int32_t FCurrentColumn = 0;
  TColorLookup* FMatcher;  // not owned
  std::int32_t FRowWidth;
};

// One weight of a kernel: row 0 is the current row, offset +1 one pixel
// ahead in the direction of travel.
struct TKernelWeight {
  int Row;
  int Offset;
  std::int32_t Weight;
};

// The accumulated errors of the rows a kernel reaches, per component: K rows
// of RowWidth + 2 * guard cells; column x lives in cell x + guard, and the
// guard cells soak up what spills past the edges (written, never read back).
class TErrorRows {
 public:
  TErrorRows(int rowWidth, int rows, int guard);
  std::int32_t* Row(int component, int row) { return FRows[component][row]; }
  std::int32_t& At(int component, int row, int column) { return FRows[component][row][column + FGuard]; }
  // Clears row 0 of each component and rotates it to the bottom.
  void Rotate();
  int RowCount() const { return FRowCount; }
  int Guard() const { return FGuard; }

 private:
  int FRowCount;
  int FGuard;
  int FCells;
  std::vector<std::int32_t> FStorage;
  std::vector<std::int32_t*> FRows[3];
};

// The shared step of the diffusing ditherers: takes the error carried to the
// current column (rounded by half the divisor, truncated toward zero), clamps,
// matches, and hands each component's error (measured from the clamped value)
// to the class's kernel. Each class runs it with its divisor as a constant,
// which spares three divisions by a variable per pixel.
class TDiffusingDitherer : public TDitherEngine {
 public:
  void EndRow() override;

  // The error rows, for inspection.
  TErrorRows& ErrorRows() { return FErrorRows; }

 protected:
  TDiffusingDitherer(int rowWidth, TColorLookup& lookup, int rows, int guard);
  // spread(component, column, error) is called for each non-zero error.
  template <std::int32_t Divisor, typename SpreadFunction>
  std::uint8_t Diffuse(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r, std::uint8_t& g,
                       std::uint8_t& b, SpreadFunction spread);
  // Adds weight * error along a kernel, mirrored by Step.
  template <std::size_t N>
  void SpreadKernel(const TKernelWeight (&kernel)[N], int component, int column, std::int32_t error);

  TErrorRows FErrorRows;
};

class TFloydSteinbergDitherer : public TDiffusingDitherer {
 public:
  TFloydSteinbergDitherer(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TFloydSteinbergDitherer"; }
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                           std::uint8_t& g, std::uint8_t& b) override;
};

// Kernels five pixels wide and three rows high; the divisor is FWeightSum.
class T5by3Ditherer : public TDiffusingDitherer {
 public:
  const char* ClassName() const override { return "T5by3Ditherer"; }
  std::int32_t WeightSum() const { return FWeightSum; }

  // Adds one component's weighted error into its three error rows around
  // column, by the kernel of the class.
  virtual void SpreadError(int component, int column, std::int32_t error) = 0;

 protected:
  T5by3Ditherer(int rowWidth, TColorLookup& lookup, std::int32_t weightSum);

  std::int32_t FWeightSum;
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TStuckiDitherer"; }
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                           std::uint8_t& g, std::uint8_t& b) override;
  void SpreadError(int component, int column, std::int32_t error) override;
};

class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TSierraDitherer"; }
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                           std::uint8_t& g, std::uint8_t& b) override;
  void SpreadError(int component, int column, std::int32_t error) override;
};

// Jarvis, Judice and Ninke.
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TJaJuNiDitherer"; }
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                           std::uint8_t& g, std::uint8_t& b) override;
  void SpreadError(int component, int column, std::int32_t error) override;
};

// Stevenson and Arce: four rows, seven pixels wide.
class TSteveArcheDitherer : public TDiffusingDitherer {
 public:
  TSteveArcheDitherer(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TSteveArcheDitherer"; }
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                           std::uint8_t& g, std::uint8_t& b) override;
};

class TBurkesDitherer : public TDiffusingDitherer {
 public:
  TBurkesDitherer(int rowWidth, TColorLookup& lookup);
  const char* ClassName() const override { return "TBurkesDitherer"; }
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                           std::uint8_t& g, std::uint8_t& b) override;
};

// The ditherer of a dither kind; none for a kind above dtBurkes.
std::unique_ptr<TDitherEngine> MakeDitherer(TDitherKind kind, int rowWidth, TColorLookup& lookup);

}  // namespace animgraph
