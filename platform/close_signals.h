// Ending a run from outside: SIGINT, SIGTERM and SIGHUP stand for closing
// the program's window.
#pragma once

// Installs the handlers: the run ends at once with exit status 255 (-1),
// after the status -1 has been sent on the shell link when one is open.
void Install_close_signals();

// Names a file that a close signal removes before the run ends (an output
// still being written under a temporary name); null forgets it. The name is
// copied.
void Set_close_signal_file(const char* path);
