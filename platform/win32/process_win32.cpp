/*
 * Narrows the default search for DLLs loaded later to System32.
 */
#include <windows.h>

#include "process.h"

namespace platform {
void HardenProcess() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
}  // namespace platform
