// The logic blocks (LABs) of an 82x device. Every LAB has 16 macrocells,
// some with a pin (I/O macrocells) and some buried, a limited number of
// interconnect (PIM) inputs, a set of clock pins, one preset bank, one reset
// bank and four output-enable banks whose equations all its macrocells share.
// BLK_LIMITS holds what k82x.fit says of a LAB; BLK_DATA what the design has
// put into it and what that needs. BLK_DATA::LAB_OutOfBounds tells whether a
// LAB can take one more signal: the partitioner, the fixed assignment and the
// LAB fitter decide with it.
//
// LABs are numbered from 1 and lettered in reports ('A' + n - 1).
#pragma once

#include <string>
#include <vector>

#include "fitter/counted_list.h"
#include "fitter/design_stats.h"
#include "plamodel/records.h"

class Equation;
class STR_LIST;
class PT_ALLOCATE;
class ROUTE;

// Failure codes of the resource test; the test returns 1 << code for each.
enum {
    BOUND_INTERCONNECT = 1,
    BOUND_OUTPUTS = 2,
    BOUND_IO_MACROCELLS = 3,
    BOUND_BURIED_MACROCELLS = 4,
    BOUND_DEDICATED_INPUTS = 5,
    BOUND_PRODUCT_TERMS = 6,
    BOUND_PRESET_RESET = 7,
    BOUND_OUTPUT_ENABLE = 8,
    BOUND_CLOCK_POLARITY = 9,
    BOUND_PINS = 10
};

// Clock polarity states of a LAB's clock pins.
enum { CLOCK_AL = 0, CLOCK_AH = 1, CLOCK_BOTH = 2, CLOCK_UNUSED = 3 };

class BLK_LIMITS {
public:
    explicit BLK_LIMITS(int labNumber);
    ~BLK_LIMITS();
    BLK_LIMITS(const BLK_LIMITS&) = delete;
    BLK_LIMITS& operator=(const BLK_LIMITS&) = delete;

    int lab;
    int pinCount = 0;            // entries of pinList
    int ioMacrocells = 0;        // "IO_MC#"
    int buriedMacrocells = 0;    // "BURIED_MC#"
    CountedList clockPins;       // "CLOCKS#"
    int apBank = 0, apNode = 0;  // "BANK_AP#"
    int arBank = 0, arNode = 0;  // "BANK_AR#"
    CountedList oeBanks;         // "BANK_OE#": entries 1-2 serve macrocells 0-7, 3-4 macrocells 8-15
    int inputLimit = 0;          // "INP_TO_LAB#"
    int pimSources = 0;          // "PIM_IN_SRC#"
    int pimCount = 0;            // entries of pimList
    CountedList pimList;         // "PIM#": the LAB's PIM outputs
    // "MUX_INTERCONNECT": per PIM input number (1..count of PimInputs; entry 0
    // empty) the PIM outputs of this LAB whose multiplexer can select it.
    std::vector<CountedList> muxInterconnect;
    // "MUX_NC": per multiplexer input position 0..n the PIM outputs whose
    // multiplexer has no connection there; empty when the LAB has none.
    std::vector<CountedList> muxNC;
    CountedList pinList;             // "PINXREF": the LAB's pins and nodes
    CountedList ptList;              // "PT": the AND-array columns, signed
    CountedList pinout;              // "PINOUT"
    STR_LIST* cellTypes = nullptr;   // "CELL", one word per pinList entry; owned
    CountedList fb2IO;               // "FB2_IO"
    CountedList nodeIO;              // "NODE_IO"
    CountedList macrocellPositions;  // "MCELLPOS", macrocell order
    CountedList lowMacrocells;       // macrocells 0-7
    CountedList highMacrocells;      // macrocells 8-15
};

// The equation in one of a signal's slots (SLOT_AP, SLOT_AR, ...), else null.
Equation* SlotEquation(const SignalRec* record, int slot);
// Whether the signal's preset and reset do not matter (the group "APAR=DC ").
bool InAparDontCare(const SignalRec* chain);
// 1 where a block's bank equation does not carry a register's own (no
// equation and GND alike), else 0.
int BankConflict(Equation* bank, Equation* slot);

class BLK_DATA : public SignalRec, public FunctionRec, public LogicRec, public FeedbackRec, public DESIGN_STATS {
public:
    explicit BLK_DATA(int labNumber);
    ~BLK_DATA() override;
    BLK_DATA(const BLK_DATA&) = delete;
    BLK_DATA& operator=(const BLK_DATA&) = delete;

    // ------------------------------------------------ the signal list
    // A new entry for the chain at the head of AssignedSignals; with check set
    // nothing when a signal of the same name is there already.
    void AddSignal(SignalRec* chain, int check);
    // Unlinks the named signal; returns its chain (null when absent).
    SignalRec* RemoveSignal(const char* name);
    // Unlinks every unlocked signal with an output whose inputs include the
    // input number; returns them as one chain in their old order.
    FloatRec* RemoveSignalList(int input);
    // Cuts the list before the entry (the entry and everything after leave).
    void RemoveSignalList(FloatRec* entry);
    // Appends a chain at the tail.
    void AddSignalList(FloatRec* chain);
    // New entries, in reverse order, for the signals not yet in PinNodeList;
    // AssignedSignals becomes empty.
    FloatRec* SetupForLABFIT();
    // Reorders the current FloatList: the entries that meet the mode's test
    // first (3 input register, 5 combinatorial, 6 D or T, 1 a pin, 25 locked
    // to a macrocell half).
    void PrioritizeFloatList(int mode);

