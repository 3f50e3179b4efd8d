/*
 * Drives the form through a fixed script, alternating synthetic input with timed message running,
 * so each screenshot shows the state the steps before it left.
 */
#include "app/tour.h"

#include <filesystem>

#include "platform/windows/application.h"

namespace animgraph {

std::vector<std::string> RunHeadlessTour(TFormMain& form, THeadlessBackend& screen, const std::string& directory) {
  std::filesystem::create_directories(directory);
  std::vector<std::string> written;
  const auto shoot = [&](const char* name) {
    const std::string path = (std::filesystem::path(directory) / name).string();
    screen.Screenshot(form, path);
    written.push_back(path);
  };
  // Kinekey1's parent is the form, so its bounds serve as form coordinates: 28..161 by 16..73
  // gives the centre (94, 44).
  const TRect push = form.Kinekey1->BoundsRect();
  const int pushX = (push.Left + push.Right) / 2, pushY = (push.Top + push.Bottom) / 2;

  form.Show();
  Application->RunFor(150);
  shoot("1-start.png");
  Application->RunFor(900);
  shoot("2-later-frame.png");
  screen.MouseMove(pushX, pushY, &form);
  Application->RunFor(600);
  shoot("3-hover.png");
  // Kinekey2 starts disabled, so this single toggle enables it; a second click would disable it
  // again before the last shot.
  screen.Click(pushX, pushY, &form);
  // Off the buttons again, so both show their own glyphs.
  screen.MouseMove(form.ClientWidth() / 2, form.ClientHeight() - 10, &form);
  Application->RunFor(900);
  shoot("4-second-enabled.png");
  return written;
}

}  // namespace animgraph
