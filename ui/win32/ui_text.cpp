/*
 * Converts text between UTF-8 and UTF-16, and between a list of lines and one CRLF-separated
 * string; both line functions go through the two converters.
 */
#include "ui/win32/ui_text.h"

#include <windows.h>

#include "os/win32/wide_text.h"

namespace platform::win32 {

std::wstring Widen(std::string_view utf8) {
  return ToUtf16(utf8);
}

std::string Narrow(std::wstring_view utf16) {
  return ToUtf8(utf16);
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
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
        ++i;
      // Steps past the whole break: "a", CRLF, LF, "b" gives "a", "" and "b", as the CRLF counts
      // once and the LF ends an empty line.
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size())
    lines.push_back(Narrow(text.substr(start)));
  return lines;
}

}  // namespace platform::win32
