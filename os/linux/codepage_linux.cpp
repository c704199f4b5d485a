// Code page 932 through glibc's iconv: decoded to code points, then written as UTF-8 or UTF-16.
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_order.h"
#include "os/codepage.h"
#include "os/linux/unique_fd.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Without glibc's CP932 module (a trimmed system) the text still shows: the ASCII half of the
// code page is ASCII, everything else becomes the replacement character.
std::u32string DecodeAsciiOnly(std::string_view text) {
  std::u32string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    out.push_back(byte < 0x80 ? static_cast<char32_t>(byte) : kReplacement);
  }
  return out;
}

// Code points out of iconv (UCS-4LE, which glibc converts itself; its UTF-32 module would be one
// more library loaded at start-up), so that the two encoders below need no second conversion.
std::u32string DecodeCp932(std::string_view text) {
  // One conversion descriptor per call: iconv keeps state in it, and the texts are a few bytes.
  const linux_io::UniqueIconv cd(iconv_open("UCS-4LE", "CP932"));
  if (!cd)
    return DecodeAsciiOnly(text);
  std::u32string out;
  out.reserve(text.size());
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::vector<char> buffer(4 * (text.size() + 1));
  while (in_left > 0) {
    char* out_ptr = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t result = iconv(cd.get(), &in, &in_left, &out_ptr, &out_left);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    const std::size_t produced = buffer.size() - out_left;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                              produced);
    for (std::size_t i = 0; i + 4 <= produced; i += 4) {
      out.push_back(LoadLe32(bytes, i));
    }
    if (error == EILSEQ || error == EINVAL) {
      // A byte that starts no valid sequence (or a lead byte cut off at the end): replace that
      // one byte and go on, as the Windows side does.
      out.push_back(kReplacement);
      ++in;
      --in_left;
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    } else if (error != 0 && error != E2BIG) {
      // Nothing else is documented for a stateless code page; give up on the rest rather
      // than loop.
      out.append(in_left, kReplacement);
      break;
    }
  }
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  for (char32_t c : DecodeCp932(text)) {
    const auto byte = [](char32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
    if (c < 0x80) {
      out += byte(c);
    } else if (c < 0x800) {
      out += byte(0xC0 | (c >> 6));
      out += byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += byte(0xE0 | (c >> 12));
      out += byte(0x80 | ((c >> 6) & 0x3F));
      out += byte(0x80 | (c & 0x3F));
    } else {
      out += byte(0xF0 | (c >> 18));
      out += byte(0x80 | ((c >> 12) & 0x3F));
      out += byte(0x80 | ((c >> 6) & 0x3F));
      out += byte(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Cp932ToUtf16(std::string_view text) {
  std::u16string out;
  for (char32_t c : DecodeCp932(text)) {
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      const char32_t v = c - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

}  // namespace platform
