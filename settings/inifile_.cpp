#include "settings/inifile_.h"

#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

bool StayOnTop = false;

std::string SettingsFileName() {
  // Beside the executable, same base name: the only place the settings are ever looked for.
  return ChangeFileExt(ParamStr(0), ".ini");
}

TWindowSettings ReadWindowSettings() {
  TIniFile ini(SettingsFileName());
  TWindowSettings settings;
  settings.Top = ini.ReadInteger("mainform", "top", 0);
  settings.Left = ini.ReadInteger("mainform", "left", 0);
  settings.Stay = ini.ReadBool("formmein", "stay", false);
  return settings;
}

void WriteWindowSettings(const TWindowSettings& settings) {
  TIniFile ini(SettingsFileName());
  // Each write raises on failure, so a failed key leaves the ones after it unwritten.
  ini.WriteInteger("mainform", "top", settings.Top);
  ini.WriteInteger("mainform", "left", settings.Left);
  ini.WriteBool("formmein", "stay", settings.Stay);
}
