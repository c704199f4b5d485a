#include "vcl/SysUtils.h"

#include "os/process.h"

#include <cstdint>

namespace {

bool IsSeparator(char c) {
  // "/" is not a separator in a Windows path, but no Windows file name can contain it, so
  // treating it as one changes nothing there and is right for Linux paths.
  return c == '\\' || c == ':' || c == '/';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads digits of `base` up to the end of `s`; nullopt when there are none, when anything else
// follows, or as soon as the value passes `limit` (so long runs of digits cannot overflow).
std::optional<std::uint64_t> ReadDigits(std::string_view s, int base, std::uint64_t limit) {
  if (s.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    const int digit = DigitValue(c);
    if (digit < 0 || digit >= base)
      return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > limit)
      return std::nullopt;
  }
  return value;
}

}  // namespace

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
  std::size_t cut = FileName.size();
  for (std::size_t i = FileName.size(); i > 0; --i) {
    const char c = FileName[i - 1];
    if (IsSeparator(c))
      break;
    if (c == '.') {
      cut = i - 1;
      break;
    }
  }
  std::string result(FileName.substr(0, cut));
  result += Extension;
  return result;
}

std::string IntToStr(int Value) {
  return std::to_string(Value);
}

std::optional<int> TryStrToInt(std::string_view S) {
  std::size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t'))
    ++i;
  std::string_view rest = S.substr(i);

  std::size_t mark = 0;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    mark = 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    mark = 2;
  }
  if (mark > 0) {
    const auto value = ReadDigits(rest.substr(mark), 16, 0xFFFFFFFFu);
    if (!value)
      return std::nullopt;
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(*value)));
  }

  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  const auto value = ReadDigits(rest, 10, limit);
  if (!value)
    return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(*value);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int StrToIntDef(std::string_view S, int Default) {
  return TryStrToInt(S).value_or(Default);
}

int IniStrToIntDef(std::string_view Text, int Default) {
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    std::string rewritten = "$";
    rewritten += Text.substr(2);
    return StrToIntDef(rewritten, Default);
  }
  return StrToIntDef(Text, Default);
}

std::string ParamStr(int Index) {
  return Index == 0 ? platform::ExecutablePath() : std::string();
}
