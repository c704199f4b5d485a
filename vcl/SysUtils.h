// File names, the program's own path and integer text, as the units use them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// FileName with its extension replaced by Extension: everything from the last "." that comes
/// after the last path separator ("\", ":" and, for Linux paths, "/") is replaced; a name
/// without such a "." gets Extension appended.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);

/// Index 0: the running executable's full path as the system reports it, or "" if it will not
/// say. The program takes no command-line arguments, so every other index gives "".
std::string ParamStr(int Index);

/// Decimal text of Value: "-" when negative, no sign otherwise, no leading zeros.
std::string IntToStr(int Value);

/// Converts S: leading blanks, then either an optional "+" or "-" with decimal digits in the
/// signed 32-bit range, or a hexadecimal mark ("$", "x", "X", "0x", "0X") without a sign and
/// hexadecimal digits worth at most 32 bits, read as two's complement. Nothing may follow.
std::optional<int> TryStrToInt(std::string_view S);

/// TryStrToInt(S), or Default when S does not convert.
int StrToIntDef(std::string_view S, int Default);

/// How a settings value becomes an integer: a text longer than 2 characters that starts with
/// "0x" or "0X" has those two replaced by "$", then StrToIntDef.
int IniStrToIntDef(std::string_view Text, int Default);
