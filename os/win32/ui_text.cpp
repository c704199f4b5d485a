/*
 * Converts text between UTF-8 and UTF-16, and between a list of lines and one CR LF text.
 * JoinLines widens each line, SplitLines narrows each one back. Nothing is kept between calls.
 */
#include "os/win32/ui_text.h"

#include <windows.h>

namespace platform::win32 {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty())
    return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only measures; as the length is explicit, no terminating zero is counted or
  // written.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (n <= 0)
    return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty())
    return {};
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0)
    return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring JoinLines(const std::vector<std::string>& lines) {
  std::wstring text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      text += L"\r\n";
    text += Widen(lines[i]);
  }
  return text;
}

std::vector<std::string> SplitLines(std::wstring_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      lines.push_back(Narrow(text.substr(start, i - start)));
      // CR LF is one break, a lone CR or LF also: "a\r\n\nb" gives "a", "", "b".
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
        ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // A final break adds no empty line, so {"a", ""} joined and split again is {"a"}.
  if (start < text.size())
    lines.push_back(Narrow(text.substr(start)));
  return lines;
}

}  // namespace platform::win32
