// Draws the Kinekey Demo's four button pictures and writes them as GIF files:
//
//   make_glyphs OUTDIR
//
// writes OUTDIR/kinekey1_glyph.gif, kinekey1_hover.gif, kinekey2_glyph.gif
// and kinekey2_hover.gif. Each picture is drawn in true color with 4 x 4
// supersampling, its palette is built by our octree quantizer and it is
// saved by our own encoder. Edges are blended against the button face grey
// the glyphs stand on, so they look smooth without partial transparency.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "color/octree.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 255 but are not held to that range while shading; Byte clamps them at the
// end.
struct Rgb {
  double R = 0, G = 0, B = 0;
};
Rgb operator*(const Rgb& c, double k) { return {c.R * k, c.G * k, c.B * k}; }
Rgb operator+(const Rgb& a, const Rgb& b) { return {a.R + b.R, a.G + b.G, a.B + b.B}; }
Rgb Mix(const Rgb& a, const Rgb& b, double t) { return a * (1 - t) + b * t; }
double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Edges blend into this grey, the transparent palette slot holds it, and the color wheel paints it
// as its background.
const Rgb kButtonFace{192, 192, 192};

using Inside = std::function<bool(double x, double y)>;
using Shade = std::function<Rgb(double x, double y)>;

// A true-color picture with coverage, the size of the logical screen.
class Picture {
 public:
  // Alpha takes its size from Color, so Color must stay declared before it.
  Picture(int width, int height) : W(width), H(height), Color(std::size_t(width) * height), Alpha(Color.size(), 0) {}

  // Paints shade over what is there wherever inside holds, each pixel
  // sampled 4 x 4 times.
  void Paint(const Inside& inside, const Shade& shade, double opacity = 1.0) {
    constexpr int kSamples = 4;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        Rgb sum;
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            // Samples sit at the centers of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875 of the
            // pixel, so none falls on a pixel border.
            const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
            if (!inside(px, py)) continue;
            sum = sum + shade(px, py);
            ++hits;
          }
        }
        if (hits == 0) continue;
        // The share of samples hit becomes the coverage: 8 hits of 16 at opacity 0.9 give 0.45.
        const double a = opacity * hits / (kSamples * kSamples);
        // Averaging over the hits alone keeps an edge pixel's color undiluted; its partial
        // coverage is carried by a.
        const Rgb c = sum * (1.0 / hits);
        const std::size_t i = std::size_t(y) * W + x;
        Color[i] = Color[i] * (1 - a) + c * a;  // premultiplied
        Alpha[i] = Alpha[i] * (1 - a) + a;
      }
    }
  }
  void Paint(const Inside& inside, const Rgb& color, double opacity = 1.0) {
    Paint(inside, [color](double, double) { return color; }, opacity);
  }

  // A GIF pixel is either drawn or transparent, so half coverage is the cut. BuildPalette,
  // CheckFits and Write share this test and therefore agree on which pixels count.
  bool Opaque(int x, int y) const { return Alpha[std::size_t(y) * W + x] >= 0.5; }
  // The pixel as it shows on the button face.
  Rgb OnFace(int x, int y) const {
    const std::size_t i = std::size_t(y) * W + x;
    // Color is already weighted by Alpha, so only the uncovered part of the face is added: white
    // at 0.25 gives 63.75 + 144 = 207.75.
    return Color[i] + kButtonFace * (1 - Alpha[i]);
  }

  int W, H;
  std::vector<Rgb> Color;
  std::vector<double> Alpha;
};

// The rectangle is in screen coordinates and Art spans the whole screen; only the part inside the
// rectangle is stored in the file. Delay is in hundredths of a second.
struct FrameSpec {
  int Left, Top, Width, Height;
  std::uint16_t Delay;
  TDisposalKind Disposal;
  Picture Art;
};

// Colors is the full table size and includes the transparent slot when there is one. The glyph
// functions fill these fields by position, so their order matters.
struct GlyphSpec {
  std::string FileName;
  int ScreenWidth, ScreenHeight;
  int Colors;
  int TransparentIndex;  // -1: none
  std::uint16_t LoopCount;
  std::uint8_t AspectByte;
  bool Interlaced;
  std::vector<FrameSpec> Frames;
};

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(std::min(255.0, std::max(0.0, v)))); }

