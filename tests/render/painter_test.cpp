// The animation painter: order, timing, loops, events, disposal, errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>

#include "platform/base/exception.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

constexpr TPaintFlags kThreaded = PaintFlagBit(pfThreaded);
constexpr TPaintFlags kPlay = PaintFlagBit(pfPlay);
constexpr TPaintFlags kRepeat = PaintFlagBit(pfRepeat);
constexpr TPaintFlags kForever = PaintFlagBit(pfRepeatForever);
constexpr TPaintFlags kDirect = PaintFlagBit(pfPaintDirect);
constexpr TPaintFlags kHonor = PaintFlagBit(pfHonorTransparency);

// Plays image into a bitmap and records the events as a string:
// S play start, F<i> frame painted, R repeat, E play end.
struct Recorder {
  explicit Recorder(TAnimgraph& image) : Image(image) {
    image.OnPlayStart = [this](TObject*) { Events += "S "; };
    image.OnFramePainted = [this](TObject* sender) {
      auto* painter = static_cast<TGIFPainter*>(sender);
      Events += "F" + std::to_string(painter->FrameIndex()) + " ";
      Stamps.push_back(TimeGetTime());
      if (OnPainted) OnPainted(*painter);
    };
    image.OnRepeat = [this](TObject*) { Events += "R "; };
    image.OnPlayEnd = [this](TObject*) { Events += "E "; };
  }
  void Play(TPaintFlags flags, int width = 1, int height = 1) {
    Target = FilledBitmap(width, height, clBlack);
    Image.SetPaintFlags(flags | kDirect);
    Image.Draw(Target->Canvas(), TRect{0, 0, width, height});
  }
  TAnimgraph& Image;
  std::string Events;
  std::vector<std::uint32_t> Stamps;
  std::function<void(TGIFPainter&)> OnPainted;
  std::unique_ptr<TBitmap> Target;
};

Bytes Frames(const std::vector<int>& delays, int loopCount = -1, int loopFrame = 0) {
  std::vector<FrameSpec> frames;
  for (std::size_t i = 0; i < delays.size(); ++i) {
    FrameSpec f{0, 0, 1, 1, {static_cast<int>(i % 4)}, 1, delays[i]};
    if (static_cast<int>(i) == loopFrame) f.LoopCount = loopCount;
    frames.push_back(f);
  }
  return MakeAnimation(1, 1, frames);
}

TEST(Painter, DelaysFollowTheStoredUnits) {
  // Stored 5, 0, 1 and 50 units: 60, 120 (the default), 36 (the minimum) ms.
  TAnimgraph image;
  LoadInto(image, Frames({5, 0, 1, 50}));
  Recorder rec(image);
  rec.OnPainted = [](TGIFPainter& p) {
    if (p.FrameIndex() == 3) p.StopPlay();
  };
  rec.Play(kThreaded | kPlay);
  PlayToEnd(image);
  ASSERT_EQ(rec.Stamps.size(), 4u);
  const int expected[] = {60, 120, 36};
  // Bounds for a busy machine: a late frame has half of its lateness taken
  // off the next wait.
  int total = 0;
  int late = 0;
  for (int k = 0; k < 3; ++k) {
    int interval = static_cast<int>(rec.Stamps[k + 1] - rec.Stamps[k]);
    total += interval;
    EXPECT_GE(interval, expected[k] - 5 - late / 2 - 1) << "after frame " << k;
    EXPECT_LE(interval, expected[k] + 200) << "after frame " << k;
    late = std::max(0, interval - expected[k]);
  }
  EXPECT_GE(total, 216 - 5);
  EXPECT_LE(total, 216 + 250);
}

TEST(Painter, SpeedScalesTheWaits) {
  TAnimgraph image;
  LoadInto(image, Frames({50, 50}));
  image.PlaybackSpeed = 200;  // 300 ms instead of 600
  Recorder rec(image);
  rec.Play(kThreaded | kPlay);
  PlayToEnd(image);
  ASSERT_EQ(rec.Stamps.size(), 2u);
  int interval = static_cast<int>(rec.Stamps[1] - rec.Stamps[0]);
  EXPECT_GE(interval, 295);
  EXPECT_LE(interval, 500);
}

