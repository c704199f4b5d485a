// INI files through the system's profile functions.
#pragma once

#include <string>
#include <utility>

#include "vcl/Classes.h"

/// One settings file by its full path. Holds no open file and caches nothing: each read is one
/// GetPrivateProfileStringA and each write one WritePrivateProfileStringA of the process-wide
/// profile service (platform::Profile()), so the file is always as the last call left it.
class TIniFile : public TObject {
 public:
  explicit TIniFile(std::string FileName) : file_name_(std::move(FileName)) {}

  const std::string& FileName() const { return file_name_; }

  /// The value, or Default when the file, the section or the key is missing.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default);
  /// Raises Exception("<FileName> に書き込めません") when the file cannot be written.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);

  /// The value read by IniStrToIntDef (decimal, or hexadecimal after "$", "x" or "0x").
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
  /// Writes Value in decimal.
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  /// True exactly when the value reads as an integer other than 0 (Default standing in as
  /// 1 or 0 when it does not read).
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  /// Writes "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

 private:
  std::string file_name_;
};
