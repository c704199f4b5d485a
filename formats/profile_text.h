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

/// One change of a file's text: `erase` bytes at `at` give way to `insert`.
struct Edit {
  std::size_t at = 0;
  std::size_t erase = 0;
  std::string insert;

  /// False when the text stays as it is.
  bool Changes() const { return erase != 0 || !insert.empty(); }
};

/// What WritePrivateProfileStringA(section, key, value) changes in a file holding `text` (empty
/// text for a file that does not exist). Leading blanks of the value are dropped. An existing
/// key gets the value in place of its old one and the blanks that followed it (so writing a
/// value twice gives the same bytes); a key without "=" gets "=" and the value; a missing key
/// becomes a line "key=value" after the section's last non-empty line; a missing section is
/// appended as "[section]" and that key line. Added lines use the file's first line end (CR LF
/// in a file without one; a lone CR that would come right before a line feed becomes CR LF, so
/// that the line feed keeps its empty line) and keep a missing final line end missing. Every other
/// byte stays as it was, and nothing changes when the key already holds the value. The text is read
/// once, front to back, and only as far as the answer needs.
Edit PlanSetString(std::string_view text, std::string_view section, std::string_view key,
                   std::string_view value);

/// `text` with `edit` made.
std::string Apply(std::string_view text, const Edit& edit);

/// The file's text after WritePrivateProfileStringA(section, key, value): Apply(text,
/// PlanSetString(text, section, key, value)).
std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// ---- Encodings -------------------------------------------------------------------------------
// The rules work on bytes in which the blanks, brackets, "=" and line ends are ASCII: the
// system's code page or UTF-8 as they are. A file that starts with a UTF-16 byte-order mark is
// UTF-16 throughout, and the system reads and writes it as such: it is taken to UTF-8 for the
// rules and back for the write.

enum class Encoding {
  kBytes,    ///< code page or UTF-8 (with or without its mark): the rules' own form
  kUtf16Le,  ///< starts with FF FE
  kUtf16Be,  ///< starts with FE FF
};

/// The encoding the file's first bytes announce.
Encoding DetectEncoding(std::string_view bytes);

/// A UTF-16 file's contents in the rules' form, and what is needed to write them back.
struct DecodedText {
  Encoding encoding = Encoding::kBytes;
  std::string text;      ///< UTF-8, the mark left out
  std::string trailing;  ///< an odd last byte (no whole UTF-16 unit), kept as it was
};

/// The file's bytes for the rules: UTF-16 (without its mark) in UTF-8, where a lone surrogate
/// is written as its own three bytes so that the way back gives it again; other files as they
/// are.
DecodedText Decode(std::string_view bytes);

/// The file's bytes for the rules' `text`: the way back of Decode (the mark, the text in the
/// file's encoding, the odd byte). Bytes of `text` that are not UTF-8 become U+FFFD.
std::string Encode(const DecodedText& decoded, std::string_view text);

}  // namespace platform::profile_text
