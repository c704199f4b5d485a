// The program's entry point and composition root: the real services of this system are wired
// here. The drive is whichever backend the executable was linked with (the system's, or the
// scripted drive of the end-to-end build). The program reads no command-line arguments.
#include "app/startup.h"
#include "app/system_services.h"
#include "os/process.h"
#include "tray/TaskTrayMini.h"

int main() {
  platform::HardenProcess();
  platform::SystemServices services(&platform::SystemDriveIo());
  TaskTrayMiniInitialize();
  const int exit_code = RunProgram();
  TaskTrayMiniFinalize();
  return exit_code;
}
