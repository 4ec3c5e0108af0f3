// A number below n from a source of 32-bit words, every value equally likely: the word times n
// gives the number in its high half; the few products whose low half falls below 2^32 mod n
// would favour some values, so their words are drawn again (multiply-shift with rejection).
#pragma once

#include <cstdint>

namespace jw {

template <typename NextWord>
uint16_t RandomBelowFrom(uint16_t n, NextWord nextWord) {
  if (n == 0) return 0;
  uint64_t product = static_cast<uint64_t>(nextWord()) * n;
  if (static_cast<uint32_t>(product) < n) {
    const uint32_t threshold = static_cast<uint32_t>(-static_cast<uint32_t>(n)) % n;
    while (static_cast<uint32_t>(product) < threshold) {
      product = static_cast<uint64_t>(nextWord()) * n;
    }
  }
  return static_cast<uint16_t>(product >> 32);
}

}  // namespace jw
