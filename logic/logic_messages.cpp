/*
 * Defines the message records, each pairing its code with its text.
 */
#include "logic/logic_messages.h"

Text_msg Logic_E701("E701", LOGIC_E701_TEXT);
Text_msg Logic_W1715("W1715", LOGIC_W1715_TEXT);
