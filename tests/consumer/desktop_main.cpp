// A program outside the repository that uses the desktop library as
// installed: desktop_consumer OUT.png shows a form with a button on the
// headless backend, saves the form as a PNG and prints how wide its caption
// is (FreeType text, which the desktop library hands the core at start-up).
#include <cstdio>
#include <exception>

#include <animgraph/desktop.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: desktop_consumer OUT.png\n");
    return 2;
  }
  using namespace animgraph;
  try {
    THeadlessBackend& screen = UseHeadlessBackend();
    Application->Initialize();
    TForm* form;
    Application->CreateForm(form);
    form->SetClientSize(120, 50);
    auto* ok = new TButton(form);  // the form owns and frees it
    ok->SetParent(form);
    ok->SetBounds(20, 10, 80, 30);
    ok->SetCaption("OK");
    form->Show();
    Application->RunFor(50);
    screen.Screenshot(*form, argv[1]);
    TBitmap measure;
    measure.SetPixelFormat(pf24bit);
    measure.SetSize(1, 1);
    const int width = measure.Canvas().TextWidth(ok->Caption());
    std::printf("caption %d px wide, animgraph-desktop %s\n", width, LibraryVersionString());
    return width > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "desktop_consumer: %s\n", e.what());
    return 1;
  }
}
