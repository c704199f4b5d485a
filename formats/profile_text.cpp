#include "formats/profile_text.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace platform::profile_text {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1A';
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNames(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  }
  return true;
}

std::string_view CutAtNul(std::string_view s) {
  return s.substr(0, s.find('\0'));
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Offsets into the whole text. For key lines, name and value are the trimmed spans.
struct Line {
  enum class Kind { kEmpty, kSection, kKey };
  Kind kind = Kind::kEmpty;
  std::size_t begin = 0;
  std::size_t content_end = 0;  // where the line end starts
  std::size_t end = 0;          // after the line end
  std::string_view name;        // section or key name, as compared
  std::size_t name_end = 0;     // key lines: just after the name as written
  bool has_value = false;       // key lines: an "=" is present
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
};

std::size_t BodyStart(std::string_view text) {
  return text.starts_with(kUtf8Bom) ? 3 : 0;
}

// Parses the line that starts at `pos`; false at the end of the text.
bool ReadLine(std::string_view text, std::size_t pos, Line& line) {
  if (pos >= text.size())
    return false;
  line = Line();
  line.begin = pos;
  std::size_t stop = text.find_first_of("\r\n", pos);
  if (stop == std::string_view::npos)
    stop = text.size();
  line.content_end = stop;
  if (stop < text.size())
    stop += (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2u : 1u;
  line.end = stop;

  const std::string_view content = text.substr(line.begin, line.content_end - line.begin);
  const std::string_view trimmed = Trim(content);
  if (trimmed.empty())
    return true;
  const std::size_t trimmed_begin =
      line.begin + static_cast<std::size_t>(trimmed.data() - content.data());
  const std::size_t close = trimmed.rfind(']');
  if (trimmed.front() == '[' && close != std::string_view::npos && close > 0) {
    line.kind = Line::Kind::kSection;
    line.name = CutAtNul(Trim(trimmed.substr(1, close - 1)));
    return true;
  }
  line.kind = Line::Kind::kKey;
  const std::size_t equals = trimmed.find('=');
  const std::string_view name = Trim(trimmed.substr(0, equals));
  line.name = CutAtNul(name);
  line.name_end = trimmed_begin + name.size();
  if (equals != std::string_view::npos) {
    line.has_value = true;
    const std::string_view after = trimmed.substr(equals + 1);
    const std::string_view value = TrimLeft(after);
    line.value_begin = trimmed_begin + equals + 1 + (after.size() - value.size());
    line.value_end = trimmed_begin + trimmed.size();
  }
  return true;
}

// What one pass over the file finds for a section and key. The pass stops at the key, or at the
// end of the first section of the name, so it holds no more than a few lines at any time.
struct Match {
  bool section_found = false;
  std::optional<Line> key;              // the first key of the name in that section
  std::optional<Line> last_in_section;  // the section's last non-empty line, header included
  std::optional<Line> last_line;        // the file's last line (wanted when no section matched)
};

Match Find(std::string_view text, std::string_view section, std::string_view key) {
  Match match;
  // The lines before the first header form the section without a name.
  bool inside = EqualNames(section, "");
  match.section_found = inside;
  Line line;
  for (std::size_t pos = BodyStart(text); ReadLine(text, pos, line); pos = line.end) {
    match.last_line = line;
    if (line.kind == Line::Kind::kSection) {
      // Only the first section of a name counts: later ones are never read or written.
      if (match.section_found)
        return match;
      inside = EqualNames(line.name, section);
      if (inside) {
        match.section_found = true;
        match.last_in_section = line;
      }
      continue;
    }
    if (!inside || line.kind == Line::Kind::kEmpty)
      continue;
    match.last_in_section = line;
    if (EqualNames(line.name, key)) {
      match.key = line;
      return match;
    }
  }
  return match;
}

std::string_view ValueOf(std::string_view text, const Line& line) {
  return CutAtNul(text.substr(line.value_begin, line.value_end - line.value_begin));
}

// The real functions copy a value into the caller's buffer and remove a pair of quotes
// afterwards, deciding by the uncut length: when the value only just fits, the character
// before the closing quote is lost too.
std::string CopyEntry(std::string_view value, std::size_t size) {
  if (size == 0)
    return {};
  bool quoted = false;
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  std::string out(value.substr(0, size - 1));
  if (quoted && size >= value.size() && !out.empty())
    out.pop_back();
  return out;
}

// Trailing spaces (spaces only) are dropped from a default, but never its first character.
std::string_view TrimDefault(std::string_view value) {
  value = CutAtNul(value);
  while (value.size() > 1 && value.back() == ' ')
    value.remove_suffix(1);
  return value;
}

// Appends rather than "a" + b: g++ 12 at -O3 warns falsely about overlapping copies there.
std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts)
    out.append(part);
  return out;
}

std::string_view LineEndOf(std::string_view text) {
  const std::size_t stop = text.find_first_of("\r\n", BodyStart(text));
  if (stop == std::string_view::npos)
    return kNewFileLineEnd;
  if (text[stop] == '\r') {
    return (stop + 1 < text.size() && text[stop + 1] == '\n') ? "\r\n" : "\r";
  }
  return "\n";
}

