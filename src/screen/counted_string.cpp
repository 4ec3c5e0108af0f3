#include "screen/counted_string.h"

namespace jw {

std::string IntToText(int32_t value) {
  // The magnitude is taken in 64 bits so that the most negative value has one too.
  int64_t magnitude = value;
  const bool negative = magnitude < 0;
  if (negative) magnitude = -magnitude;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

}  // namespace jw
