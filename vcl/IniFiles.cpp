/*
 * Reads and writes settings as text through the profile service. The integer and boolean methods
 * convert and then go through ReadString and WriteString, so the value length limit and the write
 * error apply to them too.
 */
#include "vcl/IniFiles.h"

#include <cstddef>

#include "os/profile.h"
#include "vcl/SysUtils.h"

namespace {
// The buffer the component library has always read values into; longer values are cut.
constexpr std::size_t kValueBufferSize = 2048;
}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) {
  return platform::Profile().GetPrivateProfileStringA(Section, Ident, Default, kValueBufferSize,
                                                      file_name_);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  if (!platform::Profile().WritePrivateProfileStringA(Section, Ident, Value, file_name_)) {
    throw Exception(file_name_ + " に書き込めません");
  }
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  // The empty default makes a missing key fail conversion just as unreadable text does, so both
  // end in Default; "0x1F" gives 31.
  return IniStrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // For example, "-1" reads as true, while the word "true" does not convert and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}
