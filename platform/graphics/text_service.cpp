/*
 * Keeps one process-wide, unowned pointer to the text functions, swapped atomically, and turns a
 * missing service into an exception when text is first needed.
 */
#include "platform/graphics/text_service.h"

#include <atomic>

#include "platform/base/exception.h"

namespace animgraph {
namespace {

std::atomic<const TTextService*> gTextService{nullptr};

}  // namespace

void SetTextService(const TTextService* service) { gTextService.store(service); }

const TTextService& TextService() {
  // Loaded once, so the pointer tested is also the one returned.
  const TTextService* service = gTextService.load();
  if (service == nullptr)
    throw EInvalidGraphicOperation("Text needs the desktop library: the program does not link animgraph-desktop");
  return *service;
}

}  // namespace animgraph
