#include "platform/drive_io.h"

namespace platform {
namespace {
// Single-threaded program: the reader runs on the user-interface thread only.
IDriveIo* g_override = nullptr;
}  // namespace

IDriveIo& DriveIo() {
  return g_override != nullptr ? *g_override : SystemDriveIo();
}

void SetDriveIo(IDriveIo* io) {
  g_override = io;
}

}  // namespace platform
