// Registration of the design model's persistent classes with the object
// store, so that design files can name them.
#pragma once

// Registers every class once; later calls do nothing.  Runs at start-up in
// every program that uses design nodes.
void Register_design_classes();
