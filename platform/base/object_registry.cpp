#include "platform/base/object_registry.h"

#include <mutex>
#include <unordered_map>

namespace animgraph {
namespace {

struct TRegistry {
  std::mutex Lock;
  std::unordered_map<const void*, int> Objects;
};

// A function-local static: an object constructed during static
// initialization still finds it, and it outlives every object registered
// after its construction.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterObject(const void* object, int type) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Objects[object] = type;
}

void UnregisterObject(const void* object) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Objects.erase(object);
}

int RegisteredType(const void* object) {
  if (object == nullptr) return 0;
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Objects.find(object);
  return it == r.Objects.end() ? 0 : it->second;
}

}  // namespace animgraph
