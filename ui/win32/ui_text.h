// UTF-8 (the component layer's texts) to UTF-16 (the W APIs) and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

/// UTF-16 for the wide APIs; malformed UTF-8 becomes U+FFFD instead of failing.
std::wstring Widen(std::string_view utf8);
/// UTF-8 from UTF-16; unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view utf16);

/// An edit control's text: the lines joined with CRLF.
std::wstring JoinLines(const std::vector<std::string>& lines);
/// The lines of an edit control's text. CRLF, lone CR and lone LF all end a line; a break at the
/// very end does not start another line, so JoinLines(SplitLines(t)) keeps every typed line.
std::vector<std::string> SplitLines(std::wstring_view text);

}  // namespace platform::win32
