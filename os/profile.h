// Profile files (INI files): the two calls the settings make, as one replaceable contract.
//
// The file's path is UTF-8, whatever the system's code page (Windows gives it to the wide
// functions). Section and key names and the values written are the program's own texts
// (ASCII); a value read comes back in UTF-8. Section and key names match without regard to
// ASCII case and with blanks around them dropped; the first of several sections or keys of one
// name is the one that counts. Each system keeps the file's encoding: text in the system's
// code page as it was, UTF-16 (with its byte-order mark) as UTF-16.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class IProfile {
 public:
  virtual ~IProfile() = default;

  /// The value of `key` in `section` of the file at the full path `file`, blanks around it
  /// dropped and one pair of matching quotes removed, cut to `size` - 1 bytes; when the file,
  /// the section, the key or its "=" is missing, `default_value` treated the same way.
  virtual std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                               const std::string& default_value, std::size_t size,
                                               const std::string& file) = 0;

  /// Sets `key` in `section` of `file` to `value`, creating the file, the section or the key
  /// when missing and replacing the value in place otherwise; false when the file could not be
  /// written, and then the file is as it was.
  virtual bool WritePrivateProfileStringA(const std::string& section, const std::string& key,
                                          const std::string& value, const std::string& file) = 0;
};

/// The system's profile functions (real ones on Windows, our file implementation on Linux).
IProfile& SystemProfile();

/// The process-wide profile service (see os/services.h).
IProfile& Profile();

}  // namespace platform
