#pragma once

#include <string>

#include "platform/base/exception.h"

namespace animgraph {

// The one exception class of the GIF library.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// Every library failure is raised here.
[[noreturn]] void RaiseGIFError(const std::string& message);

// Every library warning has this severity.
inline constexpr int kWarningSeverity = 1;

}  // namespace animgraph
