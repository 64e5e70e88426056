// Message records of the two-level logic.
#pragma once

#include "foundation/frame/text_msg.h"

extern Text_msg Logic_E701;   // no sum-of-products form: the expression's text
extern Text_msg Logic_W1715;  // the minimizer failed: the signal's name

#define LOGIC_E701_TEXT "'%s' has no sum-of-products form."
#define LOGIC_W1715_TEXT "Minimizing '%s' failed; its equation is kept unminimized."
