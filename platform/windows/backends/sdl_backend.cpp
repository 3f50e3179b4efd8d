// The SDL2 window system: one SDL window per form. The form's surface is
// copied into the window's own surface where it changed and only those
// rectangles are sent to the display: no renderer, so no GL context and its
// threads (with one, every frame of a glyph cost a full-window render).
//
// SDL2 is opened with dlopen when the first window is asked for, not linked:
// with its display and sound stack it is most of the shared libraries a
// program would map, and the commands that open no window need none of it.
// SDL.h gives only the types and constants here.

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dynamic/dynamic_library.h"
#include "platform/windows/backend.h"
#include "platform/graphics/bitmap.h"
#include "platform/windows/form.h"
#include "platform/windows/messages.h"
#include "platform/threads/thread.h"

namespace animgraph {
namespace {

// The SDL2 functions the backend calls, looked up by name.
#define ANIMGRAPH_SDL_FUNCTIONS(F)                                                                 \
  F(SDL_SetHint) F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_WasInit)                          \
  F(SDL_Quit) F(SDL_GetError) F(SDL_GetCurrentVideoDriver) F(SDL_RegisterEvents)                   \
  F(SDL_CreateWindow) F(SDL_DestroyWindow) F(SDL_SetWindowTitle) F(SDL_GetWindowSurface)           \
  F(SDL_GetWindowFromID) F(SDL_CreateRGBSurfaceWithFormatFrom) F(SDL_UpperBlit) F(SDL_FreeSurface) \
  F(SDL_UpdateWindowSurfaceRects) F(SDL_PollEvent) F(SDL_WaitEvent) F(SDL_WaitEventTimeout)        \
  F(SDL_PushEvent) F(SDL_GetModState)

struct TSDL {
#define ANIMGRAPH_SDL_POINTER(name) decltype(&::name) name = nullptr;
  ANIMGRAPH_SDL_FUNCTIONS(ANIMGRAPH_SDL_POINTER)
#undef ANIMGRAPH_SDL_POINTER
};

// The library stays loaded to the end of the process: SDL2 may leave
// threads and exit handlers behind that run its code.
bool LoadSDL(const char* file, TSDL& sdl, std::string& whyNot) {
  void* library = OpenDynamicLibrary(file, "windows", whyNot);
  if (library == nullptr) return false;
  const char* missing = nullptr;
#define ANIMGRAPH_SDL_LOOKUP(name) ANIMGRAPH_DYNAMIC_LOOKUP(sdl, library, missing, name)
  ANIMGRAPH_SDL_FUNCTIONS(ANIMGRAPH_SDL_LOOKUP)
#undef ANIMGRAPH_SDL_LOOKUP
  return CheckDynamicLibrary(library, file, missing, "windows need", whyNot);
}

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

bool ShowsWindows(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// " at DISPLAY=:5", " at DISPLAY=:5 or WAYLAND_DISPLAY=wayland-0", or nothing.
std::string DisplayNames() {
  std::string names;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    names += (names.empty() ? " at " : " or ") + std::string(variable) + "=" + value;
  }
  return names;
}

// Video init also starts SDL2's D-Bus connection, which only SDL_Quit
// closes; it is ours to close when no other part of SDL2 is in use.
void QuitVideo(const TSDL& sdl) {
  sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (sdl.SDL_WasInit(SDL_INIT_EVERYTHING) == 0) sdl.SDL_Quit();
}

std::uint32_t ShiftState(std::uint16_t mod) {
  return ((mod & KMOD_SHIFT) ? MK_SHIFT : 0) | ((mod & KMOD_CTRL) ? MK_CONTROL : 0);
}

class TSDLBackend : public TWindowBackend {
 public:
  TSDLBackend(const TSDL& sdl, std::uint32_t wakeEvent) : FSDL(sdl), FWakeEvent(wakeEvent) {}
  ~TSDLBackend() override {
    for (TWindow& w : FWindows) Release(w);
    FSDL.SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const char* Name() const override { return "sdl"; }

  void OpenWindow(TForm& form) override {
    if (Find(form) != nullptr) return;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    if (form.Position() == poScreenCenter) x = y = SDL_WINDOWPOS_CENTERED;
    if (form.Position() == poDesigned) {
      x = form.Left();
      y = form.Top();
    }
    std::uint32_t flags = SDL_WINDOW_SHOWN | (form.Resizable() ? SDL_WINDOW_RESIZABLE : 0);
    if (form.BorderStyle() == bsNone) flags |= SDL_WINDOW_BORDERLESS;
    TWindow w{&form, nullptr};
    w.Window = FSDL.SDL_CreateWindow(form.Caption().c_str(), x, y, std::max(1, form.Width()),
                                     std::max(1, form.Height()), flags);
    FWindows.push_back(w);
  }

  void CloseWindow(TForm& form) override {
    for (auto it = FWindows.begin(); it != FWindows.end(); ++it) {
      if (it->Form != &form) continue;
      Release(*it);
      FWindows.erase(it);
      return;
    }
  }

  void SetTitle(TForm& form, const std::string& title) override {
    if (TWindow* w = Find(form); w != nullptr && w->Window != nullptr)
      FSDL.SDL_SetWindowTitle(w->Window, title.c_str());
  }

  void Present(TForm& form, const TRect& area) override {
    TWindow* w = Find(form);
    TPixelMap* pixels = form.Surface().Handle();
    if (w == nullptr || w->Window == nullptr || pixels == nullptr || pixels->BitsPerPixel() != 24) return;
    // The window surface goes stale when the window changes; asking again is cheap.
    SDL_Surface* target = FSDL.SDL_GetWindowSurface(w->Window);
    if (target == nullptr) return;
    const int right = std::min({area.Right, pixels->Width(), target->w});
    const int bottom = std::min({area.Bottom, pixels->Height(), target->h});
    const int left = std::max(0, area.Left), top = std::max(0, area.Top);
    if (left >= right || top >= bottom) return;
    SDL_Rect rect{left, top, right - left, bottom - top};
    SDL_Surface* source = FSDL.SDL_CreateRGBSurfaceWithFormatFrom(pixels->Row(top) + left * 3, rect.w, rect.h, 24,
                                                                  pixels->Stride(), SDL_PIXELFORMAT_BGR24);
    if (source == nullptr) return;
    SDL_Rect at = rect;
    FSDL.SDL_UpperBlit(source, nullptr, target, &at);
    FSDL.SDL_FreeSurface(source);
    FSDL.SDL_UpdateWindowSurfaceRects(w->Window, &rect, 1);
  }

  bool PollEvent(TInputEvent& event) override {
    SDL_Event e;
    while (FSDL.SDL_PollEvent(&e)) {
      if (e.type == FWakeEvent) {
        FWakePending.store(false);
        continue;
      }
      if (Translate(e, event)) return true;
    }
    return false;
  }

  void Wait(int timeoutMs) override {
    if (timeoutMs < 0)
      FSDL.SDL_WaitEvent(nullptr);
    else
      FSDL.SDL_WaitEventTimeout(nullptr, timeoutMs);
  }

  // One wake event in the queue is enough.
  void Wake() override {
    if (FWakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = FWakeEvent;
    if (FSDL.SDL_PushEvent(&e) != 1) FWakePending.store(false);
  }

  int BitsPerPixel() const override { return 24; }

 private:
  struct TWindow {
    TForm* Form;
    SDL_Window* Window;
  };

  void Release(TWindow& w) {
    if (w.Window != nullptr) FSDL.SDL_DestroyWindow(w.Window);
    w.Window = nullptr;
  }

  TWindow* Find(const TForm& form) {
    for (TWindow& w : FWindows)
      if (w.Form == &form) return &w;
    return nullptr;
  }

  TForm* FormOf(std::uint32_t windowId) {
    SDL_Window* window = FSDL.SDL_GetWindowFromID(windowId);
    for (TWindow& w : FWindows)
      if (w.Window == window && window != nullptr) return w.Form;
    return nullptr;
  }

  bool Translate(const SDL_Event& e, TInputEvent& event) {
    event = TInputEvent{};
    event.Time = TimeGetTime();
    switch (e.type) {
      case SDL_MOUSEMOTION:
        event.Kind = TInputEvent::ieMouseMove;
        event.Form = FormOf(e.motion.windowID);
        event.X = e.motion.x;
        event.Y = e.motion.y;
        event.Shift = ShiftState(static_cast<std::uint16_t>(FSDL.SDL_GetModState()));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.Kind = e.type == SDL_MOUSEBUTTONDOWN ? TInputEvent::ieMouseDown : TInputEvent::ieMouseUp;
        event.Form = FormOf(e.button.windowID);
        event.X = e.button.x;
        event.Y = e.button.y;
        event.Button = e.button.button == SDL_BUTTON_RIGHT ? 2 : e.button.button == SDL_BUTTON_MIDDLE ? 3 : 1;
        event.Shift = ShiftState(static_cast<std::uint16_t>(FSDL.SDL_GetModState()));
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
          case SDL_WINDOWEVENT_FOCUS_LOST: event.Kind = TInputEvent::ieFocusLost; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: event.Kind = TInputEvent::ieFocusGained; break;
          default: return false;
        }
        break;
      default:
        return false;
    }
    return event.Form != nullptr;
  }

  TSDL FSDL;
  std::uint32_t FWakeEvent;
  std::atomic<bool> FWakePending{false};
  std::vector<TWindow> FWindows;
};

}  // namespace

std::unique_ptr<TWindowBackend> CreateSDLBackend(std::string& whyNot, const char* library) {
  if (library == nullptr) library = ANIMGRAPH_SDL2_LIBRARY;
  TSDL sdl;
  if (!LoadSDL(library, sdl, whyNot)) return nullptr;
  // Ctrl+C ends the program as usual instead of becoming an SDL quit event.
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Window surfaces without a GL context behind them.
  sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNot = std::string("SDL2 cannot open a display: ") + sdl.SDL_GetError();
    QuitVideo(sdl);
    return nullptr;
  }
  // When no display answers, SDL2 falls back to a driver that shows nothing
  // (offscreen, dummy) or takes the console (kmsdrm, evdev): the program
  // would run for ever without a window. Those count only when the user
  // named a driver in SDL_VIDEODRIVER.
  const char* driver = sdl.SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!ShowsWindows(driver) && (asked == nullptr || *asked == '\0')) {
    whyNot = "no display answers" + DisplayNames() + "; SDL2 offers only its \"" +
             (driver != nullptr ? driver : "") + "\" video driver, which shows no window";
    QuitVideo(sdl);
    return nullptr;
  }
  const std::uint32_t wakeEvent = sdl.SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<std::uint32_t>(-1)) {
    whyNot = "SDL2 has no user events left";
    QuitVideo(sdl);
    return nullptr;
  }
  return std::make_unique<TSDLBackend>(sdl, wakeEvent);
}

}  // namespace animgraph
