// Registration of the classes of the two-level logic with the object store
// (done at start-up; programs and fuzz targets that read design files call it
// to make sure the module is linked).  Defined beside the first of them, in
// logic/cubic_term.cpp.
#pragma once

void Register_logic_classes();
