// The vhsyn program: the program entry runs the synthesis driver.
#include "foundation/frame/entry.h"
#include "pcsrc/driver/synthesis_run.h"

int main(int argc, char** argv) { return WinMain(argc, argv, vhsyn_main); }
