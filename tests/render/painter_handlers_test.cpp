// Event handlers that stop, free or change an image while its painter is in
// the middle of a paint or a rendering: nothing may crash, hang or race.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "color/palettes.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

constexpr TPaintFlags kThreaded = PaintFlagBit(pfThreaded);
constexpr TPaintFlags kPlay = PaintFlagBit(pfPlay);
constexpr TPaintFlags kRepeat = PaintFlagBit(pfRepeat);
constexpr TPaintFlags kDirect = PaintFlagBit(pfPaintDirect);
constexpr TPaintFlags kHonor = PaintFlagBit(pfHonorTransparency);
constexpr TPaintFlags kDither = PaintFlagBit(pfDither);
constexpr int kSide = 40;

// 40 x 40: frame 0 red and kept; frames 1 and 2 restore the previous
// picture and are transparent but for a square of green or blue. Frame 1
// is the restore-to-previous frame that follows a kept one, which is drawn
// straight onto the target.
Bytes KeptThenRestorePrevious() {
  auto square = [](int color, int at) {
    std::vector<int> pixels(kSide * kSide, W);
    for (int y = at; y < at + 10; ++y) {
      for (int x = at; x < at + 10; ++x) pixels[y * kSide + x] = color;
    }
    return pixels;
  };
  return MakeAnimation(kSide, kSide, {{0, 0, kSide, kSide, std::vector<int>(kSide * kSide, R), 1, 3},
                                      {0, 0, kSide, kSide, square(G, 5), 3, 3, W},
                                      {0, 0, kSide, kSide, square(B, 20), 3, 3, W}});
}

struct Action {
  const char* Name;
  std::function<void(std::unique_ptr<TAnimgraph>&)> Run;
};

const std::vector<Action>& ImageActions() {
  static const std::vector<Action> actions = {
      {"DropCachedBitmap", [](auto& image) { image->DropCachedBitmap(); }},
      {"SetPaintFlags", [](auto& image) { image->SetPaintFlags(image->PaintFlags() ^ kDither); }},
      {"SetPalette", [](auto& image) { image->SetPalette(WebCubePalette()); }},
      {"StopActivePainter", [](auto& image) { image->StopActivePainter(); }},
  };
  return actions;
}

// Counts frames painted by every play of the image.
int* CountPaintedFrames(TAnimgraph& image) {
  auto count = std::make_shared<int>(0);
  image.OnFramePainted = [count](TObject*) { ++*count; };
  return count.get();  // owned by the handler, which lives as long as the image
}

TEST(PainterHandlers, AChangeHandlerMayDropWhatThePaintUses) {
  for (TPaintFlags mode : {kThreaded, TPaintFlags{0}}) {
    for (const Action& action : ImageActions()) {
      SCOPED_TRACE(std::string(action.Name) + (mode != 0 ? " threaded" : " synchronous"));
      auto image = std::make_unique<TAnimgraph>();
      LoadInto(*image, KeptThenRestorePrevious());
      image->PlaybackSpeed = 10000;
      image->SetPaintFlags(mode | kPlay | kHonor);  // into the image's own bitmap
      int* painted = CountPaintedFrames(*image);
      bool armed = false;
      int acted = 0;
      image->OnFrame = [&](TObject* sender) { armed = static_cast<TGIFPainter*>(sender)->FrameIndex() == 1; };
      image->OnChange = [&](TObject*) {
        if (!armed) return;
        armed = false;
        ++acted;
        action.Run(image);
      };
      auto target = FilledBitmap(kSide, kSide, clBlack);
      image->Draw(target->Canvas(), TRect{0, 0, kSide, kSide});
      PlayToEnd(*image);
      EXPECT_EQ(acted, 1);
      EXPECT_EQ(image->PainterCount(), 0);

      // The image plays again from a sound state.
      image->OnChange = nullptr;
      *painted = 0;
      auto again = FilledBitmap(kSide, kSide, clBlack);
      image->Draw(again->Canvas(), TRect{0, 0, kSide, kSide});
      PlayToEnd(*image);
      image->Draw(again->Canvas(), TRect{0, 0, kSide, kSide});  // copies the image's bitmap
      EXPECT_EQ(*painted, 3);
      EXPECT_EQ(again->Canvas().Pixel(0, 0), kRed);
    }
  }
}

