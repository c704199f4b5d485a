#include "monitor/temperature.h"

#include <cmath>

std::string TemperatureTip(float t) {
  // t comes from the gauge, limited to 0..100 and always whole; rounding only guards against
  // a caller that hands in something else.
  const long whole = std::lround(t);
  return std::to_string(whole) + "\x81\x8E";
}
