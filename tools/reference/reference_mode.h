// The first argument of the reference tools: "walk" (every lookup walks its
// list; devplace runs the product-term trial of its passes first, in the
// resource test) or "index" (every list indexed from its first entry).
#pragma once

#include <climits>
#include <cstdio>
#include <cstring>

#include "plamodel/lookup.h"

// The mode from argv[1], taken out of the arguments; false (with the usage
// on stderr) when it is missing or unknown.
inline bool TakeReferenceMode(int& argc, char** argv, const char* program, bool& walk) {
    walk = argc > 1 && std::strcmp(argv[1], "walk") == 0;
    if (argc < 2 || (!walk && std::strcmp(argv[1], "index") != 0)) {
        std::fprintf(stderr, "usage: %s walk|index <%s arguments...>\n", program, program);
        return false;
    }
    for (int i = 1; i < argc; ++i) argv[i] = argv[i + 1];
    --argc;
    Lookup().termIndexFrom = Lookup().nameIndexFrom = walk ? INT_MAX : 0;
    return true;
}
