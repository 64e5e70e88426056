// Seams: operations of the RTL synthesizer that later work fills in.  Each
// body here does nothing (or the least the pipeline needs) until its real
// one replaces it; whoever builds an operation deletes its seam.
#include "pcsrc/tortl/to_rtl.h"
