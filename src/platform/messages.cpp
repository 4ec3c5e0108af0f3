/*
 * Escapes text for display and keeps one file failure at a time, which a later one overwrites and
 * a success clears.
 */
#include "platform/messages.h"

#include <cstdint>

namespace jw {

namespace {

struct FileFailure {
  std::string file, why;
  int number = 0;
};

FileFailure lastFailure;

}  // namespace

std::string Printable(const std::string& text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 32 && byte < 127) {
      shown += c;
    } else {
      shown += "\\x";
      // High half first: byte 27 becomes \x1b.
      shown += Hex[byte >> 4];
      shown += Hex[byte & 15];
    }
  }
  return shown;
}

void NoteFileFailure(const std::string& name, const std::string& why, int number) {
  lastFailure = {name, why, number};
}

void NoteFileSuccess() {
  // An empty file name alone marks that nothing is noted; FileFailureLine tests it before the
  // number.
  lastFailure.file.clear();
}

std::string FileFailureLine(int number) {
  if (lastFailure.file.empty() || number != lastFailure.number) return {};
  return "jewelwell: " + Printable(lastFailure.file) + ": " + Printable(lastFailure.why);
}

}  // namespace jw
