#pragma once

#include <cstdint>

namespace animgraph {

// a * b / c with a 64-bit intermediate, rounded to the nearest integer,
// halves away from zero; -1 when c is 0.
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t n = static_cast<std::int64_t>(a) * b;
  bool negative = (n < 0) != (c < 0);
  std::int64_t an = n < 0 ? -n : n;
  std::int64_t ac = c < 0 ? -static_cast<std::int64_t>(c) : c;
  std::int64_t q = (an + ac / 2) / ac;
  return static_cast<int>(negative ? -q : q);
}

}  // namespace animgraph