// New lines after the line `anchor` (or at the start of the body when there is none), so that
// a file without a final line end still has none afterwards.
Edit InsertLines(std::string_view text, const std::optional<Line>& anchor,
                 std::initializer_list<std::string_view> added) {
  const std::string_view eol = LineEndOf(text);
  std::string block;
  std::size_t at = BodyStart(text);
  if (anchor && anchor->end == anchor->content_end) {
    at = anchor->end;
    for (const std::string_view line : added) {
      block.append(eol);
      block.append(line);
    }
  } else {
    if (anchor)
      at = anchor->end;
    for (const std::string_view line : added) {
      block.append(line);
      block.append(eol);
    }
    // A lone CR right before a line feed would join it into one CR LF, and the empty line that
    // the line feed ends would be gone.
    if (eol == "\r" && at < text.size() && text[at] == '\n')
      block.push_back('\n');
  }
  return {at, 0, std::move(block)};
}

// Any code point below 0x110000, surrogates included (a lone one from a UTF-16 file must come
// back as it was).
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at `pos` (advanced past it): the way back of AppendUtf8. A byte that starts
// no well-formed sequence (overlong, cut short, above U+10FFFF) counts as U+FFFD on its own.
char32_t NextUtf8(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  int length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view default_value, std::size_t size) {
  const Match match = Find(text, Trim(CutAtNul(section)), Trim(CutAtNul(key)));
  if (match.key && match.key->has_value)
    return CopyEntry(ValueOf(text, *match.key), size);
  return CopyEntry(TrimDefault(default_value), size);
}

std::string UnreadableDefault(std::string_view default_value, std::size_t size) {
  if (size == 0)
    return {};
  return std::string(TrimDefault(default_value).substr(0, size - 1));
}

Edit PlanSetString(std::string_view text, std::string_view section, std::string_view key,
                   std::string_view value) {
  // New names are written as asked, less leading blanks; matching ignores blanks at both ends.
  section = TrimLeft(CutAtNul(section));
  key = TrimLeft(CutAtNul(key));
  value = TrimLeft(CutAtNul(value));
  const Match match = Find(text, Trim(section), Trim(key));

  if (!match.section_found) {
    const std::string header = Concat({"[", section, "]"});
    const std::string entry = Concat({key, "=", value});
    return InsertLines(text, match.last_line, {header, entry});
  }
  if (!match.key)
    return InsertLines(text, match.last_in_section, {Concat({key, "=", value})});

  // The old value goes with the blanks after it: the system drops them when it reads the line
  // and writes the line anew, so a value with blanks of its own, written again, stays the same
  // bytes instead of growing by them at every write.
  const Line& line = *match.key;
  if (!line.has_value)
    return {line.name_end, line.content_end - line.name_end, Concat({"=", value})};
  const std::string_view old_value =
      text.substr(line.value_begin, line.content_end - line.value_begin);
  if (ValueOf(text, line) == value || old_value == value)
    return {};
  return {line.value_begin, old_value.size(), std::string(value)};
}

std::string Apply(std::string_view text, const Edit& edit) {
  if (!edit.Changes())
    return std::string(text);
  const std::size_t at = std::min(edit.at, text.size());
  const std::size_t erase = std::min(edit.erase, text.size() - at);
  return Concat({text.substr(0, at), edit.insert, text.substr(at + erase)});
}

std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
  return Apply(text, PlanSetString(text, section, key, value));
}

// ---- Encodings -------------------------------------------------------------------------------

Encoding DetectEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE"))
    return Encoding::kUtf16Le;
  if (bytes.starts_with("\xFE\xFF"))
    return Encoding::kUtf16Be;
  return Encoding::kBytes;
}

DecodedText Decode(std::string_view bytes) {
  DecodedText decoded;
  decoded.encoding = DetectEncoding(bytes);
  if (decoded.encoding == Encoding::kBytes) {
    decoded.text = std::string(bytes);
    return decoded;
  }
  const bool little = decoded.encoding == Encoding::kUtf16Le;
  bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0) {
    decoded.trailing = std::string(bytes.substr(bytes.size() - 1));
    bytes.remove_suffix(1);
  }
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char32_t>(little ? (a | (b << 8)) : ((a << 8) | b));
  };
  const std::size_t units = bytes.size() / 2;
  decoded.text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(decoded.text, c);
  }
  return decoded;
}

std::string Encode(const DecodedText& decoded, std::string_view text) {
  if (decoded.encoding == Encoding::kBytes)
    return std::string(text);
  const bool little = decoded.encoding == Encoding::kUtf16Le;
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  out.reserve(2 + 2 * text.size() + decoded.trailing.size());
  const auto put = [&](char32_t u) {
    const auto hi = static_cast<char>((u >> 8) & 0xFF);
    const auto lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextUtf8(text, pos);
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  out += decoded.trailing;
  return out;
}

}  // namespace platform::profile_text
