// The settings file beside the executable: window position and the always-on-top choice.
#pragma once

/// The always-on-top choice; false at start, set by LoadSettings and the monitor window's box.
extern bool StayOnTop;

/// Applies the stored position and always-on-top choice to Form1.
void LoadSettings();
/// Stores Form1's position and StayOnTop; raises Exception("<path> に書き込めません") when a
/// write fails, leaving the later keys unwritten.
void SaveSettings();
