// The profile-file rules over the file's bytes: pure functions, text in, value or new text out.
// Linux serves the profile contract with these; under Wine they are checked against the real
// functions on one table of files.
//
// The file is a sequence of lines ended by CR LF, LF or CR. After dropping blanks (space, tab,
// CR, LF, VT, FF and the old end-of-file mark 0x1A) at both ends, a line is empty, a section
// header "[name]" (up to the last "]"; the name's blanks are dropped too), or a key line:
// "name=value" or a bare name without value. Lines before the first header form a section
// without a name. Comment lines (";...") are simply key lines whose names nobody asks for.
// Names compare without regard to ASCII case; the first section of a name and, inside it, the
// first key of a name are the ones read and written. A NUL byte ends a name or a value, as it
// ends the C strings the real functions keep them in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::profile_text {

/// The line end of a file that has none yet (new files), as Windows writes them.
inline constexpr std::string_view kNewFileLineEnd = "\r\n";

/// What GetPrivateProfileStringA returns for a file holding `text` (empty text for a file that
/// does not exist): the key's value with one pair of matching quotes removed, or the default
/// (its trailing spaces dropped, then unquoted alike) when the section, the key or its "=" is
/// missing; either cut to `size` - 1 bytes.
std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view default_value, std::size_t size);

/// What GetPrivateProfileStringA returns when the file exists but cannot be read: the default
/// with its trailing spaces dropped, quotes kept, cut to `size` - 1 bytes.
std::string UnreadableDefault(std::string_view default_value, std::size_t size);

/// The file's text after WritePrivateProfileStringA(section, key, value) (empty text for a
/// file that does not exist). Leading blanks of the value are dropped. An existing key gets the
/// value in place of its old one; a missing key becomes a line "key=value" after the section's
/// last non-empty line; a missing section is appended as "[section]" and that key line. Added
/// lines use the file's first line end (CR LF in a file without one; a lone CR that would come
/// right before a line feed becomes CR LF, so that the line feed keeps its empty line) and keep a
/// missing final line end missing. Every other byte stays as it was, and the text comes back
/// unchanged when the key already holds the value.
std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace platform::profile_text
