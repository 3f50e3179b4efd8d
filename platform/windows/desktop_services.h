#pragma once

// The desktop library's services for the core: text on any canvas through
// FreeType, and the X server's clipboard. They are installed before main
// runs in every program that links animgraph-desktop (its link line keeps
// this file's object in); InstallDesktopServices does it again, for a
// program that removed them.

namespace animgraph {

void InstallDesktopServices();

// True once the start-up ran. The desktop library's link line asks for this
// symbol (its mangled name), so that a static link takes the start-up in.
extern const bool DesktopServicesInstalled;

}  // namespace animgraph
