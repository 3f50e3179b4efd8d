#pragma once

// The application: its title, its forms and the message loop.
//
//   int main() {
//     Application->Initialize();
//     Application->SetTitle("Kinekey Demo");
//     TFormMain* form;
//     Application->CreateForm(form);      // the first form is the main form
//     Application->Run();                 // until the main form closes
//   }
//
// The loop serves synchronized calls from painter threads, input, and
// pending paints; when there is nothing to do it sleeps in the backend until
// input, a synchronized call or a posted message wakes it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/backend.h"
#include "platform/base/component.h"
#include "platform/windows/form.h"

namespace animgraph {

class THeadlessBackend;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  const char* ClassName() const override { return "TApplication"; }

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& value) { FTitle = value; }

  // Declares the calling thread the GUI thread and picks the backend.
  void Initialize();
  // Makes a form owned by the application; the first one made is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (FMainForm == nullptr) FMainForm = reference;
  }
  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* form) { FMainForm = form; }

  // Shows the main form and loops until Terminate (closing the main form
  // terminates); then destroys the forms the application owns.
  void Run();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Starts a new Run/RunFor after a Terminate (tests).
  void ResetTerminated() { FTerminated = false; }

  // Handles everything pending (synchronized calls, input, paints) without
  // sleeping; answers whether there was anything.
  bool ProcessMessages();
  // One turn of the loop: ProcessMessages, or sleep until woken when idle.
  void HandleMessage();
  // Loops for ms milliseconds (less when terminated).
  void RunFor(int ms);
  // Loops until a turn finds nothing to do, at most maxMs; answers whether
  // it got idle.
  bool RunUntilIdle(int maxMs = 2000);

  // The backend, picked on first use: ANIMGRAPH_BACKEND=headless or =sdl
  // asks for one; otherwise SDL2 when it opens a display, else headless
  // (with ANIMGRAPH_HEADLESS_BITS bits per pixel, 24 unless set).
  TWindowBackend& Backend();
  // "sdl" or "headless".
  const char* BackendName() { return Backend().Name(); }
  // Why headless was taken when SDL2 was possible to ask for (no display,
  // SDL2's error); empty when SDL2 runs or headless was asked for.
  const std::string& BackendNote() const { return FBackendNote; }
  // The headless backend when that is the one in use.
  THeadlessBackend* Headless();
  // Replaces the backend (before any window is open).
  void SetBackend(std::unique_ptr<TWindowBackend> backend);

 private:
  friend class TForm;
  void FormShown(TForm* form);
  void FormGone(TForm* form);
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  std::unique_ptr<TWindowBackend> FBackend;
  std::string FBackendNote;
  std::vector<TForm*> FShownForms;
};

extern TApplication* Application;

// Makes the application use a fresh headless backend (tests, screenshots).
THeadlessBackend& UseHeadlessBackend(int bitsPerPixel = 24);

}  // namespace animgraph
