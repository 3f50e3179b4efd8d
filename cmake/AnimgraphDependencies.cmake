# The libraries the animgraph and animgraph-desktop targets may link, and
# what a program that links the installed libraries needs for each: the CMake
# package the package config looks for, the pkg-config module, and the
# Debian package with its headers and link files. One line per imported target: TARGET|PACKAGE|MODULE|DEBIAN.
# A target of the form PkgConfig::NAME needs no line: it is looked for again
# through pkg-config under the module it was found as.
set(ANIMGRAPH_KNOWN_DEPENDENCIES
  "PNG::PNG|PNG|libpng|libpng-dev"
  "Threads::Threads|Threads||"
  "SDL2::SDL2|SDL2|sdl2|libsdl2-dev"
  "Freetype::Freetype|Freetype|freetype2|libfreetype-dev"
  "Fontconfig::Fontconfig|Fontconfig|fontconfig|libfontconfig-dev"
  "X11::X11|X11|x11|libx11-dev")

# Headers of these libraries stay out of the installed headers: a program
# that links animgraph needs them at link time only.
set(ANIMGRAPH_DEPENDENCY_INCLUDE_REGEX
  "^(SDL[^/]*\\.h|SDL2/.*|ft2build\\.h|freetype/.*|fontconfig/.*|png\\.h|pngconf\\.h|X11/.*|gif_lib\\.h)$")
