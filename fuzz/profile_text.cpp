// The profile-file rules over any file up to the size the Linux backend reads, with any names
// and values. The file's bytes come back unchanged through the UTF-16 decoding; a read never
// returns more than the buffer holds; a write changes the bytes of at most one line or adds
// whole lines, and for names and values that fit on a line, the written value reads back,
// writing it again changes nothing, and every other line survives byte for byte, line end
// included.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/profile_text.h"
#include "fuzz/check.h"
#include "os/linux/profile_linux.h"

namespace {

namespace text_rules = platform::profile_text;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The file format's blanks, written down from the format rather than taken from the parser:
// space, tab, CR, LF, VT, FF and the old end-of-file mark 0x1A. A name or a value has them dropped
// at its ends.
constexpr std::string_view kBlanks = " \t\r\n\v\f\x1A";

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// A name or value as the system keeps it: a C string, so whatever follows a NUL is not part of it.
std::string AsCString(const std::string& s) {
  return {s.c_str()};
}
std::string_view WithoutLeadingBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}
std::string_view WithoutTrailingBlanks(std::string_view s) {
  const std::size_t last = s.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// UTF-8 as the decoder writes it: well-formed sequences, and surrogates on their own (three
// bytes each), which stand for the lone surrogates of a UTF-16 file.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t length = 1;
    char32_t c = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    if (s.size() - i < length)
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (next & 0x3F);
    }
    // No overlong forms, nothing past U+10FFFF.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

struct Line {
  std::string_view content;
  std::string_view end;  // "\r\n", "\r", "\n", or empty for a last line without one
  friend bool operator==(const Line&, const Line&) = default;
};

// The file's lines after a UTF-8 mark.
std::vector<Line> Lines(std::string_view text) {
  if (text.starts_with(kBom))
    text.remove_prefix(kBom.size());
  std::vector<Line> lines;
  while (!text.empty()) {
    std::size_t stop = 0;
    while (stop < text.size() && !IsLineEnd(text[stop]))
      ++stop;
    std::size_t after = stop;
    if (after < text.size())
      after += (text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n') ? 2 : 1;
    lines.push_back({text.substr(0, stop), text.substr(stop, after - stop)});
    text.remove_prefix(after);
  }
  return lines;
}

std::string_view FirstLineEnd(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (!line.end.empty())
      return line.end;
  }
  return text_rules::kNewFileLineEnd;
}

// Whatever the names: `after` is `before` with one run of bytes inside one line replaced, or
// bytes put in at one place. Nothing else moves.
void CheckOneChange(std::string_view before, std::string_view after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
    ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  for (std::size_t i = prefix; i < before.size() - suffix; ++i)
    FUZZ_CHECK(!IsLineEnd(before[i]));
}

// Names and values a settings writer can put on one line and find again: no line ends, no "="
// in the key, and no key that would read as a section header or a file's UTF-8 mark.
bool FitsOnALine(std::string_view section, std::string_view key, std::string_view value) {
  for (const std::string_view s : {section, key, value}) {
    for (const char c : s) {
      if (IsLineEnd(c))
        return false;
    }
  }
  // A key line at the very start of a file without a UTF-8 mark would begin with one if the key
  // did, and a reader skips the mark.
  return key.find('=') == std::string_view::npos && !key.starts_with("[") && !key.starts_with(kBom);
}

