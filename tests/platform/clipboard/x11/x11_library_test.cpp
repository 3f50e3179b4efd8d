// The X11 clipboard loads libX11 when the first clipboard opens; a library
// that cannot be loaded, or lacks a function, is an error that says why.

#include <gtest/gtest.h>

#include <string>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/x11/x11_clipboard.h"

namespace animgraph {
namespace {

TEST(X11ClipboardLoad, LibraryThatCannotServeIsAnErrorThatSaysWhy) {
  struct Case {
    const char* library;
    const char* saysFirst;   // the file, named
    const char* saysSecond;  // and what was wrong with it
  };
  const Case cases[] = {
      {"libanimgraph-no-such-x11.so.6", "cannot load libanimgraph-no-such-x11.so.6 for the clipboard: ",
       "cannot open shared object file"},
      // A library that loads but is not Xlib.
      {"libz.so.1", "libz.so.1", "lacks XOpenDisplay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    try {
      // A display no server answers: the library is the first thing to fail.
      TX11Clipboard clipboard(":97", {}, c.library);
      ADD_FAILURE() << "a clipboard without Xlib opened";
    } catch (const EClipboardException& e) {
      const std::string why = e.what();
      EXPECT_NE(why.find(c.saysFirst), std::string::npos) << why;
      EXPECT_NE(why.find(c.saysSecond), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace animgraph
