#pragma once

// Where forms become windows. The application picks one backend: SDL2 when
// a display is there, the headless one otherwise (or when ANIMGRAPH_BACKEND
// is "headless"). Nothing above this layer sees SDL.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/graphic.h"

namespace animgraph {

class TForm;

// Input in a form's client coordinates.
struct TInputEvent {
  enum TKind {
    ieMouseMove,
    ieMouseDown,
    ieMouseUp,
    ieKeyDown,
    ieKeyUp,
    ieClose,
    ieExpose,
    ieMouseLeaveWindow,
    ieFocusLost,   // the window stopped being the one that takes the keys
    ieFocusGained  // it is again
  };
  TKind Kind = ieMouseMove;
  TForm* Form = nullptr;
  int X = 0, Y = 0;
  int Button = 1;            // 1 left, 2 right, 3 middle
  std::uint32_t Key = 0;     // a VK_ code
  std::uint32_t Shift = 0;   // MK_SHIFT, MK_CONTROL
  std::uint32_t Time = 0;    // TimeGetTime of the event
};

class TWindowBackend {
 public:
  virtual ~TWindowBackend() = default;
  // "sdl" or "headless".
  virtual const char* Name() const = 0;
  // A window of exactly the form's client size with its caption.
  virtual void OpenWindow(TForm& form) = 0;
  virtual void CloseWindow(TForm& form) = 0;
  virtual void SetTitle(TForm& form, const std::string& title) = 0;
  // Shows area (surface coordinates) of the form's surface.
  virtual void Present(TForm& form, const TRect& area) = 0;
  // The next input event without waiting; false when there is none.
  virtual bool PollEvent(TInputEvent& event) = 0;
  // Sleeps until input arrives, the GUI thread is woken (a synchronized call,
  // a posted message) or timeoutMs (-1: no limit) has passed.
  virtual void Wait(int timeoutMs) = 0;
  // Ends a Wait from any thread (the GUI thread's wake hook calls it).
  virtual void Wake() = 0;
  // Bits per pixel of the display.
  virtual int BitsPerPixel() const = 0;
  // Two left presses within this time count as a double click.
  virtual std::uint32_t DoubleClickTime() const { return 500; }
};

// None (and why in whyNot) when SDL2 cannot be loaded or cannot give a video
// display. library: the SDL2 shared library to load; null for the one the
// build found (loaded from the usual library path on first use).
std::unique_ptr<TWindowBackend> CreateSDLBackend(std::string& whyNot, const char* library = nullptr);

}  // namespace animgraph
