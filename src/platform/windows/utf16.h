// Paths inside the program are UTF-8 on Windows as everywhere; the system's wide calls take
// UTF-16. These convert between the two.
#pragma once

#include <string>

namespace jw {

// UTF-8 to UTF-16; a byte sequence that is not UTF-8 becomes U+FFFD.
std::wstring Utf16(const std::string& text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::wstring& text);
std::string Utf8(const wchar_t* text);

// The errno value nearest to a Windows error code (GetLastError).
int ErrnoFromWindows(unsigned long error);

}  // namespace jw