// The written value as a read returns it: blanks at both ends dropped, one pair of matching
// quotes removed.
std::string ReadsAs(std::string_view value) {
  value = WithoutTrailingBlanks(value);
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// `after`'s lines are `before`'s with the one key line changed in place (line end kept), or with
// the key line, after a header when the section was missing, put in whole at one place, ended
// with the file's first line end. A last line without a line end gets that line end when lines
// are added after it, and the last added line then has none.
void CheckLines(std::string_view before, std::string_view after, const std::string& header,
                const std::string& entry) {
  FUZZ_CHECK(before.starts_with(kBom) == after.starts_with(kBom));
  const std::vector<Line> old_lines = Lines(before);
  const std::vector<Line> new_lines = Lines(after);
  if (new_lines.size() == old_lines.size()) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
      if (old_lines[i] == new_lines[i])
        continue;
      ++changed;
      FUZZ_CHECK(old_lines[i].end == new_lines[i].end);
    }
    FUZZ_CHECK(changed == 1);
    return;
  }
  std::vector<std::string> block;
  if (new_lines.size() == old_lines.size() + 1)
    block = {entry};
  else if (new_lines.size() == old_lines.size() + 2)
    block = {header, entry};
  FUZZ_CHECK(!block.empty());

  // Where the lines went in: a place that explains the new file.
  const std::string_view eol = FirstLineEnd(old_lines);
  const auto explains = [&](std::size_t at) {
    const bool at_open_end = at == old_lines.size() && at > 0 && old_lines.back().end.empty();
    for (std::size_t i = 0; i < new_lines.size(); ++i) {
      Line expected;
      if (i < at) {
        expected = old_lines[i];
        if (at_open_end && i + 1 == at)
          expected.end = eol;
      } else if (i < at + block.size()) {
        expected = {block[i - at], eol};
        if (at_open_end && i + 1 == new_lines.size())
          expected.end = {};
        // A lone CR does not go right before a line feed, which would join the two.
        if (i + 1 == at + block.size() && at < old_lines.size() && eol == "\r" &&
            old_lines[at].content.empty() && old_lines[at].end == "\n") {
          expected.end = "\r\n";
        }
      } else {
        expected = old_lines[i - block.size()];
      }
      if (new_lines[i] != expected)
        return false;
    }
    return true;
  };
  // The lines before the place are kept (the last one's end aside) and so are the lines after
  // it, which bounds the place from both sides.
  std::size_t prefix = 0;
  while (prefix < old_lines.size() && old_lines[prefix] == new_lines[prefix])
    ++prefix;
  std::size_t suffix = 0;
  while (suffix < old_lines.size() &&
         old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix]) {
    ++suffix;
  }
  for (std::size_t at = old_lines.size() - suffix; at <= std::min(prefix + 1, old_lines.size());
       ++at) {
    if (explains(at))
      return;
  }
  FUZZ_CHECK(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t buffer = input.ConsumeIntegralInRange<std::size_t>(0, 300);
  const std::string section = input.ConsumeRandomLengthString(40);
  const std::string key = input.ConsumeRandomLengthString(40);
  const std::string value = input.ConsumeRandomLengthString(80);
  const std::string default_value = input.ConsumeRandomLengthString(40);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  // Larger files are never read as settings (see the Linux backend).
  if (bytes.size() > platform::linux_io::kMaxProfileFileSize)
    return 0;

  // The file's bytes as the rules see them (UTF-16 files in UTF-8), and back unchanged.
  const text_rules::DecodedText decoded = text_rules::Decode(bytes);
  FUZZ_CHECK(text_rules::Encode(decoded, decoded.text) == bytes);
  FUZZ_CHECK(decoded.encoding != text_rules::Encoding::kBytes || decoded.text == bytes);
  const std::string& text = decoded.text;

  // Reading: never more than the buffer holds, and the same twice.
  const std::string read = text_rules::GetString(text, section, key, default_value, buffer);
  FUZZ_CHECK(read.size() + 1 <= (buffer == 0 ? 1 : buffer));
  FUZZ_CHECK(read == text_rules::GetString(text, section, key, default_value, buffer));
  FUZZ_CHECK(text_rules::UnreadableDefault(default_value, buffer).size() + 1 <=
             (buffer == 0 ? 1 : buffer));

  // Writing: one change at one place, whatever was asked.
  const text_rules::Edit edit = text_rules::PlanSetString(text, section, key, value);
  FUZZ_CHECK(edit.at <= text.size() && edit.erase <= text.size() - edit.at);
  const std::string written = text_rules::SetString(text, section, key, value);
  FUZZ_CHECK(text_rules::Apply(text, edit) == written);
  FUZZ_CHECK(edit.Changes() == (written != text));
  CheckOneChange(text, written);
  // A UTF-16 file keeps its encoding: what the rules wrote comes back from the file's bytes,
  // where the new names and value were UTF-8 (other bytes cannot be put in UTF-16).
  if (decoded.encoding != text_rules::Encoding::kBytes && IsUtf8(section) && IsUtf8(key) &&
      IsUtf8(value)) {
    const std::string file = text_rules::Encode(decoded, written);
    FUZZ_CHECK(text_rules::DetectEncoding(file) == decoded.encoding);
    FUZZ_CHECK(text_rules::Decode(file).text == written);
  }

  const std::string section_kept = AsCString(section);
  const std::string key_kept = AsCString(key);
  const std::string value_kept = AsCString(value);
  const std::string_view new_section = WithoutLeadingBlanks(section_kept);
  const std::string_view new_key = WithoutLeadingBlanks(key_kept);
  const std::string_view new_value = WithoutLeadingBlanks(value_kept);
  if (!FitsOnALine(new_section, new_key, new_value))
    return 0;
  // A default that no value on one line can equal.
  const std::string missing = "\n";
  FUZZ_CHECK(text_rules::GetString(written, section, key, missing, written.size() + 2) ==
             ReadsAs(new_value));
  if (written != text) {
    CheckLines(text, written, "[" + std::string(new_section) + "]",
               std::string(new_key) + "=" + std::string(new_value));
  }
  // Writing what the key now holds changes nothing.
  FUZZ_CHECK(!text_rules::PlanSetString(written, section, key, value).Changes());
  return 0;
}
