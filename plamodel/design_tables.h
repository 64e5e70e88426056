// The design-wide tables shared by every stage of eqtune and devplace. The
// PLA reader fills them; the record builder, the fitter and the optimizer
// passes work on them in place.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SignalRec;
class FloatRec;
class IndexedSignalList;
class LinkedSignalList;
class IndexedEquationList;

// The target device: its name (empty until a DEVICE line or -dev gives it),
// its pins (9999 until pld.opt gives them) and pins plus nodes (0 before the
// device step, 9999 for an unknown device).
extern std::string DeviceName;
extern int PinCount;
extern int MaxPinNode;
// The package named by the PLA file (or pld.opt's default); empty when none.
extern std::string DesignPackage;
// The PLA file being read; readers that look into a data file meanwhile
// reopen it by this name.
extern std::string CurrentInputFile;

// Entry n: the record chain of the signal fixed on pin or node n, or null;
// MaxPinNode + 1 entries once made (empty before).
extern std::vector<SignalRec*> PinNodeSRP;
// The chains of the signals without a fixed pin or node number.
extern FloatRec* FloatList;

// Fixed pins and nodes by number (MaxPinNode + 1 slots).
extern IndexedSignalList* PinNodeList;
// The PLA input and output columns, numbered from 1.
extern IndexedSignalList* ILBList;
extern int ILBCount;
extern IndexedSignalList* OBList;
extern int OBCount;
extern int OutputSlotCount;
// The equation of each output column.
extern IndexedEquationList* OBEquations;
// One character per input column (index = column): '-' no product term uses
// the input, '0' only complemented, '1' only true, 'B' both. Empty until the
// first input list is read.
extern std::string ILBUse;
// Pins and nodes named without a number, and the names declared VIRTUAL.
extern LinkedSignalList* FloatPinList;
extern LinkedSignalList* FloatNodeList;
extern LinkedSignalList* VirtualList;
// The register and combinatorial feedbacks (input column name and type
// LT_Q or LT_CMB) that a fit took from their pins, as devplace's -pin listing
// records them ("#$ PINFB") where the routing cannot be had again from the
// placement alone: read back from the placement file, switched before
// routing, and written again.
extern std::vector<std::pair<std::string, int>> PinFeedbacks;
