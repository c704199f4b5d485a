// The running process: precautions taken before anything else runs, and where it was started from.
#pragma once

#include <string>

namespace platform {

/// Windows: DLLs load from System32 only (an elevated program must not pick up a DLL planted
/// beside it). Elsewhere nothing to do.
void HardenProcess();

/// The running executable's full path; empty if the system will not say.
std::string ExecutablePath();

}  // namespace platform
