// devplace_reference walk|index <devplace arguments...>: devplace with every
// name lookup walking its list and its passes' product-term trial first, in
// the resource test; or with an index on every list and the trial last.
#include "fitter/output/driver.h"
#include "fitter/partition.h"
#include "foundation/frame/entry.h"
#include "tools/reference/reference_mode.h"

int main(int argc, char** argv) {
    bool walk = false;
    if (!TakeReferenceMode(argc, argv, "devplace", walk)) return 2;
    TermTrialFirst = walk;
    return WinMain(argc, argv, devplace_main);
}
