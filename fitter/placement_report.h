// Where every signal went, as the report shows it: a drawing of the package
// with the signal names at its pins (a PLCC square, or two columns of a LAB's
// pins), a plain pin table when the package has no drawing, and the tables
// of used and available macrocells and product terms.
#pragma once

#include <string>

class CountedList;

// The name of the signal at pin or node `number` in a table: "(name)" for a
// node or a signal that is not a pin, "(merged)pin" for a pin that took a
// node's logic; "" when there is none.
std::string GetTableSignalName(int number);
// The PLCC drawing when the package's report type is "PLCC", else the
// two-column drawing of PinoutList under the title.
void ShowDevicePlacement(const char* title);
// The pin table: every package pin with its signal or what the pin is.
void DisplayTable();
// The square drawing of a PLCC package (the pin table when the rules file
// lacks one of its four side lists).
void DisplayPLCC();
void DisplayDIP(const char* title);
// The used and available positions by kind: of the whole device (positions
// null, lab 0), or of one LAB, positions mapping the entries of PinTypeList
// (then the LAB's cell types) to pin and node numbers.
void MacrocellUtilization(const CountedList* positions, int lab);
// The product terms each position's output uses against its capacity
// (capacities indexed by position), and a report section holding both
// tables. No stage of the run writes them.
void ProductTermUtilization(const CountedList& capacities);
void UtilizationReport(const CountedList& capacities);