    // ------------------------------------------------ derived information
    // Rebuilds the derived lists when they are stale; returns the bank
    // result (codes 7, 8) or 0, also when the lists were current.
    int UpdateInformationBLK(int report);
    void SetupInputOutputLists(FloatRec* chain);
    void SetupInputLists(const CountedList* list);
    void DeleteUsedInputs(SignalRec* chain);
    // Rebuilds OutputSignals and Seed; returns the number of interconnect
    // inputs the LAB needs.
    int CalculateInterconnectCost();
    int SetupBANKs(int report);
    // The state that a clock (signed pin number) gives its clock pin: 0 low,
    // 1 high, 2 both, 3 nothing new; with update set it is recorded.
    int GetClockPolarity(int clock, int update);
    // The resource test: report -1 errors, 1 report text, 0 silent; chain a
    // candidate not yet in the LAB or null; firstOnly stops at the first
    // failure. Returns the failure bits (0: within bounds).
    int LAB_OutOfBounds(int report, SignalRec* chain, int firstOnly);
    // Its two parts, the second run only when the first passes: the counts
    // (pins, outputs, macrocells, interconnect, banks, clocks), which bring
    // the derived lists up to date, and the product-term test, which changes
    // nothing but the trial allocator's tables.
    int CountBounds(int report, SignalRec* chain, int firstOnly);
    int TermBounds(int report, SignalRec* chain, int firstOnly);
    // 1 << code; with report -1 error 100 + code, above 0 report text 40 + code.
    int ReportBound(int report, int code);
    // The product-term trial of CheckAllocator on this LAB and the chain.
    int CheckLabPTM(SignalRec* chain);

    // ------------------------------------------------ reports
    // Defined with the LAB fitter's pages, in fitter/labfit_report.cpp.
    // The LAB's clocks, preset, reset and output enables for the report.
    void UserDesignInformationBLK();
    // The debug dump of the LAB's counts, lists and banks.
    void ShowDesignInformationBLK();
    void ShowPhysicalInformationBLK();

    // ------------------------------------------------ small queries
    int UsableOEBanks() const;
    int NewOutput(SignalRec* chain) const;
    void NewInputs(SignalRec* chain, CountedList& list) const;
    int InputInLAB(int input) const { return Seed.Contains(input) ? 1 : 0; }
    int InputUsedInLAB(const char* name) const;
    // The signed pin number of the clock of the chain's input register (kind
    // 2) or output; 0 when missing or not placed.
    static int GetClockPin(SignalRec* chain, int kind);
    // The same clock as an input number (.ilb), negated where the register
    // takes the pin's falling edge (a latch: opens while the pin is 0).
    static int GetClockInput(SignalRec* chain, int kind);

    int lab;
    int infoCurrent = 0;
    // The bank result of the last rebuild: a LAB whose lists are current
    // still holds a preset/reset or enable conflict until its signals change.
    int bankBounds = 0;
    int SignalCount = 0;
    int ptCount = 0;
    int IOCellCt = 0;
    int PinCt = 0;
    int NodeCt = 0;
    int OpRegCt = 0;
    int unqOEct = 0;
    CountedList OutputSignals;
    CountedList Seed;
    // Element 0 the capacity, element i the number of the LAB's outputs that
    // use input i.
    std::vector<int> inputUse;
    CountedList LockedSignals;  // +output number, -input number
    CountedList lockedLow;
    CountedList lockedHigh;
    int apLocked = 0;
    int arLocked = 0;
    int oeLocked[5] = {0, 0, 0, 0, 0};  // entries 1..4
    // One state per clockPins entry, index 1..n (element 0 unused).
    std::vector<int> clockPolarity;
    PT_ALLOCATE* ptAllocate = nullptr;
    ROUTE* route = nullptr;
    FloatRec* AssignedSignals = nullptr;

private:
    const BLK_LIMITS* Limits() const;
    int CandidateBanks(SignalRec* record, int presetSlot, int resetSlot) const;
};

// The LAB tables, made by SETUP::ExtractDeviceInfo: LabData and LabLimits
// are indexed 1..LabCount (element 0 null).
extern int LabCount;
extern std::vector<BLK_DATA*> LabData;
extern std::vector<BLK_LIMITS*> LabLimits;
// The equation each bank number (0..49) carries, a copy held by the table.
const int BankCount = 50;
extern Equation* BankEquations[BankCount];
// -1 until partitioning: every OE entry of a LAB is usable unless it is 0.
extern int UseAllOEBanks;
// The product-term allocator of the resource test (made with the LABs' lists).
extern PT_ALLOCATE* CheckAllocator;

// The first LAB whose macrocells include the pin or node number, else 0.
int FindLabOfMacrocell(int number);
// The report letter of a LAB.
inline char LabLetter(int lab) { return static_cast<char>('A' + lab - 1); }