// The palette: the octree's colors in every slot but the transparent one,
// which holds the face grey; black pads the table to its full size.
std::vector<TColor> BuildPalette(const GlyphSpec& glyph) {
  const bool transparent = glyph.TransparentIndex >= 0;
  // The transparent slot is taken off the quantizer's share: 16 colors with one transparent leave
  // it 15.
  TColorQuantizer quantizer(glyph.Colors - (transparent ? 1 : 0), 8);
  // One global table serves all frames, so the pixels of every frame are counted before any color
  // is extracted.
  for (const FrameSpec& f : glyph.Frames) {
    for (int y = f.Top; y < f.Top + f.Height; ++y) {
      for (int x = f.Left; x < f.Left + f.Width; ++x) {
        if (transparent && !f.Art.Opaque(x, y)) continue;
        const Rgb c = f.Art.OnFace(x, y);
        quantizer.AddColor(Byte(c.R), Byte(c.G), Byte(c.B));
      }
    }
  }
  const std::vector<TRGBQuad> quads = quantizer.ExtractColors();
  std::vector<TColor> palette;
  std::size_t next = 0;
  for (int i = 0; i < glyph.Colors; ++i) {
    // next stands still on the transparent slot, so the octree's colors close up around it: with
    // index 14, slot 13 takes quads[13] and slot 15 takes quads[14].
    if (i == glyph.TransparentIndex) {
      palette.push_back(RGB(Byte(kButtonFace.R), Byte(kButtonFace.G), Byte(kButtonFace.B)));
    } else if (next < quads.size()) {
      const TRGBQuad& q = quads[next++];
      palette.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    } else {
      palette.push_back(RGB(0, 0, 0));
    }
  }
  return palette;
}

// Maps a color to a palette index and remembers the answer, since shaded frames repeat many
// colors. It refers to the caller's palette, which must outlive it and stay unchanged, or cached
// answers go stale. An excluded index of -1 matches no entry.
class NearestEntry {
 public:
  NearestEntry(const std::vector<TColor>& palette, int excluded) : FPalette(palette), FExcluded(excluded) {}
  std::uint8_t operator()(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint32_t key = r | g << 8 | std::uint32_t(b) << 16;
    auto found = FCache.find(key);
    if (found != FCache.end()) return found->second;
    int best = 0;
    // -1 marks that no candidate has been seen yet. On equal distances the lower index stays.
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(FPalette.size()); ++i) {
      if (i == FExcluded) continue;
      const TColor c = FPalette[std::size_t(i)];
      const long dr = long(c & 0xFF) - r, dg = long((c >> 8) & 0xFF) - g, db = long((c >> 16) & 0xFF) - b;
      // Green errors weigh most and blue least: a difference of 10 costs 400 in green, 300 in red
      // and 200 in blue.
      const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return FCache[key] = static_cast<std::uint8_t>(best);
  }

 private:
  const std::vector<TColor>& FPalette;
  int FExcluded;
  std::unordered_map<std::uint32_t, std::uint8_t> FCache;
};

// Throws when the rectangle leaves the screen or when a visible pixel lies outside the rectangle,
// where it would be cut off. Without a transparent index nothing tells drawing from background, so
// only the rectangle is tested.
void CheckFits(const GlyphSpec& glyph, const FrameSpec& f) {
  if (f.Left < 0 || f.Top < 0 || f.Left + f.Width > glyph.ScreenWidth || f.Top + f.Height > glyph.ScreenHeight)
    throw std::runtime_error(glyph.FileName + ": a frame leaves the screen");
  if (glyph.TransparentIndex < 0) return;
  for (int y = 0; y < f.Art.H; ++y)
    for (int x = 0; x < f.Art.W; ++x)
      if (f.Art.Opaque(x, y) && (x < f.Left || x >= f.Left + f.Width || y < f.Top || y >= f.Top + f.Height))
        throw std::runtime_error(glyph.FileName + ": a frame's drawing leaves its rectangle");
}

