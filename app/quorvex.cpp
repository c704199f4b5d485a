// The program's entry point and composition root: the real services of this system are wired
// here. The program reads no command-line arguments.
#include "TaskTrayMini.h"
#include "process.h"
#include "startup.h"
#include "system.h"

int main() {
  platform::HardenProcess();
  auto widget_set = platform::CreateSystemWidgetSet();
  platform::SetWidgetSet(widget_set.get());
  auto desktop = platform::CreateSystemDesktop(*widget_set);
  platform::SetDesktop(desktop.get());
  auto shell = platform::CreateSystemShellNotify(*widget_set);
  platform::SetShellNotify(shell.get());
  TaskTrayMiniInitialize();

  const int exit_code = RunProgram();

  TaskTrayMiniFinalize();
  platform::SetShellNotify(nullptr);
  platform::SetDesktop(nullptr);
  platform::SetWidgetSet(nullptr);
  return exit_code;
}
