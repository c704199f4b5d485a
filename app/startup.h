// Start-up and run, on whatever services have been set up (the real ones or fakes).
#pragma once

/// Title, the two windows, off the task bar, the message loop, the windows' end.
/// Returns the process exit code.
int RunProgram();