// Builds the shared palette, then turns each frame's art into indices and attaches its extensions,
// and saves once all frames are in. A frame that fails CheckFits throws before the save, so that
// glyph's file is not written.
void Write(const GlyphSpec& glyph, const std::string& directory) {
  TAnimgraph image;
  TScreenDescriptorRec& screen = image.Header().Screen();
  screen.LogicalWidth = static_cast<std::uint16_t>(glyph.ScreenWidth);
  screen.LogicalHeight = static_cast<std::uint16_t>(glyph.ScreenHeight);
  screen.AspectByte = glyph.AspectByte;
  const std::vector<TColor> palette = BuildPalette(glyph);
  for (TColor c : palette) image.GlobalColors().AppendColor(c);
  // Without a transparent index, -1 becomes entry 0 here.
  screen.BackgroundIndex = static_cast<std::uint8_t>(std::max(glyph.TransparentIndex, 0));

  NearestEntry nearest(palette, glyph.TransparentIndex);
  for (std::size_t n = 0; n < glyph.Frames.size(); ++n) {
    const FrameSpec& f = glyph.Frames[n];
    CheckFits(glyph, f);
    auto owned = std::make_unique<TGIFSubImage>(&image);
    // The owner is moved into the frame list on the next line, so a plain pointer is kept for
    // filling the frame afterwards.
    TGIFSubImage* frame = owned.get();
    image.Frames().Append(std::move(owned));
    frame->SetFrameBounds(static_cast<std::uint16_t>(f.Left), static_cast<std::uint16_t>(f.Top),
                          static_cast<std::uint16_t>(f.Width), static_cast<std::uint16_t>(f.Height));
    // Only the flag is set; the rows below are still filled from top to bottom.
    if (glyph.Interlaced) frame->Descriptor().DescriptorFlags |= kInterlacedFlag;
    for (int y = 0; y < f.Height; ++y) {
      std::uint8_t* row = frame->RowPointer(y);
      for (int x = 0; x < f.Width; ++x) {
        // Rows are relative to the frame, while the art is addressed by screen position.
        const int sx = f.Left + x, sy = f.Top + y;
        if (glyph.TransparentIndex >= 0 && !f.Art.Opaque(sx, sy)) {
          row[x] = static_cast<std::uint8_t>(glyph.TransparentIndex);
        } else {
          const Rgb c = f.Art.OnFace(sx, sy);
          row[x] = nearest(Byte(c.R), Byte(c.G), Byte(c.B));
        }
      }
    }
    // The loop count concerns the whole animation, so only the first frame carries it, ahead of
    // its graphic control extension.
    if (n == 0) {
      auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
      loop->FLoopCount = glyph.LoopCount;
      frame->Extensions().Append(std::move(loop));
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension* gce = control.get();
    frame->Extensions().Append(std::move(control));
    gce->SetFrameDelay(f.Delay);
    gce->SetFrameDisposal(f.Disposal);
    if (glyph.TransparentIndex >= 0) {
      gce->SetTransparentIndex(static_cast<std::uint8_t>(glyph.TransparentIndex));
      gce->SetHasTransparentIndex(true);
    }
  }
  const std::string path = directory + "/" + glyph.FileName;
  image.SaveToFile(path);
  std::printf("%s\n", path.c_str());
}

// ---- shapes ----

Inside Ellipse(double cx, double cy, double rx, double ry) {
  // Scales the offset by the radii and tests against the unit circle. Both radii must be nonzero.
  return [=](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

// Even-odd test: each edge crossed by a ray to the right of the point flips the answer. j trails i
// and starts at the last point, which closes the outline. The two > tests skip horizontal edges,
// so the division never meets a zero height, and count a shared corner consistently.
Inside Polygon(std::vector<std::pair<double, double>> points) {
  return [points = std::move(points)](double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto& a = points[i];
      const auto& b = points[j];
      if ((a.second > y) != (b.second > y) && x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
        in = !in;
    }
    return in;
  };
}

Inside Both(Inside a, Inside b) {
  return [=](double x, double y) { return a(x, y) && b(x, y); };
}

// Finds the closest point on the line, with t held to 0..1, and compares its distance with
// halfWidth, so the ends come out round. The two end points must differ, or t divides by zero.
Inside Segment(double x0, double y0, double x1, double y1, double halfWidth) {
  return [=](double x, double y) {
    const double vx = x1 - x0, vy = y1 - y0;
    const double t = Clamp01(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy));
    const double dx = x - (x0 + t * vx), dy = y - (y0 + t * vy);
    return dx * dx + dy * dy <= halfWidth * halfWidth;
  };
}

// A shiny sphere lit from the upper left, squashed to the ellipse.
Shade Sphere(double cx, double cy, double rx, double ry, Rgb base) {
  return [=](double x, double y) {
    const double nx = (x - cx) / rx, ny = (y - cy) / ry;
    // The height of the unit sphere above the picture plane, held at 0 outside the rim so the root
    // stays real.
    const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    const double lx = -0.5, ly = -0.6, lz = 0.62;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    // The power keeps the highlight small: diffuse 0.9 gives about 0.28, while 0.5 gives almost
    // nothing.
    const double highlight = std::pow(Clamp01(diffuse), 12.0);
    const Rgb c = base * (0.35 + 0.8 * diffuse);
    return Mix(c, Rgb{255, 255, 255}, Clamp01(highlight * 1.1));
  };
}

// ---- Kinekey1's glyph: a red ball bouncing, stretched in flight, with
// speed lines as it falls, squashed where it lands ----
GlyphSpec BouncingBall() {
  GlyphSpec glyph{"kinekey1_glyph.gif", 25, 32, 16, 14, 99, 0, false, {}};
  struct Pose {
    int W, H, Bottom, Trail;
  };
  std::vector<Pose> poses;
  constexpr int kFlight = 26;
  for (int k = 0; k < kFlight; ++k) {
    // The half step makes the flight symmetric: k = 0 gives about -0.96 and k = 25 about 0.96.
    const double u = (k + 0.5 - kFlight / 2.0) / (kFlight / 2.0);  // -1 .. 1
    const double height = 17.0 * (1 - u * u);
    const double speed = std::fabs(u);
    // The ball grows from 15 rows at the peak to 20 at its fastest. At the peak the bottom is 32 -
    // 17 = 15, so top is exactly 0; a higher flight or a taller ball there would leave the screen.
    const int h = 15 + static_cast<int>(std::lround(5 * speed * speed));
    // Only a positive u, the way down, leaves a trail; it reaches 10 at k = 25.
    const int trail = u > 0.35 ? static_cast<int>(std::lround(10 * (u - 0.35) / 0.6)) : 0;
    poses.push_back({15, h, 32 - static_cast<int>(std::lround(height)), trail});
  }
  // Landing: down, flat, and up again.
  poses.push_back({19, 12, 32, 0});
  poses.push_back({25, 7, 32, 0});
  poses.push_back({20, 11, 32, 0});

  const Rgb red{226, 36, 40};
  for (const Pose& p : poses) {
    Picture art(25, 32);
    // An even width cannot be centered on 25 columns: 20 gives left 2, so that pose sits half a
    // pixel to the left.
    const int left = (25 - p.W) / 2, top = p.Bottom - p.H;
    const double cx = left + p.W / 2.0, cy = top + p.H / 2.0, rx = p.W / 2.0, ry = p.H / 2.0;
    if (p.Trail > 0) {
      // Three speed lines above the ball, the middle one longest.
      const double offsets[3] = {-4.0, 0.0, 4.0};
      for (int i = 0; i < 3; ++i) {
        const double length = p.Trail * (i == 1 ? 1.0 : 0.7);
        const double x = cx + offsets[i];
        // The line runs 2 pixels into the ball, which is painted later and hides the joint.
        // Starting 0.8 below the trail's end leaves room for the round tip of 0.6 inside the
        // frame.
        art.Paint(Segment(x, top - length + 0.8, x, top + 2.0, 0.6), Rgb{150, 70, 70}, 0.9);
      }
    }
    art.Paint(Ellipse(cx, cy, rx, ry), Rgb{90, 10, 16});
    art.Paint(Ellipse(cx, cy, rx - 0.9, ry - 0.9), Sphere(cx, cy, rx - 0.9, ry - 0.9, red));
    // The rectangle includes the trail, and is cleared after showing so that no earlier ball
    // remains.
    const int frameTop = top - p.Trail;
    glyph.Frames.push_back({left, frameTop, p.W, p.Bottom - frameTop, 3, dsRestoreBackground, std::move(art)});
  }
  return glyph;
}

// ---- Kinekey1's hover picture: a faceted golden star with a face that
// spins, pulses and hops, with sparkles around it ----
std::vector<std::pair<double, double>> StarPoints(double cx, double cy, double outer, double inner, double turn) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = turn + i * kPi / 5 - kPi / 2;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

// A four-pointed shape that reaches size along the axes but only size / 4 in each direction on the
// diagonal.
Inside Sparkle(double cx, double cy, double size) {
  return [=](double x, double y) {
    const double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    return std::sqrt(dx) + std::sqrt(dy) <= std::sqrt(size);
  };
}

GlyphSpec SpinningStar() {
  GlyphSpec glyph{"kinekey1_hover.gif", 80, 57, 64, 63, 32000, 0, false, {}};
  for (int i = 0; i < 10; ++i) {
    const double phase = 2 * kPi * i / 10;
    const double pulse = 0.5 - 0.5 * std::cos(phase);  // 0 at frame 0, 1 at frame 5
    // The frame swells from 49 x 52 to 56 x 57, which is the full screen height at frame 5.
    const int w = 49 + static_cast<int>(std::lround(7 * pulse));
    const int h = 52 + static_cast<int>(std::lround(5 * pulse));
    const int left = static_cast<int>(std::lround((80 - w) / 2.0 + 10 * std::sin(phase)));
    const int top = (57 - h) / 2;
    Picture art(80, 57);
    const double cx = left + w / 2.0, cy = top + h / 2.0 + 1.5;
    const double outer = std::min(w, h) / 2.0 - 2.0 + 1.5 * pulse, inner = outer * 0.48;
    // Each frame turns 14.4 degrees, so ten make 144, two arm spacings of 72, and the loop closes
    // without a jump.
    const double turn = i * 2 * kPi / 25;  // two fifths of a turn per round: the star looks the same
    // Sparkles in alternating corners of the frame.
    const double s = 4.5 + 1.5 * std::sin(phase * 2);
    const bool even = i % 2 == 0;
    // Centers lie 6 pixels in from the frame's edges and s is at most 6, so the sparkles stay
    // inside the rectangle that CheckFits enforces.
    art.Paint(Sparkle(even ? left + 6 : left + w - 6, top + 6, s), Rgb{255, 250, 200});
    art.Paint(Sparkle(even ? left + w - 6 : left + 6, top + h - 6, s * 0.8), Rgb{255, 240, 150});
    art.Paint(Polygon(StarPoints(cx, cy, outer, inner, turn)), Rgb{150, 70, 0});
    // A slightly smaller star over the brown one leaves a dark border.
    const auto star = StarPoints(cx, cy, outer - 1.6, inner - 0.9, turn);
    // Ten facets, each lit by how it faces the light at the upper left.
    art.Paint(Polygon(star), [=](double x, double y) {
      // Angle measured from the first tip, so 0 lies on a tip whatever the turn.
      double a = std::atan2(y - cy, x - cx) + kPi / 2 - turn;
      // fmod keeps the sign of its argument. Adding 20 pi, exactly 50 arms, makes it positive
      // without shifting the result.
      a = std::fmod(a + 20 * kPi, 2 * kPi / 5);  // within one arm
      const bool leftHalf = a < kPi / 5;
      const double armAngle = std::atan2(y - cy, x - cx);
      // The two halves of an arm tilt 0.55 radians opposite ways, which makes the ridge visible.
      // The light is brightest near -2.3 radians, up and to the left.
      const double facing = std::cos(armAngle + (leftHalf ? 0.55 : -0.55) + 2.3);
      const double k = 0.72 + 0.38 * facing;
      return Rgb{255 * std::min(1.0, k * 1.02), 196 * k, 30 * k};
    });
    // The face: two eyes with a glint and a smile.
    const double eye = outer * 0.11;
    for (double side : {-1.0, 1.0}) {
      const double ex = cx + side * outer * 0.2, ey = cy - outer * 0.08;
      art.Paint(Ellipse(ex, ey, eye, eye * 1.5), Rgb{60, 30, 10});
      art.Paint(Ellipse(ex - eye * 0.3, ey - eye * 0.6, eye * 0.45, eye * 0.45), Rgb{255, 255, 255});
    }
    const double sr = outer * 0.26;
    art.Paint(
        [=](double x, double y) {
          const double d = std::hypot(x - cx, y - (cy + outer * 0.02));
          // Keeps the lower part of a ring 1.6 pixels thick, which reads as the smile.
          return y > cy + outer * 0.1 && d <= sr && d >= sr - 1.6;
        },
        Rgb{110, 40, 10});
    glyph.Frames.push_back({left, top, w, h, 10, dsRestoreBackground, std::move(art)});
  }
  return glyph;
}

// ---- Kinekey2's glyph: a pair of eyes that look ahead, glance aside and
// blink ----
double LensHalfHeight(double dx, double halfWidth, double halfHeight) {
  const double t = dx / halfWidth;
  return t * t >= 1 ? -1 : halfHeight * (1 - t * t);
}

Inside Lens(double cx, double cy, double halfWidth, double halfHeight) {
  return [=](double x, double y) { return std::fabs(y - cy) <= LensHalfHeight(x - cx, halfWidth, halfHeight); };
}

// Frames are kept on screen and the next is drawn over them. The later rectangles start at row 8,
// below the brows, and repaint the whole eye, as the same outline covers the previous look.
GlyphSpec WatchingEyes() {
  GlyphSpec glyph{"kinekey2_glyph.gif", 88, 31, 128, 127, 6, 1, true, {}};
  const double eyeX[2] = {23.5, 64.5}, eyeY = 19.0, halfWidth = 16.5, halfHeight = 9.0;
  const Rgb outline{70, 40, 25};
  enum Look { kAhead, kAside, kClosed };
  struct Pose {
    Look What;
    int Left, Top, Width, Height;
    std::uint16_t Delay;
  };
  const Pose poses[3] = {{kAhead, 0, 0, 88, 31, 200}, {kAside, 1, 8, 86, 23, 100}, {kClosed, 2, 8, 84, 23, 15}};
  for (const Pose& pose : poses) {
    Picture art(88, 31);
    for (double cx : eyeX) {
      if (pose.What == kAhead) {
        // Brows stand still; the later frames keep them from this one.
        art.Paint(
            [=](double x, double y) {
              const double dx = (x - cx) / 17.0;
              if (std::fabs(dx) > 1) return false;
              const double mid = 6.0 - 3.0 * (1 - dx * dx);
              return std::fabs(y - mid) <= 1.3 - 0.6 * dx * dx;
            },
            Rgb{95, 60, 35});
      }
      art.Paint(Lens(cx, eyeY, halfWidth + 1.8, halfHeight + 1.6), outline);
      const Inside white = Lens(cx, eyeY, halfWidth, halfHeight);
      if (pose.What == kClosed) {
        art.Paint(white, [=](double, double y) { return Mix(Rgb{250, 214, 182}, Rgb{214, 160, 128}, Clamp01((y - eyeY + 9) / 18)); });
        // The closed lids meet in a curve that sags a little, lashes below it.
        const auto lidLine = [=](double x) { return eyeY + 1.0 + 3.0 * (1 - std::pow((x - cx) / halfWidth, 2)); };
        // The lid curve runs from 20 at the corners to 23 in the middle; the line stops a pixel
        // short of each corner.
        art.Paint([=](double x, double y) { return std::fabs(x - cx) < halfWidth - 1 && std::fabs(y - lidLine(x)) <= 0.9; },
                  outline);
        // Lashes lean away from the eye's center, as their lower end moves by t * 3.
        for (double t : {-0.55, -0.2, 0.2, 0.55}) {
          const double lx = cx + t * halfWidth, ly = lidLine(lx);
          art.Paint(Segment(lx, ly, lx + t * 3.0, ly + 3.2, 0.5), outline);
        }
        // A closed eye has no iris, pupil or glints, so the rest is skipped.
        continue;
      }
      // The upper lid casts a soft shadow on the white.
      art.Paint(white, [=](double, double y) { return Mix(Rgb{168, 176, 196}, Rgb{255, 255, 255}, Clamp01((y - eyeY + 9) / 8)); });
      const double ix = cx + (pose.What == kAside ? 7.5 : 0.0), iy = eyeY + (pose.What == kAside ? -0.8 : 0.5);
      const double irisR = 7.6;
      // Intersecting with the white clips the round iris, and the pupil and glints after it, at
      // the lids.
      art.Paint(Both(white, Ellipse(ix, iy, irisR, irisR)), [=](double x, double y) {
        const double d = std::hypot(x - ix, y - iy) / irisR;
        const Rgb inner{70, 170, 120}, outer{20, 80, 110};
        Rgb c = Mix(inner, outer, Clamp01(d * 1.1));
        if (d > 0.86) c = c * 0.55;  // the dark ring of the iris
        return c;
      });
      art.Paint(Both(white, Ellipse(ix, iy, 3.4, 3.4)), Rgb{12, 12, 18});
      art.Paint(Both(white, Ellipse(ix - 2.6, iy - 2.8, 1.7, 1.7)), Rgb{255, 255, 255});
      art.Paint(Both(white, Ellipse(ix + 2.4, iy + 2.6, 0.9, 0.9)), Rgb{220, 240, 240});
    }
    glyph.Frames.push_back({pose.Left, pose.Top, pose.Width, pose.Height, pose.Delay, dsKeep, std::move(art)});
  }
  return glyph;
}

// ---- Kinekey2's hover picture: a glossy color wheel spinning on the face
// grey, one full turn in 40 frames ----
Rgb Hue(double degrees) {
  // The second fmod brings negative angles into range: -30 becomes 330, so h is 5.5 and the color
  // is 255, 0, 127.5.
  const double h = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0) / 60.0;
  const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
  const int sector = static_cast<int>(h);
  const double table[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
  const double* t = table[std::min(sector, 5)];
  return Rgb{255 * t[0], 255 * t[1], 255 * t[2]};
}

// With no transparent index each frame paints the face grey itself and covers the whole screen, so
// it replaces the one before completely.
GlyphSpec SpinningWheel() {
  GlyphSpec glyph{"kinekey2_hover.gif", 32, 32, 256, -1, 1000, 0, false, {}};
  const double cx = 15.5, cy = 15.5, radius = 13.6;
  for (int i = 0; i < 40; ++i) {
    Picture art(32, 32);
    const double turn = i * 9.0;
    art.Paint([](double, double) { return true; }, kButtonFace);
    art.Paint(Ellipse(cx + 1.6, cy + 1.8, radius + 0.6, radius + 0.6), Rgb{128, 128, 128}, 0.7);
    art.Paint(Ellipse(cx, cy, radius + 1.1, radius + 1.1), Rgb{40, 40, 48});
    art.Paint(Ellipse(cx, cy, radius, radius), [=](double x, double y) {
      // Adding the turn to the sampled angle moves the colors counterclockwise on screen. Forty
      // steps of 9 degrees make 360, so the loop closes.
      const double a = std::atan2(y - cy, x - cx) * 180 / kPi + turn;
      const double r = std::hypot(x - cx, y - cy) / radius;
      // Six bright blades over the color ring, turning with it.
      const double blade = 0.5 + 0.5 * std::cos((a * 6) * kPi / 180);
      // White at the hub fades to the full hue at 0.8 of the radius.
      Rgb c = Mix(Rgb{255, 255, 255}, Hue(a), Clamp01(r * 1.25));
      // Between the blades brightness drops to 0.832 towards the rim: 60 percent of the way to
      // 0.72.
      c = Mix(c, c * 0.72, (1 - blade) * Clamp01(r * 1.5) * 0.6);
      // Gloss from the upper left.
      const double gx = (x - cx + radius * 0.35) / radius, gy = (y - cy + radius * 0.45) / radius;
      // The gloss ignores the turn, so it stays still while the colors move beneath it. It fades
      // out about 0.45 radii from its center.
      const double gloss = Clamp01(1 - std::sqrt(gx * gx + gy * gy * 2.2) * 2.2);
      return Mix(c, Rgb{255, 255, 255}, gloss * 0.75);
    });
    art.Paint(Ellipse(cx, cy, 2.6, 2.6), Rgb{60, 60, 70});
    art.Paint(Ellipse(cx - 0.6, cy - 0.7, 1.1, 1.1), Rgb{230, 230, 235});
    glyph.Frames.push_back({0, 0, 32, 32, 1, dsUnspecified, std::move(art)});
  }
  return glyph;
}

}  // namespace
}  // namespace animgraph

// Exits with 2 for wrong arguments, 1 for a failure and 0 when all files are saved.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_glyphs OUTDIR\n");
    return 2;
  }
  try {
    using namespace animgraph;
    // All four glyphs are drawn before the first is written. If a later Write throws, the files
    // already saved stay.
    for (const GlyphSpec& glyph : {BouncingBall(), SpinningStar(), WatchingEyes(), SpinningWheel()}) Write(glyph, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_glyphs: %s\n", e.what());
    return 1;
  }
  return 0;
}
