// gif_play FILE.gif: plays an animation in a window until the window closes.
// With no display it plays headless (ANIMGRAPH_BACKEND=headless asks for
// that) for as many milliseconds as ANIMGRAPH_PLAY_MS says, default 3000.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <animgraph/gif/document.h>
#include <animgraph/platform/windows/application.h>
#include <animgraph/platform/windows/form.h>

using namespace animgraph;

// A window that shows one image. The image plays on a painter thread into a
// bitmap of its own; each painted frame changes it, and the window repaints
// by drawing it again.
class TPlayerForm : public TForm {
 public:
  explicit TPlayerForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsSingle);
    Image.OnChange = [this](TObject*) { Invalidate(); };
  }
  TAnimgraph Image;

 protected:
  void Paint() override { Image.Draw(Canvas(), TRect{0, 0, Image.GetWidth(), Image.GetHeight()}); }
};

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gif_play FILE.gif\n");
    return 2;
  }
  Application->Initialize();
  Application->SetTitle("gif_play");
  TPlayerForm* form;
  Application->CreateForm(form);
  try {
    form->Image.LoadFromFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gif_play: %s: %s\n", argv[1], e.what());
    return 1;
  }
  form->SetCaption(argv[1]);
  form->SetClientSize(std::max(form->Image.GetWidth(), 64), std::max(form->Image.GetHeight(), 64));

  if (std::string(Application->BackendName()) == "sdl") {
    Application->Run();  // until the window is closed
    return 0;
  }
  if (!Application->BackendNote().empty())
    std::fprintf(stderr, "gif_play: %s; playing headless\n", Application->BackendNote().c_str());
  const char* ms = std::getenv("ANIMGRAPH_PLAY_MS");
  form->Show();
  Application->RunFor(ms ? std::atoi(ms) : 3000);
  return 0;
}
