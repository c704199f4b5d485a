#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "os/profile.h"
#include "os/win32/wide_text.h"

namespace platform {
namespace {

// The wide functions, so that a path outside the system code page still names the file. The
// file's bytes stay as the system writes them: a file it finds in the code page stays in the
// code page, a UTF-16 one stays UTF-16.
class Win32Profile final : public IProfile {
 public:
  std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size,
                                       const std::string& file) override {
    if (size == 0)
      return {};
    // The size counts narrow bytes; a UTF-16 unit never takes fewer, so the cut below is the
    // one that decides.
    std::wstring buffer(std::min<std::size_t>(size, MAXDWORD), L'\0');
    const DWORD length =
        ::GetPrivateProfileStringW(win32::ToUtf16(section).c_str(), win32::ToUtf16(key).c_str(),
                                   win32::ToUtf16(default_value).c_str(), buffer.data(),
                                   static_cast<DWORD>(buffer.size()), win32::ToUtf16(file).c_str());
    buffer.resize(std::min<std::size_t>(length, buffer.size() - 1));
    std::string value = win32::ToUtf8(buffer);
    if (value.size() > size - 1) {
      // Never half a character: back to the start of the one the cut falls into.
      std::size_t cut = size - 1;
      while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
      value.resize(cut);
    }
    return value;
  }

  bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& file) override {
    return ::WritePrivateProfileStringW(win32::ToUtf16(section).c_str(),
                                        win32::ToUtf16(key).c_str(), win32::ToUtf16(value).c_str(),
                                        win32::ToUtf16(file).c_str()) != FALSE;
  }
};

}  // namespace

IProfile& SystemProfile() {
  static Win32Profile profile;
  return profile;
}

}  // namespace platform
