#pragma once

#include <string>

#include <dlfcn.h>

// Libraries the desktop side loads with dlopen when first needed, not links:
// a program that never opens a window, draws text or touches the clipboard
// does not map them, nor what they pull in, at start-up.

namespace animgraph {

// dlopen of file; nullptr when it does not load, with whyNot
// "cannot load FILE for PURPOSE: why".
void* OpenDynamicLibrary(const char* file, const char* purpose, std::string& whyNot);

// After the look-ups: true when none missed. Else the library is closed
// (nothing of it has run yet) and whyNot is "FILE lacks NAME, which NEEDS".
bool CheckDynamicLibrary(void* library, const char* file, const char* missing, const char* needs,
                         std::string& whyNot);

}  // namespace animgraph

// table.name from library, typed as the header declares it; missing keeps
// the first name not found.
#define ANIMGRAPH_DYNAMIC_LOOKUP(table, library, missing, name)                \
  (table).name = reinterpret_cast<decltype(&::name)>(dlsym((library), #name)); \
  if ((table).name == nullptr && (missing) == nullptr) (missing) = #name;
