#pragma once

// The message a call fails with, for tests that compare error texts.

#include <string>

#include "platform/base/exception.h"

namespace animgraph::test {

// The message of the exception f raises, or "" when it raises none.
template <class F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

}  // namespace animgraph::test
