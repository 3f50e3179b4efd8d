/*
 * Checks what the library sets up around itself: numbers for clipboard format names, the table
 * from file extensions and clipboard formats to graphic classes, and the flags for palette
 * displays. The first tests use a registry of their own or classes made for the test. The start-up
 * tests build a TAnimgraphLibrary in an inner block, look at the global state while it lives and,
 * for the registrations, again after its destructor has run. That state is shared by the whole
 * program, so class registrations are taken back and the display flags restored.
 */
#include <gtest/gtest.h>

#include <string>

#include "gif/document.h"
#include "gif/startup.h"
#include "gif/types.h"
#include "platform/clipboard/clipboard_format.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/picture.h"

namespace animgraph {
namespace {

TEST(ClipboardFormats, NamesGetNumbersFrom0xC000AndKeepThem) {
  TClipboardFormatRegistry registry;
  EXPECT_EQ(registry.Register("GIF Image"), 0xC000);
  EXPECT_EQ(registry.Register("Rich Text"), 0xC001);
  EXPECT_EQ(registry.Register("gif image"), 0xC000);  // names are compared without letter case
  EXPECT_EQ(registry.NameOf(0xC000), "GIF Image");
  EXPECT_EQ(registry.NameOf(0xC002), "");
  EXPECT_EQ(registry.NameOf(1), "");
  EXPECT_EQ(registry.Register(""), 0);
}

TEST(ClipboardFormats, RunsOutAfterTheLastNumber) {
  TClipboardFormatRegistry registry;
  // 0x4000 is 16384 names, which fill 0xC000 to 0xFFFF to the last; the next new name gets 0,
  // while names already known still find their number.
  for (int i = 0; i < 0x4000; ++i) ASSERT_EQ(registry.Register("format " + std::to_string(i)), 0xC000 + i);
  EXPECT_EQ(registry.Register("one more"), 0);
  EXPECT_EQ(registry.Register("format 5"), 0xC005);
  EXPECT_EQ(registry.NameOf(0xFFFF), "format 16383");
}

TEST(PictureRegistry, FindsClassesByExtensionAndClipboardFormat) {
  // The addresses are what matters here: lookups are compared by pointer, and static keeps both
  // objects alive as long as the program-wide table may point at them.
  static const TGraphicClassRec first{"First", nullptr}, second{"Second", nullptr};
  TPicture::RegisterFileFormat("abc", "First pictures", &first);
  TPicture::RegisterFileFormat("ABC", "Second pictures", &second);
  TPicture::RegisterClipboardFormat(0xC123, &first);
  EXPECT_EQ(TPicture::FileFormatClass("Abc"), &second);  // the later one wins
  EXPECT_EQ(TPicture::FileFormatDescription("abc"), "Second pictures");
  EXPECT_EQ(TPicture::ClipboardFormatClass(0xC123), &first);
  TPicture::UnregisterGraphicClass(&second);
  EXPECT_EQ(TPicture::FileFormatClass("abc"), &first);
  TPicture::UnregisterGraphicClass(&first);
  EXPECT_EQ(TPicture::FileFormatClass("abc"), nullptr);
  EXPECT_EQ(TPicture::ClipboardFormatClass(0xC123), nullptr);
}

TEST(LibraryStartUp, RegistersTheFormatAndTheClipboardNameAndUnregisters) {
  {
    TAnimgraphLibrary library;
    ASSERT_EQ(TPicture::FileFormatClass("gif"), &AnimgraphGraphicClass);
    EXPECT_EQ(TPicture::FileFormatDescription("GIF"), "GIF Image");
    EXPECT_GE(GifClipboardFormat, 0xC000);
    EXPECT_EQ(GetClipboardFormatName(GifClipboardFormat), "GIF Image");
    EXPECT_EQ(RegisterClipboardFormatA("GIF Image"), GifClipboardFormat);
    EXPECT_EQ(TPicture::ClipboardFormatClass(GifClipboardFormat), &AnimgraphGraphicClass);
    std::unique_ptr<TGraphic> made = AnimgraphGraphicClass.Create();
    EXPECT_NE(dynamic_cast<TAnimgraph*>(made.get()), nullptr);
    // Once per program: a second start-up adds nothing.
    InitializeAnimgraph();
    // Counted over the whole list, since a lookup by extension would find the class just as well
    // with two entries.
    int entries = 0;
    for (const TFileFormat& f : TPicture::FileFormats()) entries += f.Class == &AnimgraphGraphicClass;
    EXPECT_EQ(entries, 1);
  }
  EXPECT_EQ(TPicture::FileFormatClass("gif"), nullptr);
  EXPECT_EQ(TPicture::ClipboardFormatClass(GifClipboardFormat), nullptr);
}

TEST(LibraryStartUp, PaletteDisplayWhenTheScreenHasEightBitsOrFewer) {
  const bool savedPalette = IsPaletteDisplay, savedDither = AutoDitherActive;
  for (int bits : {1, 4, 8, 15, 16, 24, 32}) {
    SetScreenBitsPerPixel(bits);
    {
      // Built anew for each depth, because the flags are set during start-up from the depth in
      // force at that moment.
      TAnimgraphLibrary library;
      EXPECT_EQ(IsPaletteDisplay, bits <= 8) << bits;
      EXPECT_EQ(AutoDitherActive, bits <= 8) << bits;
    }
  }
  SetScreenBitsPerPixel(24);
  IsPaletteDisplay = savedPalette;
  AutoDitherActive = savedDither;
}

}  // namespace
}  // namespace animgraph
