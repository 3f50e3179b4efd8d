/*
 * Stands in for a window system with a list of open windows and a queue of made-up input. Each
 * input method fills a TInputEvent and hands it to Queue, which picks the form, stamps the time
 * and appends it. On the GUI thread Queue then has the application handle it before returning.
 * FLock covers the event queue and FWoken, through which other threads end a Wait.
 */
#include "platform/windows/backends/headless_backend.h"

#include <algorithm>
#include <chrono>

#include "platform/windows/application.h"
#include "platform/windows/form.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/files/png.h"
#include "platform/threads/thread.h"

namespace animgraph {

THeadlessBackend::THeadlessBackend(int bitsPerPixel) : FBitsPerPixel(bitsPerPixel) {}

void THeadlessBackend::OpenWindow(TForm& form) {
  // One entry per form: CloseWindow, Title and ActiveWindow rely on it.
  if (IsOpen(form)) return;
  FWindows.push_back({&form, form.Caption()});
}

void THeadlessBackend::CloseWindow(TForm& form) {
  FWindows.erase(std::remove_if(FWindows.begin(), FWindows.end(), [&](const TWindow& w) { return w.Form == &form; }),
                 FWindows.end());
  std::lock_guard<std::mutex> hold(FLock);
  // Input still queued for this form goes too, or PollEvent would later hand out a pointer to a
  // closed form.
  FEvents.erase(std::remove_if(FEvents.begin(), FEvents.end(), [&](const TInputEvent& e) { return e.Form == &form; }),
                FEvents.end());
}

void THeadlessBackend::SetTitle(TForm& form, const std::string& title) {
  for (TWindow& w : FWindows)
    if (w.Form == &form) w.Title = title;
}

void THeadlessBackend::Present(TForm&, const TRect& area) {
  ++FPresentCount;
  FLastPresented = area;
}

bool THeadlessBackend::PollEvent(TInputEvent& event) {
  std::lock_guard<std::mutex> hold(FLock);
  if (FEvents.empty()) return false;
  event = FEvents.front();
  FEvents.pop_front();
  return true;
}

void THeadlessBackend::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> hold(FLock);
  // Tested before sleeping as well as after, so a Wake or event that came before the Wait still
  // ends it at once.
  auto ready = [&] { return FWoken || !FEvents.empty(); };
  if (timeoutMs < 0)
    FWakeSignal.wait(hold, ready);
  else
    FWakeSignal.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready);
  // Several Wakes before one Wait count as one. Queued events stay, so the next Wait returns at
  // once until PollEvent has emptied the queue.
  FWoken = false;
}

void THeadlessBackend::Wake() {
  std::lock_guard<std::mutex> hold(FLock);
  FWoken = true;
  FWakeSignal.notify_all();
}

void THeadlessBackend::SetBitsPerPixel(int bits) {
  FBitsPerPixel = bits;
  SetScreenBitsPerPixel(bits);
}

// OpenWindow appends, so the last entry is the newest: after opening A, B and C and closing C, it
// is B.
TForm* THeadlessBackend::ActiveWindow() const { return FWindows.empty() ? nullptr : FWindows.back().Form; }

bool THeadlessBackend::IsOpen(const TForm& form) const {
  return std::any_of(FWindows.begin(), FWindows.end(), [&](const TWindow& w) { return w.Form == &form; });
}

std::string THeadlessBackend::Title(const TForm& form) const {
  for (const TWindow& w : FWindows)
    if (w.Form == &form) return w.Title;
  return {};
}

void THeadlessBackend::Queue(TInputEvent event, TForm* form) {
  event.Form = form != nullptr ? form : ActiveWindow();
  if (event.Form == nullptr) return;
  // Only the stamp moves, not the clock: after SkipTime(600), a press made 10 ms after another is
  // stamped 610 ms later, past the default DoubleClickTime of 500.
  event.Time = TimeGetTime() + FClockOffset;
  {
    // The lock must end with this block: ProcessMessages below polls for input, and PollEvent
    // locks the same non-recursive mutex.
    std::lock_guard<std::mutex> hold(FLock);
    FEvents.push_back(event);
    FWakeSignal.notify_all();
  }
  if (IsGuiThread()) Application->ProcessMessages();
}

void THeadlessBackend::MouseMove(int x, int y, TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieMouseMove;
  e.X = x;
  e.Y = y;
  Queue(e, form);
}

void THeadlessBackend::MouseDown(int x, int y, int button, TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieMouseDown;
  e.X = x;
  e.Y = y;
  e.Button = button;
  Queue(e, form);
}

void THeadlessBackend::MouseUp(int x, int y, int button, TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieMouseUp;
  e.X = x;
  e.Y = y;
  e.Button = button;
  Queue(e, form);
}

void THeadlessBackend::Click(int x, int y, TForm* form) {
  // A null form is resolved anew for each of the three events.
  MouseMove(x, y, form);
  MouseDown(x, y, 1, form);
  MouseUp(x, y, 1, form);
}

void THeadlessBackend::KeyDown(std::uint32_t key, std::uint32_t shift, TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieKeyDown;
  e.Key = key;
  e.Shift = shift;
  Queue(e, form);
}

void THeadlessBackend::KeyUp(std::uint32_t key, std::uint32_t shift, TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieKeyUp;
  e.Key = key;
  e.Shift = shift;
  Queue(e, form);
}

void THeadlessBackend::KeyPress(std::uint32_t key, std::uint32_t shift, TForm* form) {
  KeyDown(key, shift, form);
  KeyUp(key, shift, form);
}

void THeadlessBackend::RequestClose(TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieClose;
  Queue(e, form);
}

void THeadlessBackend::FocusLost(TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieFocusLost;
  Queue(e, form);
}

void THeadlessBackend::FocusGained(TForm* form) {
  TInputEvent e;
  e.Kind = TInputEvent::ieFocusGained;
  Queue(e, form);
}

void THeadlessBackend::Screenshot(TForm& form, const std::string& fileName) {
  // Pending changes are painted first, so the picture shows the form's current state.
  form.PaintPending();
  SaveBitmapToPNGFile(form.Surface(), fileName);
}

}  // namespace animgraph
