// A path as the program's text (UTF-8 everywhere: on Windows the system's paths are UTF-16,
// and std::filesystem's narrow strings there are the ANSI code page, which cannot hold every
// name) and back.
#pragma once

#include <filesystem>
#include <string>

namespace jw {

inline std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

inline std::filesystem::path TextPath(const std::string& text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::path(text);
#endif
}

}  // namespace jw
