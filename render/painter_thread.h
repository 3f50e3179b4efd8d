#pragma once

namespace animgraph {

// True on the thread of a threaded painter while it plays: notifications
// raised there are carried to the GUI thread.
bool OnPainterThread();

}  // namespace animgraph
