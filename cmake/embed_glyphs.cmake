# Writes OUTPUT, a C++ source holding each glyph picture of GLYPH_DIR as
# stored form data: a 4-byte little-endian length, then the GIF file.
#   cmake -DGLYPH_DIR=... -DOUTPUT=... -P embed_glyphs.cmake
set(glyphs
  Kinekey1GlyphData kinekey1_glyph.gif
  Kinekey1HoverData kinekey1_hover.gif
  Kinekey2GlyphData kinekey2_glyph.gif
  Kinekey2HoverData kinekey2_hover.gif)

set(text "// Generated from the pictures in app/glyphs by cmake/embed_glyphs.cmake.\n#include \"app/glyph_data.h\"\n\nnamespace animgraph {\nnamespace {\n")
set(records "")
list(LENGTH glyphs count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET glyphs ${i} name)
  list(GET glyphs ${j} file)
  file(READ "${GLYPH_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # The length prefix, least significant byte first.
  set(prefix "")
  foreach(shift 0 8 16 24)
    math(EXPR byte "(${size} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND prefix "${byte}, ")
  endforeach()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND text "const std::uint8_t k${name}[] = {\n    ${prefix}\n    ${bytes}};\n")
  string(APPEND records "const TStoredPicture ${name}{k${name}, sizeof k${name}};\n")
endforeach()
string(APPEND text "\n}  // namespace\n\n${records}\n}  // namespace animgraph\n")

# Only a changed text touches the file, so nothing rebuilds needlessly.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
