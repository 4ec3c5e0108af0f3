// Indexed PNG pictures of the frame buffer: every pixel keeps its palette index, so a snapshot
// can be read back exactly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace jw {

// Writes frame (320x200 palette indices) as an 8-bit indexed PNG whose 256-entry palette holds
// each 6-bit component v as round(v * 255 / 63). The picture goes through FileWriter: to a
// temporary file beside path (or the file a link at path names) that is renamed over it when
// complete, so a failure leaves no partial file; anything but a plain file is left alone. On
// failure returns false and, when error is given, says why.
bool WritePngSnapshot(const std::string& path, const uint8_t* frame, const uint8_t (*palette)[3],
                      std::string* error);

// Reads back a 320x200 8-bit indexed PNG: its 64000 indices row by row and its palette in
// 8-bit components (entries past the file's palette are black).
bool ReadPngSnapshot(const std::string& path, std::vector<uint8_t>* indices,
                     std::array<std::array<uint8_t, 3>, 256>* palette8, std::string* error);

}  // namespace jw
