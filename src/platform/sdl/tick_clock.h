// The PC timer tick on a real clock: 1193182 / 65536 ticks a second, counted from the start.
// The count is a pure function of the time since the start, so late wake-ups never add up.
#pragma once

#include <cstdint>

namespace jw {

inline constexpr uint64_t TimerClockHz = 1193182;
inline constexpr uint64_t TimerDivisor = 65536;
inline constexpr uint64_t NsPerSecond = 1'000'000'000;

// The number of ticks whose time has come elapsedNs after the start.
constexpr uint64_t TicksDue(uint64_t elapsedNs) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(elapsedNs) * TimerClockHz /
                               (TimerDivisor * NsPerSecond));
}

// The first whole nanosecond at which tick k (k = 1, 2, ...) is due.
constexpr uint64_t TickTimeNs(uint64_t k) {
  const unsigned __int128 scaled = static_cast<unsigned __int128>(k) * TimerDivisor * NsPerSecond;
  return static_cast<uint64_t>((scaled + TimerClockHz - 1) / TimerClockHz);
}

}  // namespace jw