TEST(Painter, PassesFollowTheLoopCountAndTheFlags) {
  struct Case {
    int LoopCount;
    TPaintFlags Flags;
    std::string Events;
  };
  const std::string pass = "F0 F1 ";
  const Case cases[] = {
      {3, kThreaded | kPlay | kRepeat, "S " + pass + "R " + pass + "R " + pass + "E "},
      {3, kThreaded | kPlay, "S " + pass + "E "},                       // no repeat: one pass
      {3, kThreaded | kPlay | kForever, "S " + pass + "E "},            // forever needs repeat
      {0, kPlay | kRepeat, "S " + pass + "E "},                         // synchronous: endless is once
      {-1, kThreaded | kPlay | kRepeat, "S " + pass + "E "},            // no looping extension
  };
  for (const Case& c : cases) {
    TAnimgraph image;
    LoadInto(image, Frames({3, 3}, c.LoopCount));
    image.PlaybackSpeed = c.Flags & kThreaded ? -1 : 1000;
    Recorder rec(image);
    rec.Play(c.Flags);
    PlayToEnd(image);
    EXPECT_EQ(rec.Events, c.Events) << "loop " << c.LoopCount << " flags " << c.Flags;
  }
}

TEST(Painter, EndlessLoopRunsUntilStoppedAndThenSendsNoEnd) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3}, 0));
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  int painted = 0;
  rec.OnPainted = [&](TGIFPainter& p) {
    if (++painted == 9) p.StopPlay();
  };
  rec.Play(kThreaded | kPlay | kRepeat);
  PlayToEnd(image);
  EXPECT_EQ(painted, 9);
  EXPECT_EQ(rec.Events.find('E'), std::string::npos);
}

TEST(Painter, LaterPassesStartAtTheLoopingFrame) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3, 3}, 2, 1));
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  rec.Play(kThreaded | kPlay | kRepeat);
  PlayToEnd(image);
  EXPECT_EQ(rec.Events, "S F0 F1 F2 R F1 F2 E ");
}

TEST(Painter, AHandlerMayChooseTheNextFrame) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3, 3}));
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  bool jumped = false;
  rec.OnPainted = [&](TGIFPainter& p) {
    if (p.FrameIndex() == 1 && !jumped) {
      jumped = true;
      p.SetFrameIndex(0);
    }
  };
  rec.Play(kThreaded | kPlay);
  PlayToEnd(image);
  EXPECT_EQ(rec.Events, "S F0 F1 F0 F1 F2 E ");
}

TEST(Painter, AnEmptyFrameEndsThePass) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3, 3}));
  image.Frames().FrameAt(1)->ReleasePixels();
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  rec.Play(kThreaded | kPlay);
  PlayToEnd(image);
  EXPECT_EQ(rec.Events, "S F0 E ");
}

TEST(Painter, SpeedZeroShowsTheFirstFrameAndWaitsUntilStopped) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3}));
  image.PlaybackSpeed = 0;
  Recorder rec(image);
  rec.Play(kThreaded | kPlay);
  for (int i = 0; i < 10; ++i) CheckSynchronize(20);
  EXPECT_EQ(rec.Events, "S F0 ");
  image.StopAllPainters();
  EXPECT_EQ(image.PainterCount(), 0);
  EXPECT_EQ(rec.Events, "S F0 ");
}

TEST(Painter, DisposalShapesWhatTheTargetShows) {
  // 2x1 screen, white background; each frame covers the left pixel or both.
  const std::vector<FrameSpec> frames = {
      {0, 0, 2, 1, {R, R}, 1},
      {0, 0, 1, 1, {G}, 2},         // restore background after it
      {1, 0, 1, 1, {B}, 3},         // restore previous after it
      {0, 0, 1, 1, {G}, 1},
      {0, 0, 2, 1, {W, B}, 1, 0, W},  // its left pixel is transparent
  };
  const std::vector<std::vector<TColor>> expected = {
      {kRed, kRed},
      {kGreen, kRed},
      {kWhite, kBlue},   // the left pixel was restored to the background
      {kGreen, kRed},    // the blue pixel is gone again
      {kGreen, kBlue},   // the transparent pixel keeps green
  };
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, frames));
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  std::vector<std::vector<TColor>> shown;
  rec.OnPainted = [&](TGIFPainter&) { shown.push_back(Colors(*rec.Target)); };
  rec.Target = FilledBitmap(2, 1, kWhite);
  image.SetPaintFlags(kThreaded | kPlay | kHonor | kDirect);
  image.Draw(rec.Target->Canvas(), TRect{0, 0, 2, 1});
  PlayToEnd(image);
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
}

