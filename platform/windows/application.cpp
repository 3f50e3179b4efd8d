/*
 * Runs the GUI thread's loop over a window backend that is chosen on first use. One pass serves
 * synchronized calls, then thread messages, then backend input, then pending paints; the loops
 * sleep in the backend only after a pass that found nothing to do. Other threads end that sleep
 * through the wake hook, which reaches the current backend under gWakeLock. Forms report showing
 * and going, so that input and paints reach only forms still in the shown list.
 */
#include "platform/windows/application.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/graphics/gdi.h"
#include "platform/windows/backends/headless_backend.h"
#include "platform/threads/thread.h"

namespace animgraph {
namespace {

// The backend that painter threads wake; guarded, since they may call in
// while the GUI thread swaps backends.
std::mutex gWakeLock;
TWindowBackend* gWakeTarget = nullptr;

void WakeBackend() {
  std::lock_guard<std::mutex> hold(gWakeLock);
  // Called with gWakeLock held, so SetBackend cannot destroy the backend during the call; Wake
  // must not lead back here.
  if (gWakeTarget != nullptr) gWakeTarget->Wake();
}

TApplication& TheApplication() {
  // Never destroyed: painter threads may still wake it while the process exits.
  static TApplication* const application = new TApplication;
  return *application;
}

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Part milliseconds are cut off: 0.4 ms left gives 0, as does a deadline already past.
  return left < 0 ? 0 : static_cast<int>(left);
}

// Sleeping longer than this is never needed, but bounds the harm of a
// wake-up lost by a window system.
constexpr int kLongestSleepMs = 1000;

}  // namespace

TApplication* Application = &TheApplication();

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // Components go first, while FBackend still exists for any FormGone call they cause.
  DestroyComponents();
  std::lock_guard<std::mutex> hold(gWakeLock);
  if (gWakeTarget == FBackend.get()) gWakeTarget = nullptr;
}

void TApplication::Initialize() {
  SetGuiThread();
  Backend();
}

// Unless "headless" is asked for, SDL is tried when named or when a display variable is non-empty.
// If that yields no backend, the reason stays in FBackendNote and the headless one takes over.
TWindowBackend& TApplication::Backend() {
  if (FBackend != nullptr) return *FBackend;
  const char* asked = std::getenv("ANIMGRAPH_BACKEND");
  const std::string want = asked != nullptr ? asked : "";
  std::unique_ptr<TWindowBackend> backend;
  if (want != "headless") {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (want == "sdl" || (display != nullptr && *display) || (wayland != nullptr && *wayland)) {
      std::string whyNot;
      backend = CreateSDLBackend(whyNot);
      if (backend == nullptr) FBackendNote = whyNot;
    } else {
      FBackendNote = "no display (DISPLAY is not set)";
    }
  }
  if (backend == nullptr) {
    // A palette display can be asked for, to see dithered drawing.
    const char* bits = std::getenv("ANIMGRAPH_HEADLESS_BITS");
    // Only 1 to 32 is accepted: "8" gives 8, while "40" or "abc" gives 24.
    const int depth = bits != nullptr && std::atoi(bits) > 0 && std::atoi(bits) <= 32 ? std::atoi(bits) : 24;
    backend = std::make_unique<THeadlessBackend>(depth);
  }
  SetBackend(std::move(backend));
  return *FBackend;
}

THeadlessBackend* TApplication::Headless() { return dynamic_cast<THeadlessBackend*>(&Backend()); }

void TApplication::SetBackend(std::unique_ptr<TWindowBackend> backend) {
  // Hidden before the swap, while the backend that opened their windows is still current. The loop
  // walks a copy because FormGone erases from FShownForms.
  for (TForm* form : std::vector<TForm*>(FShownForms)) form->Hide();
  {
    std::lock_guard<std::mutex> hold(gWakeLock);
    FBackend = std::move(backend);
    gWakeTarget = FBackend.get();
  }
  SetGuiWakeHook(&WakeBackend);
  SetScreenBitsPerPixel(FBackend->BitsPerPixel());
}

void TApplication::FormShown(TForm* form) {
  Backend().OpenWindow(*form);
  if (std::find(FShownForms.begin(), FShownForms.end(), form) == FShownForms.end()) FShownForms.push_back(form);
}

void TApplication::FormGone(TForm* form) {
  auto it = std::find(FShownForms.begin(), FShownForms.end(), form);
  if (it != FShownForms.end()) {
    FShownForms.erase(it);
    if (FBackend != nullptr) FBackend->CloseWindow(*form);
  }
  // A main form that is merely hidden stays the main form; only its destruction clears the
  // pointer.
  if (FMainForm == form && (form->ComponentState() & csDestroying) != 0) FMainForm = nullptr;
}

bool TApplication::ProcessMessages() {
  bool busy = CheckSynchronize(0);
  TMsg message;
  while (PeekMessage(message)) {
    busy = true;
    if (message.Message == WM_QUIT) {
      Terminate();
      // Messages queued behind WM_QUIT are still dispatched in this pass.
      continue;
    }
    TranslateMessage(message);
    DispatchMessage(message);
  }
  TWindowBackend& backend = Backend();
  TInputEvent event;
  while (backend.PollEvent(event)) {
    busy = true;
    // A form may have gone since the event was queued.
    if (std::find(FShownForms.begin(), FShownForms.end(), event.Form) != FShownForms.end())
      event.Form->HandleInput(event);
    // Served after each event, so a painter waiting in Synchronize does not wait for the whole
    // input queue.
    CheckSynchronize(0);
  }
  // Painting one form may remove another: the copy keeps the iteration valid, and the search skips
  // forms that have gone.
  for (TForm* form : std::vector<TForm*>(FShownForms))
    if (std::find(FShownForms.begin(), FShownForms.end(), form) != FShownForms.end() && form->HasPendingPaint())
      busy = form->PaintPending() || busy;
  return busy;
}

void TApplication::HandleMessage() {
  if (!ProcessMessages() && !FTerminated) Backend().Wait(kLongestSleepMs);
}

void TApplication::Run() {
  if (FMainForm != nullptr && !FMainForm->WindowOpen()) FMainForm->Show();
  while (!FTerminated) HandleMessage();
  DestroyComponents();
  FMainForm = nullptr;
}

void TApplication::RunFor(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!FTerminated && Clock::now() < deadline)
    if (!ProcessMessages()) Backend().Wait(std::min(kLongestSleepMs, std::max(1, MsUntil(deadline))));
}

bool TApplication::RunUntilIdle(int maxMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  // Never sleeps: it answers true at the first idle pass. With maxMs 0 the deadline has already
  // passed, so it answers false without processing anything.
  while (Clock::now() < deadline)
    if (!ProcessMessages()) return true;
  return false;
}

THeadlessBackend& UseHeadlessBackend(int bitsPerPixel) {
  auto backend = std::make_unique<THeadlessBackend>(bitsPerPixel);
  // Taken before the move empties the pointer; it stays valid until the application's backend is
  // replaced.
  THeadlessBackend& result = *backend;
  Application->SetBackend(std::move(backend));
  return result;
}

}  // namespace animgraph
