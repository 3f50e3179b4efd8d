#pragma once

// Windows without a display: each form's surface is its window, input is
// synthetic. Input methods queue the event and, on the GUI thread, let the
// application handle it (and paint) at once.
//
//   THeadlessBackend& screen = UseHeadlessBackend();   // before any form shows
//   ... build and Show() a form ...
//   screen.MouseMove(40, 30);
//   screen.Click(40, 30);
//   Application->RunFor(200);                          // painters play
//   screen.Screenshot(*form, "/tmp/form.png");

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/backend.h"

namespace animgraph {

class THeadlessBackend : public TWindowBackend {
 public:
  explicit THeadlessBackend(int bitsPerPixel = 24);
  const char* Name() const override { return "headless"; }
  void OpenWindow(TForm& form) override;
  void CloseWindow(TForm& form) override;
  void SetTitle(TForm& form, const std::string& title) override;
  void Present(TForm& form, const TRect& area) override;
  bool PollEvent(TInputEvent& event) override;
  void Wait(int timeoutMs) override;
  void Wake() override;
  int BitsPerPixel() const override { return FBitsPerPixel; }

  // 8 poses as a palette display (the screen's GetDeviceCaps says so too).
  void SetBitsPerPixel(int bits);

  // Synthetic input to form (default: the window opened last that is still
  // open), client coordinates.
  void MouseMove(int x, int y, TForm* form = nullptr);
  void MouseDown(int x, int y, int button = 1, TForm* form = nullptr);
  void MouseUp(int x, int y, int button = 1, TForm* form = nullptr);
  void Click(int x, int y, TForm* form = nullptr);  // move, press, release
  void KeyDown(std::uint32_t key, std::uint32_t shift = 0, TForm* form = nullptr);
  void KeyUp(std::uint32_t key, std::uint32_t shift = 0, TForm* form = nullptr);
  void KeyPress(std::uint32_t key, std::uint32_t shift = 0, TForm* form = nullptr);
  void RequestClose(TForm* form = nullptr);
  // The window loses or regains the desktop's keyboard focus.
  void FocusLost(TForm* form = nullptr);
  void FocusGained(TForm* form = nullptr);
  // Moves the clock synthetic events carry forward (double-click timing).
  void SkipTime(std::uint32_t ms) { FClockOffset += ms; }

  // Saves the form's window surface as PNG.
  void Screenshot(TForm& form, const std::string& fileName);
  std::string Title(const TForm& form) const;
  bool IsOpen(const TForm& form) const;
  TForm* ActiveWindow() const;

  // What Present was asked to show, for checking that only changed areas go.
  int PresentCount() const { return FPresentCount; }
  TRect LastPresented() const { return FLastPresented; }

 private:
  struct TWindow {
    TForm* Form;
    std::string Title;
  };
  void Queue(TInputEvent event, TForm* form);
  int FBitsPerPixel;
  std::vector<TWindow> FWindows;
  std::mutex FLock;  // FEvents, FWoken
  std::condition_variable FWakeSignal;
  std::deque<TInputEvent> FEvents;
  bool FWoken = false;
  std::uint32_t FClockOffset = 0;
  int FPresentCount = 0;
  TRect FLastPresented;
};

}  // namespace animgraph