// Plays image once (threaded, no waits) straight into target and records
// what target shows after each frame; before recording, onPainted may draw.
std::vector<std::vector<TColor>> ShownFrames(TAnimgraph& image, TBitmap& target, TPaintFlags flags,
                                             const std::function<void(int)>& onPainted = nullptr) {
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  std::vector<std::vector<TColor>> shown;
  rec.OnPainted = [&](TGIFPainter& p) {
    shown.push_back(Colors(target));
    if (onPainted) onPainted(p.FrameIndex());
  };
  image.SetPaintFlags(kThreaded | kPlay | kDirect | flags);
  image.Draw(target.Canvas(), TRect{0, 0, target.Width(), target.Height()});
  PlayToEnd(image);
  return shown;
}

TEST(Painter, AUsersBitmapGetsTheWholeCompositeEveryFrame) {
  // 20 x 20: red kept, a green corner restored to the background, a blue
  // square. The owner blacks its bitmap out after frame 1.
  auto square = [](int color) { return std::vector<int>(36, color); };
  TAnimgraph image;
  LoadInto(image, MakeAnimation(20, 20, {{0, 0, 20, 20, std::vector<int>(400, R), 1},
                                         {0, 0, 6, 6, square(G), 2},
                                         {10, 10, 6, 6, square(B), 1}}));
  auto target = FilledBitmap(20, 20, clBlack);
  auto shown = ShownFrames(image, *target, 0, [&](int frame) {
    if (frame == 1) target->Canvas().FillRect(TRect{0, 0, 20, 20});  // brush is black
  });
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(std::count(shown[2].begin(), shown[2].end(), clBlack), 0);
  EXPECT_EQ(std::count(shown[2].begin(), shown[2].end(), kWhite), 36);  // frame 1's place, restored
  EXPECT_EQ(std::count(shown[2].begin(), shown[2].end(), kBlue), 36);
}

TEST(Painter, AnUntouchedBitmapGetsOnlyWhatChanged) {
  // Frames 1 and 2 stay in the left columns, so pixel (19, 0) keeps frame 0's
  // red; frame 1 is restored to the background, so the painter composes in
  // its buffer and copies it over. After frame 1 each case changes the bitmap one way, then marks that
  // pixel behind its version's back (no write path does that): the mark
  // stays only when the painter saw no change and copied just the frames.
  using Touch = std::function<void(TBitmap&)>;
  auto lime = FilledBitmap(1, 1, kGreen);
  const struct {
    const char* name;
    Touch touch;
    bool copiedWhole;
  } cases[] = {
      {"untouched", [](TBitmap&) {}, false},
      {"canvas fill", [](TBitmap& b) { b.Canvas().FillRect(TRect{19, 19, 20, 20}); }, true},
      {"canvas pixel", [](TBitmap& b) { b.Canvas().SetPixel(19, 19, clBlack); }, true},
      {"blit into the handle",
       [&](TBitmap& b) { BitBlt(b.Canvas().Handle(), 19, 19, 1, 1, lime->Canvas().Handle(), 0, 0, SRCCOPY); }, true},
      {"scan line", [](TBitmap& b) { b.ScanLine(19)[0] = 0; }, true},
      {"pixel map rows", [](TBitmap& b) { b.Handle()->Row(19)[0] = 0; }, true},
      {"resize and back",
       [](TBitmap& b) {
         b.SetSize(19, 20);
         b.SetSize(20, 20);
       },
       true},
      {"pixel format", [](TBitmap& b) { b.SetPixelFormat(pf32bit); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(20, 20, {{0, 0, 20, 20, std::vector<int>(400, R), 1},
                                           {0, 0, 6, 6, std::vector<int>(36, G), 2},
                                           {0, 10, 6, 6, std::vector<int>(36, B), 1}}));
    auto target = FilledBitmap(20, 20, clBlack);
    auto shown = ShownFrames(image, *target, 0, [&](int frame) {
      if (frame != 1) return;
      c.touch(*target);
      const TPixelMap& pixels = *target->Handle();
      auto* row = const_cast<std::uint8_t*>(pixels.Row(0));
      const int bytes = pixels.BitsPerPixel() / 8;
      row[19 * bytes] = row[19 * bytes + 1] = row[19 * bytes + 2] = 0xFF;  // white
    });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2][19], c.copiedWhole ? kRed : kWhite);
    EXPECT_EQ(shown[2][10 * 20], kBlue);
  }
}

