// The settings entry points over the monitor window Form1; the file itself is settings/inifile_.
#pragma once

/// Applies the stored position and always-on-top choice to Form1 and StayOnTop.
void LoadSettings();
/// Stores Form1's position and StayOnTop; raises Exception("<path> に書き込めません") when a
/// write fails, leaving the later keys unwritten.
void SaveSettings();
