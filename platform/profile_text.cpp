#include "platform/profile_text.h"

#include <initializer_list>
#include <optional>
#include <vector>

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

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = BodyStart(text);
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    std::size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos)
      stop = text.size();
    line.content_end = stop;
    if (stop < text.size()) {
      stop += (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1;
    }
    line.end = stop;
    pos = stop;

    const std::string_view content = text.substr(line.begin, line.content_end - line.begin);
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty()) {
      lines.push_back(line);
      continue;
    }
    const std::size_t trimmed_begin =
        line.begin + static_cast<std::size_t>(trimmed.data() - content.data());
    const std::size_t close = trimmed.rfind(']');
    if (trimmed.front() == '[' && close != std::string_view::npos && close > 0) {
      line.kind = Line::Kind::kSection;
      line.name = CutAtNul(Trim(trimmed.substr(1, close - 1)));
      lines.push_back(line);
      continue;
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
    lines.push_back(line);
  }
  return lines;
}

// The lines [first, last) of one section; `header` is the index of its "[name]" line, or none
// for the lines before the first header.
struct SectionSpan {
  std::optional<std::size_t> header;
  std::size_t first = 0;
  std::size_t last = 0;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view name) {
  std::optional<std::size_t> header;
  for (;;) {
    const std::size_t first = header ? *header + 1 : 0;
    std::size_t last = first;
    while (last < lines.size() && lines[last].kind != Line::Kind::kSection)
      ++last;
    const std::string_view this_name = header ? lines[*header].name : std::string_view();
    if (EqualNames(this_name, name))
      return SectionSpan{header, first, last};
    if (last >= lines.size())
      return std::nullopt;
    header = last;
  }
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionSpan& section,
                                   std::string_view name) {
  for (std::size_t i = section.first; i < section.last; ++i) {
    if (lines[i].kind == Line::Kind::kKey && EqualNames(lines[i].name, name))
      return i;
  }
  return std::nullopt;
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

// Inserts new lines after the line `anchor` (or at the start of the body when there is none),
// so that a file without a final line end still has none afterwards.
std::string InsertLines(std::string_view text, const std::vector<Line>& lines,
                        std::optional<std::size_t> anchor, const std::vector<std::string>& added) {
  const std::string_view eol = LineEndOf(text);
  std::string block;
  std::size_t at = BodyStart(text);
  if (anchor && lines[*anchor].end == lines[*anchor].content_end) {
    at = lines[*anchor].end;
    for (const std::string& line : added) {
      block.append(eol);
      block.append(line);
    }
  } else {
    if (anchor)
      at = lines[*anchor].end;
    for (const std::string& line : added) {
      block.append(line);
      block.append(eol);
    }
  }
  std::string out(text.substr(0, at));
  out += block;
  out += text.substr(at);
  return out;
}

}  // namespace

std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view default_value, std::size_t size) {
  const std::vector<Line> lines = SplitLines(text);
  if (const auto span = FindSection(lines, Trim(CutAtNul(section)))) {
    if (const auto found = FindKey(lines, *span, Trim(CutAtNul(key)))) {
      if (lines[*found].has_value)
        return CopyEntry(ValueOf(text, lines[*found]), size);
    }
  }
  return CopyEntry(TrimDefault(default_value), size);
}

std::string UnreadableDefault(std::string_view default_value, std::size_t size) {
  if (size == 0)
    return {};
  return std::string(TrimDefault(default_value).substr(0, size - 1));
}

std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
  section = TrimLeft(CutAtNul(section));
  key = TrimLeft(CutAtNul(key));
  value = TrimLeft(CutAtNul(value));
  const std::vector<Line> lines = SplitLines(text);

  const auto span = FindSection(lines, Trim(section));
  if (!span) {
    std::optional<std::size_t> last;
    if (!lines.empty())
      last = lines.size() - 1;
    return InsertLines(text, lines, last, {Concat({"[", section, "]"}), Concat({key, "=", value})});
  }

  if (const auto found = FindKey(lines, *span, Trim(key))) {
    const Line& line = lines[*found];
    std::string out;
    if (line.has_value) {
      if (ValueOf(text, line) == value)
        return std::string(text);
      out = text.substr(0, line.value_begin);
      out += value;
      out += text.substr(line.value_end);
    } else {
      out = text.substr(0, line.name_end);
      out += '=';
      out += value;
      out += text.substr(line.name_end);
    }
    return out;
  }

  std::optional<std::size_t> anchor = span->header;
  for (std::size_t i = span->first; i < span->last; ++i) {
    if (lines[i].kind != Line::Kind::kEmpty)
      anchor = i;
  }
  return InsertLines(text, lines, anchor, {Concat({key, "=", value})});
}

}  // namespace platform::profile_text
