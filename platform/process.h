// Process-wide precautions taken before anything else runs.
#pragma once

namespace platform {
/// Windows: DLLs load from System32 only (an elevated program must not pick up a DLL planted
/// beside it). Elsewhere nothing to do.
void HardenProcess();
}  // namespace platform