TEST(Painter, AnUntouchedBitmapsFirstPaintCopiesOnlyTheFrame) {
  // Frame 0 is restored to the background, so the play composes in a copy
  // of the bitmap made as it starts. Before frame 0 each case touches the
  // bitmap or not, then marks pixel (3, 3), outside every frame, behind its
  // version's back: the mark stays only when the painter copied the frame.
  const struct {
    const char* name;
    bool touch;
    TColor shown;
  } cases[] = {{"untouched", false, kWhite}, {"canvas pixel", true, clBlack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(4, 4, {{0, 0, 2, 2, std::vector<int>(4, R), 2}, {0, 0, 1, 1, {G}, 1}}));
    auto target = FilledBitmap(4, 4, clBlack);
    image.OnPlayStart = [&](TObject*) {
      if (c.touch) target->Canvas().SetPixel(2, 2, clBlack);
      const TPixelMap& pixels = *target->Handle();
      auto* row = const_cast<std::uint8_t*>(pixels.Row(3));
      std::fill_n(row + 3 * pixels.BitsPerPixel() / 8, 3, 0xFF);  // white
    };
    std::vector<TColor> corner, mark;
    image.OnFramePainted = [&](TObject*) {
      corner.push_back(target->Canvas().Pixel(0, 0));
      mark.push_back(target->Canvas().Pixel(3, 3));
    };
    image.PlaybackSpeed = -1;
    image.SetPaintFlags(kThreaded | kPlay | kDirect);
    image.Draw(target->Canvas(), TRect{0, 0, 4, 4});
    PlayToEnd(image);
    ASSERT_EQ(mark.size(), 2u);
    EXPECT_EQ(corner[0], kRed);
    EXPECT_EQ(mark[0], c.shown);
  }
}

TEST(Painter, TiledRestoreToBackgroundClearsEveryTile) {
  // A 2 x 2 image tiled over 4 x 4; frame 1 is as wide as the image but one
  // row high, so it repeats in rows 0 and 2, and is cleared there.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 2, {{0, 0, 2, 2, {R, R, R, R}, 1}, {0, 0, 2, 1, {G, G}, 2}, {1, 1, 1, 1, {B}, 1}}));
  image.PaintBackground = kWhite;
  auto target = FilledBitmap(4, 4, clBlack);
  auto shown = ShownFrames(image, *target, PaintFlagBit(pfTile));
  ASSERT_EQ(shown.size(), 3u);
  const TColor w = kWhite, r = kRed, b = kBlue;
  EXPECT_EQ(shown[2], (std::vector<TColor>{w, w, w, w, r, b, r, b, w, w, w, w, r, b, r, b}));
}

TEST(Painter, CanvasCheckKeepsPaintingTheImagesOwnBitmap) {
  // The check ends a play whose target is no window any more; the image's
  // own bitmap is a memory surface nobody takes away.
  std::vector<int> delays(12, 3);
  for (bool direct : {false, true}) {
    TAnimgraph image;
    LoadInto(image, Frames(delays));
    image.PlaybackSpeed = -1;
    Recorder rec(image);
    auto target = FilledBitmap(1, 1, clBlack);
    TPaintFlags flags = DefaultPaintFlags | PaintFlagBit(pfCheckCanvas);
    if (direct) flags |= kDirect;  // a bitmap of the caller's: not a window
    image.SetPaintFlags(flags & static_cast<TPaintFlags>(~kRepeat));
    image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
    PlayToEnd(image);
    EXPECT_EQ(std::count(rec.Events.begin(), rec.Events.end(), 'F'), direct ? 0 : 12) << "direct " << direct;
  }
}

