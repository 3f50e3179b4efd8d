#!/bin/sh
# A shared libanimgraph exports what is in namespace animgraph and nothing
# else: no instances of standard templates, no helpers of other libraries.
# Usage: exports_test.sh LIBRARY.so
set -eu
lib=$1
all=$(nm -D --defined-only "$lib" | awk '{print $3}' | c++filt)
count=$(printf '%s\n' "$all" | grep -c . || true)
[ "$count" -gt 100 ] || { echo "exports_test: only $count symbols in $lib" >&2; exit 1; }
strays=$(printf '%s\n' "$all" |
  grep -Ev '^(((typeinfo name|typeinfo|vtable|construction vtable|VTT|guard variable) for |((non-)?virtual|covariant return) thunk to )?animgraph::)' || true)
if [ -n "$strays" ]; then
  echo "exports_test: $lib exports symbols outside namespace animgraph:" >&2
  printf '%s\n' "$strays" | head -20 >&2
  exit 1
fi
echo "$count symbols, all in namespace animgraph"
