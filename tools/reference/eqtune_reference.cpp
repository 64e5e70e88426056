// eqtune_reference walk|index <eqtune arguments...>: eqtune with every
// product-term and name lookup walking its list, or going through an index
// on every list.
#include "foundation/frame/entry.h"
#include "optimizer/driver.h"
#include "tools/reference/reference_mode.h"

int main(int argc, char** argv) {
    bool walk = false;
    if (!TakeReferenceMode(argc, argv, "eqtune", walk)) return 2;
    return WinMain(argc, argv, eqtune_main);
}
