// Texts are 8-bit characters; a std::string stands in for a length byte and its characters, with
// each use keeping to its own capacity.
#pragma once

#include <cstdint>
#include <string>

namespace jw {

// The decimal text of value: "-" for a negative value, then the digits without leading zeros.
std::string IntToText(int32_t value);

}  // namespace jw
