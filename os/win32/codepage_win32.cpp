// Code page 932 through the system's own converter, MultiByteToWideChar.
#include <windows.h>

#include <string>
#include <string_view>

#include "os/codepage.h"

namespace platform {
namespace {

constexpr UINT kCodePage = 932;
constexpr char16_t kReplacement = 0xFFFD;

// MB_ERR_INVALID_CHARS makes the converter refuse damaged input instead of guessing; wchar_t
// is 16 bits on Windows, so the units go straight into a u16string.
bool ConvertStrict(std::string_view bytes, std::u16string& out) {
  if (bytes.empty())
    return true;
  const int size = static_cast<int>(bytes.size());
  const int needed =
      MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (needed <= 0)
    return false;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                          needed) != needed) {
    return false;
  }
  out.append(wide.begin(), wide.end());
  return true;
}

}  // namespace

std::u16string Cp932ToUtf16(std::string_view text) {
  std::u16string out;
  if (ConvertStrict(text, out))
    return out;
  // Damaged text: walk it one sequence at a time so that exactly the bad bytes are replaced,
  // the same bytes that iconv rejects on Linux (the system's own fallback would substitute
  // other characters, and differently across versions).
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<BYTE>(text[i]);
    if (IsDBCSLeadByteEx(kCodePage, byte) && i + 1 < text.size() &&
        ConvertStrict(text.substr(i, 2), out)) {
      i += 2;
    } else if (ConvertStrict(text.substr(i, 1), out)) {
      i += 1;
    } else {
      out += kReplacement;
      i += 1;
    }
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view text) {
  const std::u16string wide = Cp932ToUtf16(text);
  if (wide.empty())
    return {};
  const std::wstring units(wide.begin(), wide.end());
  const int size = static_cast<int>(units.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, units.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0)
    return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units.data(), size, out.data(), needed, nullptr, nullptr);
  return out;
}

}  // namespace platform
