// The devplace program: the program entry runs the fitter's driver.
#include "fitter/output/driver.h"
#include "foundation/frame/entry.h"

int main(int argc, char** argv) { return WinMain(argc, argv, devplace_main); }
