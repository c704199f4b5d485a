#include "settings/inifile_.h"

#include "os/process.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

bool StayOnTop = false;

std::string SettingsFileName() {
  // One place per system, and no other is ever tried: beside the executable with the same base
  // name on Windows; the user's configuration folder on Linux.
  return platform::SettingsFilePath(ChangeFileExt(ParamStr(0), ".ini"));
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
  const std::string path = SettingsFileName();
  platform::PrepareSettingsFile(path);
  TIniFile ini(path);
  // Each write raises on failure, so a failed key leaves the ones after it unwritten.
  ini.WriteInteger("mainform", "top", settings.Top);
  ini.WriteInteger("mainform", "left", settings.Left);
  ini.WriteBool("formmein", "stay", settings.Stay);
}

TAlertSettings ReadAlertSettings() {
  TIniFile ini(SettingsFileName());
  TAlertSettings alerts;
  alerts.Hot = ini.ReadBool("alerts", "hot", true);
  alerts.Health = ini.ReadBool("alerts", "health", true);
  return alerts;
}
