// A profile service that records every call and serves values from a table, for the tests of
// TIniFile and of the settings procedures.
#pragma once

#include <climits>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "os/profile.h"
#include "tests/support/fakes.h"

namespace settings_test {

class RecordingProfile : public platform::IProfile {
 public:
  struct Call {
    enum class Kind { kRead, kWrite };
    Kind kind;
    std::string section;
    std::string key;
    std::string text;  // the default of a read, the value of a write
    std::size_t size;  // reads only
    std::string file;
    friend bool operator==(const Call&, const Call&) = default;
    friend void PrintTo(const Call& c, std::ostream* os) {
      *os << (c.kind == Kind::kRead ? "Read(" : "Write(") << c.section << ", " << c.key << ", \""
          << c.text << "\", " << c.size << ", " << c.file << ")";
    }
  };

  static Call Read(std::string section, std::string key, std::string file,
                   std::string default_value = "") {
    return {Call::Kind::kRead, std::move(section), std::move(key), std::move(default_value), 2048,
            std::move(file)};
  }
  static Call Write(std::string section, std::string key, std::string value, std::string file) {
    return {Call::Kind::kWrite, std::move(section), std::move(key), std::move(value), 0,
            std::move(file)};
  }

  std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                       const std::string& default_value, std::size_t size,
                                       const std::string& file) override {
    calls.push_back({Call::Kind::kRead, section, key, default_value, size, file});
    const auto found = values.find({section, key});
    return found != values.end() ? found->second : default_value;
  }

  bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& file) override {
    calls.push_back({Call::Kind::kWrite, section, key, value, 0, file});
    if (writes_++ >= writes_before_failure)
      return false;
    values[{section, key}] = value;
    return true;
  }

  /// Served by reads, keyed by (section, key) exactly as the caller spells them.
  std::map<std::pair<std::string, std::string>, std::string> values;
  /// How many writes succeed before the file turns unwritable for good.
  int writes_before_failure = INT_MAX;
  std::vector<Call> calls;

 private:
  int writes_ = 0;
};

/// Makes `profile` the process-wide profile service for one scope.
class ProfileOverride {
 public:
  explicit ProfileOverride(platform::IProfile& profile)
      : scope_(fakes::With(&platform::Services::profile, &profile)) {}

 private:
  platform::ServicesScope scope_;
};

}  // namespace settings_test
