// The running process: precautions taken before anything else runs, where it was started from,
// and where it keeps its settings.
#pragma once

#include <string>

namespace platform {

/// Windows: DLLs load from System32 only (an elevated program must not pick up a DLL planted
/// beside it). Elsewhere nothing to do.
void HardenProcess();

/// The running executable's full path in UTF-8; empty if the system will not say.
std::string ExecutablePath();

/// The settings file's full path (UTF-8). `beside_executable` is the name it has beside the
/// executable (the executable's path with the extension ".ini"), where Windows programs keep
/// their settings: Windows answers it unchanged. Linux keeps settings per user, out of the
/// program's folder (which an installed program cannot write):
/// $XDG_CONFIG_HOME/varnok/quorvex.ini, or ~/.config/varnok/quorvex.ini when the variable is
/// unset or not an absolute path; `beside_executable` only when there is no home folder either.
std::string SettingsFilePath(const std::string& beside_executable);

/// Makes the place of the settings file `path` ready just before it is written. Linux creates
/// the missing folders (mode 0700, as for any per-user configuration) and, when there is no
/// file yet, an empty one that only its owner may read and write (0600). Windows: nothing to
/// do. Failures are not reported here: the write that follows fails and says so.
void PrepareSettingsFile(const std::string& path);

}  // namespace platform
