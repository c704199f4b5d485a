// Code page 932 (Shift-JIS as Windows defines it): the narrow form of the program's own texts.
// The system's converter does the work (iconv "CP932" on Linux, MultiByteToWideChar on Windows),
// so both systems agree on every valid sequence; the rules for damaged input are ours and the
// same on both.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The text as UTF-8. Conversion stops at nothing: every byte that does not start a valid
/// sequence (a stray trail byte, a lead byte whose trail is missing or out of range) becomes
/// one U+FFFD and the conversion goes on with the next byte.
std::string Cp932ToUtf8(std::string_view text);

/// The same text as UTF-16 code units, with the same rule for damaged input.
std::u16string Cp932ToUtf16(std::string_view text);

}  // namespace platform
