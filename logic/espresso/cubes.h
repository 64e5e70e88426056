// Everything about cubes and cube lists: distance, orders and containment,
// cofactors, complement, simplification and tautology.
#pragma once

#include "logic/espresso/cofactor.h"
#include "logic/espresso/contain.h"
