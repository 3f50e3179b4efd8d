/*
 * Throws GIFException by value, so a handler for EInvalidGraphic catches it too.
 */
#include "errors/error.h"

namespace animgraph {

void RaiseGIFError(const std::string& message) { throw GIFException(message); }

}  // namespace animgraph
