/*
 * Reads the system clock once, so that the local hour, minute, second and hundredths (0 to 99)
 * belong to the same instant.
 */
#include <ctime>

#include "platform/backend.h"

namespace jw {

TimeOfDay LocalTimeOfDay() {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local = {};
  localtime_r(&now.tv_sec, &local);
  constexpr long NsPerHundredth = 10'000'000;
  return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
          static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_nsec / NsPerHundredth)};
}

}  // namespace jw
