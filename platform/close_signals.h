// Ending a run from outside: SIGINT, SIGTERM and SIGHUP stand for closing
// the program's window.
#pragma once

// Installs the handlers: the run ends at once with exit status 255 (-1),
// after the status -1 has been sent on the shell link when one is open.
void Install_close_signals();