TEST(PainterHandlers, AChangeHandlerMayDropTheBitmapADrawPrepares) {
  // Draw copies what the canvas shows into a new image bitmap before the
  // painter starts on it; the handler acts on every notification.
  for (const Action& action : ImageActions()) {
    SCOPED_TRACE(action.Name);
    auto image = std::make_unique<TAnimgraph>();
    LoadInto(*image, KeptThenRestorePrevious());
    image->PlaybackSpeed = -1;
    image->SetPaintFlags(kThreaded | kPlay | kHonor);
    bool busy = false;
    image->OnChange = [&](TObject*) {
      if (busy) return;
      busy = true;
      action.Run(image);
      busy = false;
    };
    auto target = FilledBitmap(kSide, kSide, clBlack);
    image->Draw(target->Canvas(), TRect{0, 0, kSide, kSide});
    PlayToEnd(*image);
    EXPECT_EQ(image->PainterCount(), 0);
  }
}

// Serves painter calls for a while: a painter whose image is gone cannot be
// counted, and ends on its own.
void ServeForAWhile() {
  for (int i = 0; i < 20; ++i) CheckSynchronize(5);
}

TEST(PainterHandlers, StoppingFromANotificationOfTheRenderingReturns) {
  // Frame 1 is rendered on the painter's thread ahead of its wait; what it
  // reports reaches the handlers through a call onto this thread, which the
  // painter waits in.
  std::vector<Action> actions = ImageActions();
  actions.push_back({"destroy", [](auto& image) { image.reset(); }});
  for (bool progress : {true, false}) {
    for (const Action& action : actions) {
      SCOPED_TRACE(std::string(action.Name) + (progress ? " from OnProgress" : " from OnChange"));
      auto image = std::make_unique<TAnimgraph>();
      LoadInto(*image, KeptThenRestorePrevious());
      image->PlaybackSpeed = -1;
      image->SetPaintFlags(kThreaded | kPlay | kHonor | kDirect);
      TObject* const frame1 = image->Frames().FrameAt(1);
      int acted = 0;
      auto act = [&] {
        if (acted > 0) return;
        ++acted;
        action.Run(image);  // nothing of the handler is touched after this
      };
      if (progress) {
        image->OnProgress = [act, frame1](TObject* sender, TProgressStage stage, std::uint8_t, bool, const TRect&,
                                          const std::string&) {
          if (stage == psRunning && sender == frame1) act();
        };
      } else {
        // The ending notification of frame 1's rendering asks for a redraw
        // after a palette change (frame 0 is ready).
        image->Frames().FrameAt(0)->RenderFrame();
        image->PaletteModified = true;
        image->OnChange = [act](TObject*) { act(); };
      }
      auto target = FilledBitmap(kSide, kSide, clBlack);
      image->Draw(target->Canvas(), TRect{0, 0, kSide, kSide});
      while (image != nullptr && image->PainterCount() > 0) CheckSynchronize(50);  // a handler may free it
      if (image == nullptr) ServeForAWhile();
      EXPECT_EQ(acted, 1);
      if (image != nullptr) {
        EXPECT_EQ(image->PainterCount(), 0);
      }
    }
  }
}

TEST(PainterHandlers, ThreadedPlayWhileTheDitherFlagToggles) {
  // The image's own painter and one for another caller, on frames large
  // enough that a painter is still rendering when the flags change.
  constexpr int kLarge = 160;
  std::vector<FrameSpec> frames;
  for (int color : {R, G, B, W}) frames.push_back({0, 0, kLarge, kLarge, std::vector<int>(kLarge * kLarge, color), 1, 3});
  TAnimgraph image;
  LoadInto(image, MakeAnimation(kLarge, kLarge, frames));
  image.PlaybackSpeed = -1;
  // One pass each: with no waits an endless play would keep this thread
  // painting.
  TPaintFlags flags = kThreaded | kPlay | kDirect;
  image.SetPaintFlags(flags);
  auto target = FilledBitmap(kLarge, kLarge, clBlack);
  auto other = FilledBitmap(kLarge, kLarge, clBlack);
  const TRect whole{0, 0, kLarge, kLarge};
  for (int i = 0; i < 200; ++i) {
    image.Draw(target->Canvas(), whole);
    image.StartPainter(nullptr, other->Canvas(), flags, whole)->StartPlay();
    CheckSynchronize(1);
    flags ^= kDither;
    image.SetPaintFlags(flags);
  }
  image.StopAllPainters();
  EXPECT_EQ(image.PainterCount(), 0);
}