TEST(Painter, WipeOnRepeatClearsFrameZerosAreaWhenTheAnimationWraps) {
  // Frame 0 is transparent on the right; frame 1 paints green there. On the
  // second pass frame 0 shows over the background again only with the wipe,
  // whatever frame 0's disposal. A restore-to-previous frame 0 after a kept
  // frame 1 was once drawn straight onto the screen, past the wipe.
  for (int disposal : {1, 3}) {
    for (bool wipe : {true, false}) {
      TAnimgraph image;
      LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, W}, disposal, 0, W, true, 2}, {1, 0, 1, 1, {G}, 1}}));
      image.PlaybackSpeed = -1;
      Recorder rec(image);
      std::vector<std::vector<TColor>> shown;
      rec.OnPainted = [&](TGIFPainter&) { shown.push_back(Colors(*rec.Target)); };
      rec.Target = FilledBitmap(2, 1, kWhite);
      TPaintFlags flags = kThreaded | kPlay | kRepeat | kHonor | kDirect;
      if (wipe) flags |= PaintFlagBit(pfWipeOnRepeat);
      image.SetPaintFlags(flags);
      image.Draw(rec.Target->Canvas(), TRect{0, 0, 2, 1});
      PlayToEnd(image);
      ASSERT_EQ(shown.size(), 4u);
      EXPECT_EQ(shown[1], (std::vector<TColor>{disposal == 3 ? kWhite : kRed, kGreen}));
      EXPECT_EQ(shown[2], (std::vector<TColor>{kRed, wipe ? kWhite : kGreen})) << "wipe " << wipe << " disposal "
                                                                                 << disposal;
    }
  }
}

TEST(Painter, AnErrorInAHandlerEndsThePlay) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3, 3}));
  image.PlaybackSpeed = -1;
  Recorder rec(image);
  rec.OnPainted = [](TGIFPainter& p) {
    if (p.FrameIndex() == 1) throw EInvalidGraphic("handler failed");
  };
  rec.Play(kThreaded | kPlay);
  PlayToEnd(image);
  EXPECT_EQ(rec.Events, "S F0 F1 ");  // no end event

  // Without a thread the error reaches the caller of Draw.
  TAnimgraph sync;
  LoadInto(sync, Frames({3, 3, 3}));
  sync.PlaybackSpeed = 1000;
  Recorder srec(sync);
  srec.OnPainted = rec.OnPainted;
  EXPECT_THROW(srec.Play(kPlay), EInvalidGraphic);
  EXPECT_EQ(sync.PainterCount(), 0);
}

TEST(Painter, SynchronousPlayPassesAQuitRequestOn) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3, 3}));
  Recorder rec(image);
  PostQuitMessage(7);
  rec.Play(kPlay);
  EXPECT_EQ(rec.Events, "S ");  // quit during the first wait
  TMsg message;
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_EQ(message.Message, WM_QUIT);
  EXPECT_EQ(message.WParam, 7);
}

TEST(Painter, StoppingFromTheGuiThreadNeverDeadlocks) {
  // Painters that keep calling onto the GUI thread while it waits for them.
  for (int round = 0; round < 20; ++round) {
    TAnimgraph image;
    LoadInto(image, Frames({3, 3, 3, 3}, 0));
    image.PlaybackSpeed = -1;
    std::vector<std::unique_ptr<TBitmap>> targets;
    for (int i = 0; i < 3; ++i) {
      targets.push_back(FilledBitmap(1, 1, clBlack));
      TGIFPainter* painter = image.StartPainter(nullptr, targets.back()->Canvas(),
                                                kThreaded | kPlay | kRepeat, TRect{0, 0, 1, 1});
      ASSERT_NE(painter, nullptr);
      painter->StartPlay();
    }
    CheckSynchronize(1);
    image.StopAllPainters();
    EXPECT_EQ(image.PainterCount(), 0);
  }
}

TEST(Painter, StoppingANeverStartedPainterFreesIt) {
  TAnimgraph image;
  LoadInto(image, Frames({3, 3}));
  auto target = FilledBitmap(1, 1, clBlack);
  TGIFPainter* slot = nullptr;
  TGIFPainter* painter = image.StartPainter(&slot, target->Canvas(), kThreaded | kPlay, TRect{0, 0, 1, 1});
  ASSERT_EQ(slot, painter);
  EXPECT_EQ(image.PainterCount(), 1);
  image.StopAllPainters();
  EXPECT_EQ(image.PainterCount(), 0);
  EXPECT_EQ(slot, nullptr);
}

TEST(Painter, DestroyingTheImageEndsItsPainters) {
  auto image = std::make_unique<TAnimgraph>();
  LoadInto(*image, Frames({3, 3}, 0));
  auto target = FilledBitmap(1, 1, clBlack);
  image->SetPaintFlags(kThreaded | kPlay | kRepeat | kDirect);
  image->Draw(target->Canvas(), TRect{0, 0, 1, 1});
  CheckSynchronize(5);
  image.reset();
  for (int i = 0; i < 5; ++i) CheckSynchronize(5);  // nothing left to serve
  SUCCEED();
}

}  // namespace
}  // namespace animgraph::test
