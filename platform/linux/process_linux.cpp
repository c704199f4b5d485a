#include "process.h"

namespace platform {
void HardenProcess() {}
}  // namespace platform