// Several images played into bitmaps, with handlers on every event that
// start, stop, free and change them, and the same done at random moments
// between the calls the painters make. Bounded in time; what it checks is
// that sanitizers stay quiet and every painter ends.
class TStress {
 public:
  static constexpr int kImages = 3;

  void Run(std::uint32_t ms) {
    const std::uint32_t start = TimeGetTime();
    while (TimeGetTime() - start < ms) {
      const int slot = Pick(kImages);
      if (FImages[slot] == nullptr) {
        Create(slot);
      } else if (Pick(20) == 0) {
        FImages[slot].reset();  // free at a random moment
      } else {
        Act(slot, true);
      }
      CheckSynchronize(Pick(3));
    }
    for (auto& image : FImages) {
      if (image == nullptr) continue;
      image->StopAllPainters();
      EXPECT_EQ(image->PainterCount(), 0);
      image.reset();
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(FRandom() % static_cast<unsigned>(n)); }

  void Create(int slot) {
    auto image = std::make_unique<TAnimgraph>();
    LoadInto(*image, KeptThenRestorePrevious());
    // The last image plays on this thread, fast: without a speed a frame
    // there waits 12 s.
    const bool synchronous = slot == kImages - 1;
    image->PlaybackSpeed = synchronous ? 5000 : -1;
    image->SetPaintFlags((synchronous ? 0 : kThreaded) | kPlay | kRepeat | kHonor);
    // Handlers of painter events may free the image: the painter calls its
    // own copies of them. The image's own notifications come from inside
    // its operations, which would return into a freed object.
    auto onEvent = [this, slot](TObject*) { Act(slot, true); };
    image->OnPlayStart = image->OnFrame = image->OnFramePainted = image->OnRepeat = image->OnPlayEnd = onEvent;
    image->OnChange = [this, slot](TObject*) { Act(slot, false); };
    image->OnProgress = [this, slot](TObject*, TProgressStage, std::uint8_t, bool, const TRect&,
                                     const std::string&) { Act(slot, false); };
    FImages[slot] = std::move(image);
  }

  // One random thing done to an image, from a handler or between calls. An
  // image is freed only while none of its operations runs (depth 0): from a
  // painter's call that this loop serves, or between calls.
  void Act(int slot, bool mayFree) {
    TAnimgraph* image = FImages[slot].get();
    if (image == nullptr || FDepth > 1 || Pick(4) != 0) return;
    mayFree = mayFree && FDepth == 0;
    ++FDepth;
    static constexpr TPaintFlag kToggled[] = {pfHonorTransparency, pfPaintDirect, pfWipeOnRepeat, pfTile,
                                              pfDither,            pfCheckCanvas, pfRepeatForever};
    switch (Pick(mayFree ? 8 : 7)) {
      case 0:
      case 1: {
        const int side = Pick(2) == 0 ? kSide : kSide * 2;  // a new rectangle stops the painter
        image->Draw(FTarget->Canvas(), TRect{0, 0, side, side});
        break;
      }
      case 2: image->StopActivePainter(); break;
      case 3: image->DropCachedBitmap(); break;
      case 4: image->SetPaintFlags(image->PaintFlags() ^ PaintFlagBit(kToggled[Pick(7)])); break;
      case 5: image->SetPalette(Pick(2) == 0 ? WebCubePalette() : nullptr); break;
      case 6:
        if (image->HasPaintFlag(pfThreaded)) image->PlaybackSpeed = std::vector<int>{-1, 0, 500, 5000}[Pick(4)];
        break;
      default: FImages[slot].reset(); break;
    }
    --FDepth;
  }

  std::mt19937 FRandom{20261226};
  std::unique_ptr<TAnimgraph> FImages[kImages];
  std::unique_ptr<TBitmap> FTarget = FilledBitmap(kSide * 2, kSide * 2, clBlack);
  int FDepth = 0;
};

TEST(PainterHandlers, StressFromEveryHandlerAndAtRandomMoments) {
  TStress stress;
  stress.Run(1500);
  ServeForAWhile();  // painters of freed images end
}

}  // namespace
}  // namespace animgraph::test
