#pragma once

// The event an object raises to say that something happened to it.

#include <functional>

#include "platform/base/object.h"

namespace animgraph {

using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace animgraph
