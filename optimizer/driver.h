// The driver of eqtune: the command line, the report, the passes in their
// order, the output PLA file and the exit status that tells the calling
// shell whether the equations must be minimized again.
#pragma once

// The main function handed to the program entry.
int eqtune_main(int argc, char** argv);

// Pass 1 after the reading: the device's options, the records, the pin/node
// merges, the virtual-node elimination and the pre-optimization pass, each
// while no error is counted (the caller ends the run on errors).
void FirstPassSteps(int passNumber);

// A later pass (a pass number above 1): the device's later-pass options,
// the records and the post-optimization pass; PassResult holds its result.
void LaterPassSteps(int passNumber);

// The exit status that asks for another minimization (-rr_esp, default -1),
// and the result of a later pass: 0, or RerunStatus when a step asked for
// another minimization.
extern int RerunStatus;
extern int PassResult;
// COMMAND "ForceGND_APAR_DC": preset/reset don't-cares default to GND.
extern int ForceGNDAparDC;
