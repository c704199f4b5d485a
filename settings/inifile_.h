// The settings file: the monitor window's place and the always-on-top choice, kept between runs.
// The file's rules live here; the monitor window applies them through LoadSettings/SaveSettings.
#pragma once

#include <string>

/// The always-on-top choice; false at start, set by LoadSettings and the monitor window's box.
extern bool StayOnTop;

/// What the file holds, with the defaults of a missing file or key.
struct TWindowSettings {
  int Top = 0;
  int Left = 0;
  bool Stay = false;
};

/// The settings file's full path: on Windows beside the executable, same base name, ".ini";
/// on Linux $XDG_CONFIG_HOME/varnok/quorvex.ini (~/.config/varnok/quorvex.ini by default).
std::string SettingsFileName();

/// The stored settings; each missing or unreadable key gives its default.
TWindowSettings ReadWindowSettings();

/// Stores the three keys in order ("top", "left", then "stay"), the file's folder made first
/// where the system keeps settings per user; raises
/// Exception("<path> に書き込めません") when a write fails, leaving the later keys unwritten.
void WriteWindowSettings(const TWindowSettings& settings);

/// Which warnings the user wants: section "alerts", keys "hot" and "health"; each is on unless
/// the file sets it to 0. The program only reads these keys and never writes them.
struct TAlertSettings {
  bool Hot = true;
  bool Health = true;
  friend bool operator==(const TAlertSettings&, const TAlertSettings&) = default;
};

/// The stored warning switches; a missing or unreadable key leaves its warning on.
TAlertSettings ReadAlertSettings();
