// The integer text of the settings file against a plain reference built on std::from_chars, and
// every written integer read back.
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "vcl/SysUtils.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Blanks (spaces and tabs) first; then "$", "x", "X", "0x" or "0X" and 1..n hexadecimal digits
// worth at most 32 bits, taken as two's complement; or an optional sign and decimal digits in
// the 32-bit range. Nothing may follow.
std::optional<int> Reference(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  std::size_t mark = 0;
  if (s.starts_with("0x") || s.starts_with("0X"))
    mark = 2;
  else if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X"))
    mark = 1;
  if (mark > 0) {
    const std::string_view digits = s.substr(mark);
    std::uint32_t value = 0;
    // from_chars takes neither a sign nor a prefix in base 16, and reports overflow itself.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      return std::nullopt;
    std::int32_t signed_value = 0;
    std::memcpy(&signed_value, &value, sizeof value);
    return signed_value;
  }
  // from_chars takes "-" but not "+"; after a "+" a digit must follow (no second sign).
  if (s.starts_with("+")) {
    s.remove_prefix(1);
    if (s.empty() || !IsDigit(s.front()))
      return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  if (s.empty() || error != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return value;
}

// A 32-bit value as decimal text, written digit by digit from its magnitude (taken in 64 bits,
// where the most negative value has one): a "-" for negatives, no leading zeros, "0" for zero.
std::string DecimalText(std::int32_t value) {
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> expected = Reference(text);
  FUZZ_CHECK(TryStrToInt(text) == expected);
  for (const int fallback : {0, -1, INT_MIN}) {
    FUZZ_CHECK(StrToIntDef(text, fallback) == expected.value_or(fallback));
    // "0x" in front of a longer text becomes "$", which the parser reads alike.
    FUZZ_CHECK(IniStrToIntDef(text, fallback) == expected.value_or(fallback));
  }
  // Any 32-bit value, as the settings write it, reads back.
  if (size >= 4) {
    std::int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    const std::string written = IntToStr(value);
    FUZZ_CHECK(written == DecimalText(value));
    FUZZ_CHECK(TryStrToInt(written) == value);
    FUZZ_CHECK(IniStrToIntDef(written, value == 0 ? 1 : 0) == value);
  }
  return 0;
}
