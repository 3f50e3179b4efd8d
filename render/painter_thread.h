#pragma once

#include <functional>

namespace animgraph {

// True on the thread of a threaded painter while it plays: notifications
// raised there are carried to the GUI thread.
bool OnPainterThread();

// Carries a notification raised on a painter's thread to the GUI thread, as
// a call of that painter: a handler that stops the painter does not wait for
// it (it is blocked in this very call). Raises TPainterImageGone when a
// handler destroyed the image meanwhile, so that the painter's rendering
// unwinds without touching the image again.
void ForwardPainterNotification(const std::function<void()>& notify);

// Not an Exception: no handler on the way catches it; the painter's play
// loop ends on it.
struct TPainterImageGone {};

}  // namespace animgraph
