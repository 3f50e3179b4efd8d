// Kinekey Demo: one small dialog with two animated buttons.
//
//   kinekey-demo                        opens the window (where there is no
//                                       display: the headless tour into demo/
//                                       beside the program)
//   kinekey-demo --headless-tour DIR    the tour into DIR, without a window
//   ... --display-bits 8                the tour on a 256-color display: the
//                                       glyphs are drawn dithered onto the
//                                       color cube

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/form_main.h"
#include "app/tour.h"
#include "gif/startup.h"
#include "platform/windows/application.h"

namespace {

std::string BesideProgram(const char* argv0, const char* name) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0);
  return (self.parent_path() / name).string();
}

int Usage() {
  std::cerr << "usage: kinekey-demo [--headless-tour DIR [--display-bits 8|24]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace animgraph;
  std::string tourDirectory;
  int displayBits = 24;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless-tour") == 0 && i + 1 < argc) {
      tourDirectory = argv[++i];
    } else if (std::strcmp(argv[i], "--display-bits") == 0 && i + 1 < argc &&
               (std::strcmp(argv[i + 1], "8") == 0 || std::strcmp(argv[i + 1], "24") == 0)) {
      displayBits = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (displayBits != 24 && tourDirectory.empty()) return Usage();
  try {
    // The display is opened first, as a desktop has it before any program
    // starts: the library's start-up tests its depth.
    if (!tourDirectory.empty())
      UseHeadlessBackend(displayBits);
    else
      Application->Backend();
    TAnimgraphLibrary library;
    Application->Initialize();
    Application->SetTitle("Kinekey Demo");
    THeadlessBackend* headless = Application->Headless();
    if (headless != nullptr && tourDirectory.empty()) {
      const std::string why = Application->BackendNote().empty() ? "headless backend asked for" : Application->BackendNote();
      tourDirectory = BesideProgram(argv[0], "demo");
      std::cout << "kinekey-demo: " << why << "; playing the demo headless for a few seconds instead" << std::endl;
    }
    TFormMain* form;
    Application->CreateForm(form);
    if (headless == nullptr) {
      Application->Run();
      return 0;
    }
    const auto shots = RunHeadlessTour(*form, *headless, tourDirectory);
    delete form;  // stops the glyphs' painters before the library goes
    for (const std::string& path : shots) std::cout << std::filesystem::proximate(path).string() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "kinekey-demo: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
