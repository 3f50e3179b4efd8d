// The SDL2 window system: one SDL window, renderer and streaming texture per
// form; the form's surface is uploaded where it changed.

#include <SDL.h>

#include <atomic>
#include <vector>

#include "platform/backend.h"
#include "platform/bitmap.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/thread.h"

namespace animgraph {
namespace {

// A result of 0 means the key has no mapping, and Translate then drops the event. Left and right
// modifiers merge into one key, and the keypad's Enter counts as Return. SDL's letter codes are
// lower case, so SDLK_c becomes 'A' + 2 = 'C'.
std::uint32_t VirtualKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    default:
      if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint32_t>('A' + (key - SDLK_a));
      if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint32_t>('0' + (key - SDLK_0));
      return 0;
  }
}

std::uint32_t ShiftState(std::uint16_t mod) {
  return ((mod & KMOD_SHIFT) ? MK_SHIFT : 0) | ((mod & KMOD_CTRL) ? MK_CONTROL : 0);
}

// Owns the SDL objects of each open form and turns SDL's queue into TInputEvent records. Wait
// returns once something is queued and leaves it there for PollEvent, which is called until it
// answers false. Wake ends a Wait by queuing an event of the registered type, which PollEvent
// swallows. Records are matched by the form's address, so a form must stay alive until CloseWindow
// has removed its record.
class TSDLBackend : public TWindowBackend {
 public:
  // Expects the video subsystem to be initialized already; the destructor gives that
  // initialization back.
  explicit TSDLBackend(std::uint32_t wakeEvent) : FWakeEvent(wakeEvent) {}
  ~TSDLBackend() override {
    // The windows, renderers and textures must go while the video subsystem is still up.
    for (TWindow& w : FWindows) Release(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const char* Name() const override { return "sdl"; }

  void OpenWindow(TForm& form) override {
    if (Find(form) != nullptr) return;
    // Unless the form is centered or uses its designed position, placement is left to the window
    // system.
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    if (form.Position() == poScreenCenter) x = y = SDL_WINDOWPOS_CENTERED;
    if (form.Position() == poDesigned) {
      x = form.Left();
      y = form.Top();
    }
    std::uint32_t flags = SDL_WINDOW_SHOWN | (form.Resizable() ? SDL_WINDOW_RESIZABLE : 0);
    if (form.BorderStyle() == bsNone) flags |= SDL_WINDOW_BORDERLESS;
    TWindow w{&form, nullptr, nullptr, nullptr};
    w.Window = SDL_CreateWindow(form.Caption().c_str(), x, y, std::max(1, form.Width()), std::max(1, form.Height()),
                                flags);
    if (w.Window != nullptr) w.Renderer = SDL_CreateRenderer(w.Window, -1, 0);
    // When no default renderer can be made, SDL's software renderer is tried before giving up.
    if (w.Renderer == nullptr && w.Window != nullptr) w.Renderer = SDL_CreateRenderer(w.Window, -1, SDL_RENDERER_SOFTWARE);
    if (w.Renderer != nullptr)
      w.Texture = SDL_CreateTexture(w.Renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                    std::max(1, form.Width()), std::max(1, form.Height()));
    // The record is kept even when a step failed: null members mark what is missing, and SetTitle
    // and Present test for them.
    FWindows.push_back(w);
  }

  void CloseWindow(TForm& form) override {
    for (auto it = FWindows.begin(); it != FWindows.end(); ++it) {
      if (it->Form != &form) continue;
      Release(*it);
      // Erasing invalidates the iterator, so the loop must not go on after it.
      FWindows.erase(it);
      return;
    }
  }

  void SetTitle(TForm& form, const std::string& title) override {
    if (TWindow* w = Find(form); w != nullptr && w->Window != nullptr) SDL_SetWindowTitle(w->Window, title.c_str());
  }

  void Present(TForm& form, const TRect& area) override {
    TWindow* w = Find(form);
    TPixelMap* pixels = form.Surface().Handle();
    if (w == nullptr || w->Texture == nullptr || pixels == nullptr) return;
    int tw = 0, th = 0;
    SDL_QueryTexture(w->Texture, nullptr, nullptr, &tw, &th);
    // Clipping to the area, the surface and the texture keeps the upload inside both buffers. With
    // a 40 x 30 surface and texture, the area {10, 5, 50, 25} becomes a 30 x 20 rectangle at (10,
    // 5), read from row 5 at byte 30. The surface must hold three bytes per pixel in BGR order to
    // match the texture.
    const int right = std::min({area.Right, pixels->Width(), tw});
    const int bottom = std::min({area.Bottom, pixels->Height(), th});
    const int left = std::max(0, area.Left), top = std::max(0, area.Top);
    if (left >= right || top >= bottom) return;
    SDL_Rect rect{left, top, right - left, bottom - top};
    SDL_UpdateTexture(w->Texture, &rect, pixels->Row(top) + left * 3, pixels->Stride());
    // The whole texture is drawn again even for a small change, because the back buffer's contents
    // cannot be relied on after a present.
    SDL_RenderCopy(w->Renderer, w->Texture, nullptr, nullptr);
    SDL_RenderPresent(w->Renderer);
  }

  bool PollEvent(TInputEvent& event) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == FWakeEvent) {
        // Cleared as the event leaves the queue, so a later Wake can post a new one.
        FWakePending.store(false);
        continue;
      }
      if (Translate(e, event)) return true;
    }
    return false;
  }

  void Wait(int timeoutMs) override {
    // With a null pointer SDL leaves the event in the queue, where PollEvent finds it. A negative
    // timeout waits without limit.
    if (timeoutMs < 0)
      SDL_WaitEvent(nullptr);
    else
      SDL_WaitEventTimeout(nullptr, timeoutMs);
  }

  // One wake event in the queue is enough.
  void Wake() override {
    // The exchange lets just one of several concurrent callers push the event. If the push fails
    // the flag is reset, or later calls would believe a wake was still queued.
    if (FWakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = FWakeEvent;
    if (SDL_PushEvent(&e) != 1) FWakePending.store(false);
  }

  int BitsPerPixel() const override { return 24; }

 private:
  struct TWindow {
    TForm* Form;
    SDL_Window* Window;
    SDL_Renderer* Renderer;
    SDL_Texture* Texture;
  };

  // Goes from dependent to owner: destroying a renderer also frees its textures, so the texture
  // has to go first. Clearing the pointers makes a second call harmless.
  static void Release(TWindow& w) {
    if (w.Texture != nullptr) SDL_DestroyTexture(w.Texture);
    if (w.Renderer != nullptr) SDL_DestroyRenderer(w.Renderer);
    if (w.Window != nullptr) SDL_DestroyWindow(w.Window);
    w = {w.Form, nullptr, nullptr, nullptr};
  }

  TWindow* Find(const TForm& form) {
    for (TWindow& w : FWindows)
      if (w.Form == &form) return &w;
    return nullptr;
  }

  TForm* FormOf(std::uint32_t windowId) {
    // An id whose window is gone gives null here. The null test in the loop keeps that from
    // matching a record whose window was never created.
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    for (TWindow& w : FWindows)
      if (w.Window == window && window != nullptr) return w.Form;
    return nullptr;
  }

  bool Translate(const SDL_Event& e, TInputEvent& event) {
    // Starting from a blank record keeps values of an earlier event out of the fields this kind
    // does not set.
    event = TInputEvent{};
    event.Time = TimeGetTime();
    switch (e.type) {
      case SDL_MOUSEMOTION:
        event.Kind = TInputEvent::ieMouseMove;
        event.Form = FormOf(e.motion.windowID);
        event.X = e.motion.x;
        event.Y = e.motion.y;
        // SDL's mouse events carry no modifier keys, so the current state is asked for; key events
        // bring their own.
        event.Shift = ShiftState(static_cast<std::uint16_t>(SDL_GetModState()));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.Kind = e.type == SDL_MOUSEBUTTONDOWN ? TInputEvent::ieMouseDown : TInputEvent::ieMouseUp;
        event.Form = FormOf(e.button.windowID);
        event.X = e.button.x;
        event.Y = e.button.y;
        // SDL numbers the middle button 2 and the right one 3; here right is 2 and middle is 3.
        event.Button = e.button.button == SDL_BUTTON_RIGHT ? 2 : e.button.button == SDL_BUTTON_MIDDLE ? 3 : 1;
        event.Shift = ShiftState(static_cast<std::uint16_t>(SDL_GetModState()));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        event.Kind = e.type == SDL_KEYDOWN ? TInputEvent::ieKeyDown : TInputEvent::ieKeyUp;
        event.Form = FormOf(e.key.windowID);
        event.Key = VirtualKey(e.key.keysym.sym);
        event.Shift = ShiftState(e.key.keysym.mod);
        if (event.Key == 0) return false;
        break;
      case SDL_WINDOWEVENT:
        event.Form = FormOf(e.window.windowID);
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: event.Kind = TInputEvent::ieClose; break;
          case SDL_WINDOWEVENT_LEAVE: event.Kind = TInputEvent::ieMouseLeaveWindow; break;
          case SDL_WINDOWEVENT_EXPOSED: event.Kind = TInputEvent::ieExpose; break;
          default: return false;
        }
        break;
      default:
        return false;
    }
    // Events that belong to no open form are dropped, such as those still queued after
    // CloseWindow.
    return event.Form != nullptr;
  }

  std::uint32_t FWakeEvent;
  std::atomic<bool> FWakePending{false};
  std::vector<TWindow> FWindows;
};

}  // namespace

std::unique_ptr<TWindowBackend> CreateSDLBackend(std::string& whyNot) {
  // Ctrl+C ends the program as usual instead of becoming an SDL quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNot = std::string("SDL2 cannot open a display: ") + SDL_GetError();
    return nullptr;
  }
  // The value -1 means that SDL has no event numbers left. This path must undo the initialization
  // itself, as no backend exists yet whose destructor would do it.
  const std::uint32_t wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<std::uint32_t>(-1)) {
    whyNot = "SDL2 has no user events left";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<TSDLBackend>(wakeEvent);
}

}  // namespace animgraph
