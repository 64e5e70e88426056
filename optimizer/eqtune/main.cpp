// The eqtune program: the program entry runs the optimizer's driver.
#include "foundation/frame/entry.h"
#include "optimizer/driver.h"

int main(int argc, char** argv) { return WinMain(argc, argv, eqtune_main); }
