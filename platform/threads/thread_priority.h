/*
 * Numbers the priority levels without gaps, because NiceValue indexes its table by them.
 */
#pragma once

#include <cstdint>

namespace animgraph {

enum TThreadPriority : std::uint8_t {
  tpIdle = 0,
  tpLowest = 1,
  tpLower = 2,
  tpNormal = 3,
  tpHigher = 4,
  tpHighest = 5,
  tpTimeCritical = 6,
};

}  // namespace animgraph
