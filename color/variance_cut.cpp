#include "color/variance_cut.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace animgraph {

namespace {

constexpr int kFineLevels = 64;  // per component, for the means the entries move to
constexpr int kSide = 33;        // 32 levels and a zero plane in front, for the cuts
constexpr int kRefineRounds = 8;

// The colors of a fine cell: how many pixels and their sums. 32-bit sums
// hold any picture of up to 2^32 / 255 pixels and halve the table a
// picture's histogram touches.
template <typename Sum>
struct TFineCell {
  Sum Count = 0;
  Sum Red = 0, Green = 0, Blue = 0;
};
constexpr long long kMostPixelsFor32Bits = 0xFFFFFFFFLL / 255;

// An occupied fine cell at its mean: a point the entries serve.
struct TPoint {
  double Red, Green, Blue, Weight;
};

// Cumulative moments over the 33^3 grid: pixel counts, component sums and
// sums of squares, each summed over the box from the origin.
struct TMoments {
  std::vector<double> Weight, Red, Green, Blue, Squares;
  TMoments() : Weight(Size()), Red(Size()), Green(Size()), Blue(Size()), Squares(Size()) {}
  static std::size_t Size() { return std::size_t{kSide} * kSide * kSide; }
  static std::size_t At(int r, int g, int b) { return (static_cast<std::size_t>(r) * kSide + g) * kSide + b; }
};

// A box of the grid: r0 < r <= r1 and so on.
struct TBox {
  int R0 = 0, R1 = 0, G0 = 0, G1 = 0, B0 = 0, B1 = 0;
  double Variance = 0;
};

double Volume(const TBox& c, const std::vector<double>& m) {
  return m[TMoments::At(c.R1, c.G1, c.B1)] - m[TMoments::At(c.R1, c.G1, c.B0)] - m[TMoments::At(c.R1, c.G0, c.B1)] +
         m[TMoments::At(c.R1, c.G0, c.B0)] - m[TMoments::At(c.R0, c.G1, c.B1)] + m[TMoments::At(c.R0, c.G1, c.B0)] +
         m[TMoments::At(c.R0, c.G0, c.B1)] - m[TMoments::At(c.R0, c.G0, c.B0)];
}

// The part of the box's volume below plane position along axis (0 red,
// 1 green, 2 blue), with the box's low plane taken away.
double Below(const TBox& c, int axis, int position, const std::vector<double>& m) {
  switch (axis) {
    case 0:
      return m[TMoments::At(position, c.G1, c.B1)] - m[TMoments::At(position, c.G1, c.B0)] -
             m[TMoments::At(position, c.G0, c.B1)] + m[TMoments::At(position, c.G0, c.B0)] -
             (m[TMoments::At(c.R0, c.G1, c.B1)] - m[TMoments::At(c.R0, c.G1, c.B0)] -
              m[TMoments::At(c.R0, c.G0, c.B1)] + m[TMoments::At(c.R0, c.G0, c.B0)]);
    case 1:
      return m[TMoments::At(c.R1, position, c.B1)] - m[TMoments::At(c.R1, position, c.B0)] -
             m[TMoments::At(c.R0, position, c.B1)] + m[TMoments::At(c.R0, position, c.B0)] -
             (m[TMoments::At(c.R1, c.G0, c.B1)] - m[TMoments::At(c.R1, c.G0, c.B0)] -
              m[TMoments::At(c.R0, c.G0, c.B1)] + m[TMoments::At(c.R0, c.G0, c.B0)]);
    default:
      return m[TMoments::At(c.R1, c.G1, position)] - m[TMoments::At(c.R1, c.G0, position)] -
             m[TMoments::At(c.R0, c.G1, position)] + m[TMoments::At(c.R0, c.G0, position)] -
             (m[TMoments::At(c.R1, c.G1, c.B0)] - m[TMoments::At(c.R1, c.G0, c.B0)] -
              m[TMoments::At(c.R0, c.G1, c.B0)] + m[TMoments::At(c.R0, c.G0, c.B0)]);
  }
}

// Sum of squared distances to the box's mean, for all its pixels.
double VarianceOf(const TBox& c, const TMoments& m) {
  const double w = Volume(c, m.Weight);
  if (w <= 0) return 0;
  const double r = Volume(c, m.Red), g = Volume(c, m.Green), b = Volume(c, m.Blue);
  return Volume(c, m.Squares) - (r * r + g * g + b * b) / w;
}

// Cuts box into box and other along the axis and plane that leave the least
// variance; false when no plane cuts it in two non-empty parts.
bool Cut(TBox& box, TBox& other, const TMoments& m) {
  const double wholeW = Volume(box, m.Weight), wholeR = Volume(box, m.Red), wholeG = Volume(box, m.Green),
               wholeB = Volume(box, m.Blue);
  double best = 0;
  int bestAxis = -1, bestCut = -1;
  const int low[3] = {box.R0, box.G0, box.B0}, high[3] = {box.R1, box.G1, box.B1};
  for (int axis = 0; axis < 3; ++axis) {
    for (int position = low[axis] + 1; position < high[axis]; ++position) {
      const double w = Below(box, axis, position, m.Weight);
      if (w <= 0 || w >= wholeW) continue;
      const double r = Below(box, axis, position, m.Red), g = Below(box, axis, position, m.Green),
                   b = Below(box, axis, position, m.Blue);
      // The variance left is the whole's squares less these: larger is better.
      const double score = (r * r + g * g + b * b) / w +
                           ((wholeR - r) * (wholeR - r) + (wholeG - g) * (wholeG - g) + (wholeB - b) * (wholeB - b)) /
                               (wholeW - w);
      if (score > best) {
        best = score;
        bestAxis = axis;
        bestCut = position;
      }
    }
  }
  if (bestAxis < 0) return false;
  other = box;
  switch (bestAxis) {
    case 0: box.R1 = other.R0 = bestCut; break;
    case 1: box.G1 = other.G0 = bestCut; break;
    default: box.B1 = other.B0 = bestCut; break;
  }
  return true;
}

// The histogram of the picture on the fine grid, as points; adds each point
// to the moments at its cut-grid cell.
template <typename Sum>
std::vector<TPoint> FinePoints(TDIB& reader, int width, int height, TMoments& m) {
  std::vector<TFineCell<Sum>> fine(std::size_t{kFineLevels} * kFineLevels * kFineLevels);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = reader.RowPointer(y);
    for (int x = 0; x < width; ++x, row += 3) {  // blue, green, red
      TFineCell<Sum>& cell = fine[(static_cast<std::size_t>(row[2] >> 2) << 12) | (static_cast<std::size_t>(row[1] >> 2) << 6) |
                             static_cast<std::size_t>(row[0] >> 2)];
      ++cell.Count;
      cell.Red += row[2];
      cell.Green += row[1];
      cell.Blue += row[0];
    }
  }

