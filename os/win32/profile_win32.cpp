#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "os/profile.h"

namespace platform {
namespace {

class Win32Profile final : public IProfile {
 public:
  std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size,
                                       const std::string& file) override {
    if (size == 0)
      return {};
    std::string buffer(std::min<std::size_t>(size, MAXDWORD), '\0');
    const DWORD length =
        ::GetPrivateProfileStringA(section.c_str(), key.c_str(), default_value.c_str(),
                                   buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    buffer.resize(std::min<std::size_t>(length, buffer.size() - 1));
    return buffer;
  }

  bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& file) override {
    return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                        file.c_str()) != FALSE;
  }
};

}  // namespace

IProfile& SystemProfile() {
  static Win32Profile profile;
  return profile;
}

}  // namespace platform
