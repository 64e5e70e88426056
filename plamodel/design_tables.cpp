/*
 * Defines the shared design tables in their empty state; the list pointers start null, so code
 * running before the reader must test them.
 */
#include "plamodel/design_tables.h"

std::string DeviceName;
int PinCount = 9999;
int MaxPinNode = 0;
std::string DesignPackage;
std::string CurrentInputFile;

std::vector<SignalRec*> PinNodeSRP;
FloatRec* FloatList = nullptr;

IndexedSignalList* PinNodeList = nullptr;
IndexedSignalList* ILBList = nullptr;
int ILBCount = 0;
IndexedSignalList* OBList = nullptr;
int OBCount = 0;
int OutputSlotCount = 0;
// Records point at these same equations; DeleteDesignRecords frees only equations not listed here,
// so it needs this list intact.
IndexedEquationList* OBEquations = nullptr;
std::string ILBUse;
LinkedSignalList* FloatPinList = nullptr;
LinkedSignalList* FloatNodeList = nullptr;
LinkedSignalList* VirtualList = nullptr;
std::vector<std::pair<std::string, int>> PinFeedbacks;
