#include "animgraph/version.h"

namespace animgraph {

// Compiled into the library, so these answer for the library, not for the
// headers of whoever calls them.
TLibraryVersion LibraryVersion() {
  return {ANIMGRAPH_VERSION_MAJOR, ANIMGRAPH_VERSION_MINOR, ANIMGRAPH_VERSION_PATCH};
}

const char* LibraryVersionString() { return ANIMGRAPH_VERSION_STRING; }

}  // namespace animgraph
