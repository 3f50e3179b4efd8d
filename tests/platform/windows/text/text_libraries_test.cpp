// Text loads FreeType and fontconfig on the first text drawn or font asked
// for; a library that cannot be loaded, or lacks a function, says why.

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/text/text.h"

namespace animgraph {
namespace {

TEST(TextLibraryLoad, LibraryThatCannotServeSaysWhy) {
  struct Case {
    TTextLibrary library;
    const char* file;
    const char* saysFirst;   // the file, named
    const char* saysSecond;  // and what was wrong with it ("" when it serves)
  };
  const Case cases[] = {
      {TTextLibrary::FreeType, "libanimgraph-no-such-freetype.so.6",
       "cannot load libanimgraph-no-such-freetype.so.6 for text: ", "cannot open shared object file"},
      {TTextLibrary::Fontconfig, "libanimgraph-no-such-fontconfig.so.1",
       "cannot load libanimgraph-no-such-fontconfig.so.1 for text: ", "cannot open shared object file"},
      // Libraries that load but are not the one asked for.
      {TTextLibrary::FreeType, "libz.so.1", "libz.so.1", "lacks FT_Init_FreeType"},
      {TTextLibrary::Fontconfig, "libz.so.1", "libz.so.1", "lacks FcInitLoadConfigAndFonts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string why = TextLibraryFault(c.library, c.file);
    EXPECT_NE(why.find(c.saysFirst), std::string::npos) << why;
    EXPECT_NE(why.find(c.saysSecond), std::string::npos) << why;
  }
  // The run-time names serve.
  EXPECT_EQ(TextLibraryFault(TTextLibrary::FreeType, "libfreetype.so.6"), "");
  EXPECT_EQ(TextLibraryFault(TTextLibrary::Fontconfig, "libfontconfig.so.1"), "");
}

}  // namespace
}  // namespace animgraph
