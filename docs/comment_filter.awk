# Doxygen's input filter for our headers: their comments are plain // lines,
# which Doxygen skips. A comment block right above a declaration becomes its
# documentation (///), a comment after a member on its line the member's
# (///<), and the block heading a file, before any declaration, the file's.
# Blocks followed by a blank line, a preprocessor line or a brace stay as
# they are.

function flush(next_line,    i, doc, text) {
  if (count == 0) return
  doc = next_line !~ /^[ \t]*($|#|}|namespace )/
  if (!seen_code && !doc) {
    print "/// \\file"
    doc = 1
  }
  for (i = 1; i <= count; i++) {
    text = block[i]
    if (doc) sub(/\/\//, "///", text)
    print text
  }
  count = 0
}

/^[ \t]*\/\// {
  block[++count] = $0
  next
}

{
  flush($0)
  line = $0
  # A comment after a declaration on its line, outside any string.
  if (line ~ /^[^"\/]*[;,][ \t]*\/\/ /) sub(/\/\/ /, "///< ", line)
  print line
  if (line !~ /^[ \t]*($|#)/) seen_code = 1
}

END { flush("") }
