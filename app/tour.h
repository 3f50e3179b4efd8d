#pragma once

// The demo without a display: the window on the headless backend, the
// pointer moved over "Push me!" and clicked by synthetic input, and what the
// window shows saved at each step.

#include <string>
#include <vector>

#include "app/form_main.h"
#include "platform/windows/backends/headless_backend.h"

namespace animgraph {

// Shows form and plays it for a few seconds; answers the PNG files written
// into directory (made when missing), in the order they were taken.
std::vector<std::string> RunHeadlessTour(TFormMain& form, THeadlessBackend& screen, const std::string& directory);

}  // namespace animgraph
