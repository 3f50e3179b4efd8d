// The SDL2 backend loads SDL2 when a window is first asked for; a library
// that cannot be loaded, or lacks a function, gives no backend and says why.

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/backend.h"

namespace animgraph {
namespace {

TEST(SDLBackendLoad, LibraryThatCannotServeGivesNoBackendAndSaysWhy) {
  struct Case {
    const char* library;
    const char* saysFirst;   // the file, named
    const char* saysSecond;  // and what was wrong with it
  };
  const Case cases[] = {
      {"libanimgraph-no-such-sdl.so.0", "cannot load libanimgraph-no-such-sdl.so.0",
       "cannot open shared object file"},
      // A library that loads but is not SDL2.
      {"libz.so.1", "libz.so.1", "lacks SDL_SetHint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    std::string whyNot;
    EXPECT_EQ(CreateSDLBackend(whyNot, c.library), nullptr);
    EXPECT_NE(whyNot.find(c.saysFirst), std::string::npos) << whyNot;
    EXPECT_NE(whyNot.find(c.saysSecond), std::string::npos) << whyNot;
  }
}

}  // namespace
}  // namespace animgraph
