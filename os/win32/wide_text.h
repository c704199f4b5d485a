// UTF-8 (the program's own texts and paths) to and from UTF-16 (the wide Win32 calls), for the
// OS services below the user interface.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

/// `utf8` as UTF-16; bytes that are not UTF-8 become U+FFFD.
inline std::wstring ToUtf16(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (n <= 0)
    return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

/// `utf16` as UTF-8; a lone surrogate becomes U+FFFD.
inline std::string ToUtf8(std::wstring_view utf16) {
  if (utf16.empty())
    return {};
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace platform::win32
