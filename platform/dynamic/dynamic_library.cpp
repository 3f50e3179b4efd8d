/*
 * Turns a library that will not load, or that lacks a function, into a false or null result with a
 * readable reason in whyNot.
 */
#include "platform/dynamic/dynamic_library.h"

namespace animgraph {

void* OpenDynamicLibrary(const char* file, const char* purpose, std::string& whyNot) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message once read, so a second call would return null.
    const char* error = dlerror();
    whyNot = std::string("cannot load ") + file + " for " + purpose + ": " + (error != nullptr ? error : "dlopen failed");
  }
  return library;
}

bool CheckDynamicLibrary(void* library, const char* file, const char* missing, const char* needs,
                         std::string& whyNot) {
  if (missing == nullptr) return true;
  dlclose(library);
  whyNot = std::string(file) + " lacks " + missing + ", which " + needs;
  return false;
}

}  // namespace animgraph