  std::vector<TPoint> points;
  for (std::size_t i = 0; i < fine.size(); ++i) {
    const TFineCell<Sum>& cell = fine[i];
    if (cell.Count == 0) continue;
    const double n = static_cast<double>(cell.Count);
    const TPoint p{static_cast<double>(cell.Red) / n, static_cast<double>(cell.Green) / n,
                   static_cast<double>(cell.Blue) / n, n};
    points.push_back(p);
    const std::size_t at = TMoments::At(static_cast<int>(i >> 13) + 1, static_cast<int>((i >> 7) & 31) + 1,
                                        static_cast<int>((i >> 1) & 31) + 1);
    m.Weight[at] += n;
    m.Red[at] += n * p.Red;
    m.Green[at] += n * p.Green;
    m.Blue[at] += n * p.Blue;
    m.Squares[at] += n * (p.Red * p.Red + p.Green * p.Green + p.Blue * p.Blue);
  }
  return points;
}

}  // namespace

TPaletteHandle VarianceCutPalette(TDIB& reader, int colors) {
  colors = std::clamp(colors, 1, kMaxPaletteEntries);
  const int width = reader.TargetBitmap().GetWidth();
  const int height = reader.TargetBitmap().GetHeight();

  TMoments m;
  const std::vector<TPoint> points = static_cast<long long>(width) * height <= kMostPixelsFor32Bits
                                         ? FinePoints<std::uint32_t>(reader, width, height, m)
                                         : FinePoints<std::uint64_t>(reader, width, height, m);
  if (points.empty()) return std::make_unique<TPalette>(std::vector<TPaletteEntry>(1));

  // Sums from the origin, one axis at a time.
  for (std::vector<double>* v : {&m.Weight, &m.Red, &m.Green, &m.Blue, &m.Squares}) {
    std::vector<double>& a = *v;
    for (int r = 1; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g)
        for (int b = 1; b < kSide; ++b) a[TMoments::At(r, g, b)] += a[TMoments::At(r, g, b - 1)];
    for (int r = 1; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g)
        for (int b = 1; b < kSide; ++b) a[TMoments::At(r, g, b)] += a[TMoments::At(r, g - 1, b)];
    for (int r = 1; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g)
        for (int b = 1; b < kSide; ++b) a[TMoments::At(r, g, b)] += a[TMoments::At(r - 1, g, b)];
  }

  // Cut the box of most variance until there are enough boxes or none can
  // be cut.
  std::vector<TBox> boxes(1);
  boxes[0] = {0, kSide - 1, 0, kSide - 1, 0, kSide - 1, 0};
  boxes[0].Variance = VarianceOf(boxes[0], m);
  while (static_cast<int>(boxes.size()) < colors) {
    std::size_t next = 0;
    for (std::size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].Variance > boxes[next].Variance) next = i;
    if (boxes[next].Variance <= 0) break;
    TBox other;
    if (!Cut(boxes[next], other, m)) {
      boxes[next].Variance = 0;
      continue;
    }
    boxes[next].Variance = VarianceOf(boxes[next], m);
    other.Variance = VarianceOf(other, m);
    boxes.push_back(other);
  }

  std::vector<std::array<double, 3>> centers;
  for (const TBox& box : boxes) {
    const double w = Volume(box, m.Weight);
    if (w > 0) centers.push_back({Volume(box, m.Red) / w, Volume(box, m.Green) / w, Volume(box, m.Blue) / w});
  }

  // Each entry to the mean of the points nearest to it (squared distance,
  // as the error is counted), a few rounds. The search of a point's nearest
  // entry starts from the one it had in the round before and walks the
  // entries in order of green both ways, stopping where the green difference
  // alone is past the best: the same answers as a full search (the lowest
  // entry on ties), at a fraction of its cost on a picture of many colors.
  std::vector<std::array<double, 4>> sums(centers.size());
  std::vector<std::size_t> order(centers.size()), rank(centers.size());
  std::vector<double> sortedRed(centers.size()), sortedGreen(centers.size()), sortedBlue(centers.size());
  std::vector<std::size_t> previous(points.size(), 0);
  for (int round = 0; round < kRefineRounds; ++round) {
    std::fill(sums.begin(), sums.end(), std::array<double, 4>{0, 0, 0, 0});
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&centers](std::size_t a, std::size_t b) { return centers[a][1] < centers[b][1]; });
    for (std::size_t at = 0; at < order.size(); ++at) {
      rank[order[at]] = at;
      sortedRed[at] = centers[order[at]][0];
      sortedGreen[at] = centers[order[at]][1];
      sortedBlue[at] = centers[order[at]][2];
    }
    const std::size_t size = order.size();
    for (std::size_t n = 0; n < points.size(); ++n) {
      const TPoint& p = points[n];
      auto distance = [&](std::size_t at) {
        const double dr = p.Red - sortedRed[at], dg = p.Green - sortedGreen[at], db = p.Blue - sortedBlue[at];
        return dr * dr + dg * dg + db * db;
      };
      const std::size_t start = rank[previous[n]];
      std::size_t best = order[start];
      double bestDistance = distance(start);
      auto consider = [&](std::size_t at) {
        const double d = distance(at);
        if (d < bestDistance || (d == bestDistance && order[at] < best)) {
          bestDistance = d;
          best = order[at];
        }
      };
      for (std::size_t at = start + 1; at < size; ++at) {
        const double dg = sortedGreen[at] - p.Green;
        if (dg * dg > bestDistance) break;
        consider(at);
      }
      for (std::size_t at = start; at-- > 0;) {
        const double dg = p.Green - sortedGreen[at];
        if (dg * dg > bestDistance) break;
        consider(at);
      }
      previous[n] = best;
      std::array<double, 4>& s = sums[best];
      s[0] += p.Weight * p.Red;
      s[1] += p.Weight * p.Green;
      s[2] += p.Weight * p.Blue;
      s[3] += p.Weight;
    }
    for (std::size_t k = 0; k < centers.size(); ++k)
      if (sums[k][3] > 0) centers[k] = {sums[k][0] / sums[k][3], sums[k][1] / sums[k][3], sums[k][2] / sums[k][3]};
  }

  std::vector<TPaletteEntry> entries;
  for (const std::array<double, 3>& c : centers) {
    auto component = [](double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    entries.push_back({component(c[0]), component(c[1]), component(c[2]), 0});
  }
  return std::make_unique<TPalette>(std::move(entries));
}

}  // namespace animgraph
