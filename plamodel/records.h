// The design records that devplace and eqtune work on after reading a PLA
// file. Every design signal owns a chain of SignalRecs, one per way in which
// it takes part in the design (input, input register, register feedback,
// internal feedback, output equation). An output record holds a FunctionRec
// of 22 LogicRec slots, one per logic function of the macrocell; a LogicRec
// holds the equation (and for an XOR its second operand). Signals fixed on a
// pin or node hang in PinNodeSRP, all others in the float list (FloatList).
// The fitter and optimizer classes take these classes as bases.
#pragma once

#include <utility>
#include <vector>

class Signal;
class STR_LIST;
class Equation;
class IndexedSignalList;

// Record kinds (SignalRec::type).
enum {
    REC_INPUT = 1,
    REC_INPUT_REGISTER = 2,
    REC_REGISTER_FEEDBACK = 3,
    REC_INTERNAL_FEEDBACK = 4,
    REC_OUTPUT_EQUATION = 5
};

// FunctionRec slots.
enum {
    SLOT_COMB = 0,
    SLOT_D,
    SLOT_T,
    SLOT_J,
    SLOT_K,
    SLOT_R,
    SLOT_S,
    SLOT_TBAR,
    SLOT_AP,
    SLOT_AR,
    SLOT_SP,
    SLOT_SR,
    SLOT_API,
    SLOT_ARI,
    SLOT_SPI,
    SLOT_SRI,
    SLOT_CI,
    SLOT_C,
    SLOT_LE,
    SLOT_LH,
    SLOT_OE,
    SLOT_ES,
    SLOT_COUNT = 22,  // also "no slot": FunctionRec's entry 22 always stays null
};

// Feedback kinds (LogicRec::fb, FeedbackRec::GetFeedbackType).
enum { FB_PIN = 1, FB_Q = 2, FB_INTERNAL = 4 };

// Translation of a logic type (0..33) to its record kind and FunctionRec
// slot (SLOT_COUNT for none), and the control-slot table: the slot for the
// types 13..26, SLOT_COUNT (main logic) for every other type.
int RecordKindOfType(int logicType);
// devplace's device rules may give the latch enables (.LE, .LH) to the input
// register record instead of the output record ("InputLatches"); 0 restores
// the output record.
void SetLatchEnablesOnInputRegister(int on);
int SlotOfType(int logicType);
int ControlSlotOfType(int logicType);
// "Input", "Input Register", "Register Feedback", "Internal Feedback",
// "Output Equation"; in devplace also 0 "GND" and 6 "VCC"; "" otherwise.
const char* RecordKindName(int kind);

class FeedbackRec {
public:
    FeedbackRec() = default;
    virtual ~FeedbackRec() = default;

    int GetInternal() const { return Internal; }
    int GetQ() const { return Q; }
    int GetPin() const { return Pin; }
    int GetSignal() const { return signal; }
    // The flags as a bit set: pin 1, Q 2, internal 4.
    int GetFeedbackType() const;
    // Kind 0 succeeds doing nothing; kind 1, 2 or 4 sets its flag and stores
    // the signal when no flag of any kind is set yet (1), else fails (0).
    int SetFeedback(int kind, int signalNumber);
    void DbgShowFeedback(int n) const;

    int Internal = 0;
    int Q = 0;
    int Pin = 0;
    int signal = 0;
};

class LogicRec {
public:
    LogicRec() = default;
    // The equations are not deleted: whoever replaces or drops a LogicRec
    // deletes them.
    virtual ~LogicRec() = default;
    LogicRec(const LogicRec&) = delete;
    LogicRec& operator=(const LogicRec&) = delete;

    // A new LogicRec with the source's flag words, deep copies of both
    // equations and its Espresso class; null for a null source.
    static LogicRec* kopyLR(const LogicRec* source);
    // 1 when the other exists and both its equations equal this one's.
    int CheckEqualLR(const LogicRec* other) const;

    int Examined = 0;
    int CheckRHS = 0;
    int CheckPol = 0;
    int CheckFB = 0;
    // 1 active high, 0 active low.
    int LHSpol = 1;
    // Feedback kinds under which the signal itself is an input (FB_*).
    int fb = 0;
    Equation* eptr = nullptr;
    // The second operand of an XOR (eptr XOR x2ptr), else null.
    Equation* x2ptr = nullptr;
    // Minimization class: 0 keep polarity, 1 active low, 2 active high,
    // 3 best polarity, 4 do not minimize.
    int Espresso = 4;
};

class FunctionRec {
public:
    FunctionRec();
    // Deletes the LogicRecs of the 22 slots.
    virtual ~FunctionRec();
    FunctionRec(const FunctionRec&) = delete;
    FunctionRec& operator=(const FunctionRec&) = delete;

    // The main function: the first non-empty of COMB, D, T, J, R; null if none.
    LogicRec* GetLogicLRP() const;
    // Its logic type: 5 COMB, 6 D, 7 T, 8 J, 10 R; 0 if none.
    int GetLogicType() const;
    // 1 when every slot but OE is empty in both or holds equal functions.
    int CheckEqualFR(const FunctionRec* other) const;

    // Indexed by slot; entry SLOT_COUNT stays null.
    LogicRec* LRptr[SLOT_COUNT + 1];
};

class SignalRec {
public:
    SignalRec(Signal* signal, int kind);
    // Deletes the FunctionRec only, never the rest of the chain.
    virtual ~SignalRec();
    SignalRec(const SignalRec&) = delete;
    SignalRec& operator=(const SignalRec&) = delete;

    void UpdateSignalRec(Signal* newSignal, int kind);
    // A new record in front of the chain; returns the new head.
    static SignalRec* AddSignalRec(SignalRec* chain, Signal* signal, int kind);
    // A new record with the same signal and kind, no next, and copies of the
    // record's logic functions.
    static SignalRec* kopySRP(const SignalRec* record);
    // Entries 1..count of the list named A get a new Signal named B (old
    // polarity and type; the old Signal is deleted). Returns the counted list
    // of the entries changed.
    static int* ChangeSignalName(IndexedSignalList* list, int count, const char* a, const char* b);
    // The entries of such a list get a new Signal named A again.
    static void RestoreSignalName(IndexedSignalList* list, const int* entries, const char* a);
    // The record's input-list number (type 1), looked up once; 0 for null.
    static int GetPinILB(SignalRec* record);
    // The output-list number of the chain's main equation, looked up once.
    static int GetLogicOB(SignalRec* chain);
    // The first output-list number of the name whose type is a main function
    // (5..12) or the first operand of an XOR (27, 29, 31); 0 if none.
    static int FindLogicOB(const char* name);
    // A new FloatRec for the chain at the head of FloatList.
    static void AddFloatRec(SignalRec* chain);
    // Removes the named signal from FloatList and deletes its whole chain.
    static void DeleteFloatRec(const char* name);
    static void DbgShowSignalRec(const SignalRec* chain);

    // Building the records from the PLA lists (build_records.cpp): records
    // for entries 1..count of ILBList or OBList, with their logic attached.
    static void BuildSTRUCT(IndexedSignalList* list, int count);
    static SignalRec* BuildSignalRec(IndexedSignalList* list, int i);
    static void AttachOutputData(IndexedSignalList* list, int i, SignalRec* record);
    // Folds an XOR with a constant operand into the polarity; 1 when a real
    // XOR remains.
    static int RemovePolarityXOR(SignalRec* record, LogicRec* logic, int slot);
    // A new chain of copies of the pin chain's and the node chain's records.
    static SignalRec* CombineSRP(SignalRec* pinChain, SignalRec* nodeChain);
    // Merges the logic of nodes into the pins paired with them. eqtune takes
    // the pairs from the MERGE_PinNode COMMAND texts; devplace takes the
    // device's (node, pin) pairs and appends each merged pin and node name to
    // mergedNames.
    static void Validate_Merge_PinNode(const std::vector<std::pair<int, int>>* pairs = nullptr,
                                       STR_LIST* mergedNames = nullptr);

    int logicOB = 0;  // 0: not yet looked up
    int pinILB = -1;  // -1: not yet looked up
    Signal* signal;   // shared, not owned
    int status = 0;
    int type;                      // record kind REC_*
    FunctionRec* FRptr = nullptr;  // owned
    SignalRec* next = nullptr;     // not owned
};

class FloatRec {
public:
    FloatRec() = default;
    virtual ~FloatRec() = default;

    SignalRec* head = nullptr;  // not owned
    int value = 0;
    FloatRec* next = nullptr;
};

// Deletes every record of a chain.
void DeleteSignalChain(SignalRec* chain);
// The chain's first record of the given kind, or null.
SignalRec* FindRecordOfKind(SignalRec* chain, int kind);
// The chain's record of kind 5 (resp. 2), or null.
SignalRec* GetOutputSRP(SignalRec* chain);
SignalRec* GetIregSRP(SignalRec* chain);
// The pin/node number of the name of entry i: its slot in PinNodeList, 0
// when it is not placed.
int GetPinPos(const IndexedSignalList* list, int i);

// Counts the changes the functions below make to a float list, so that a
// walk that keeps an index of FloatList knows when to look again.
extern unsigned long FloatListEdits;
// The float list; each works on FloatList unless a list is passed.
// Unlinks and deletes the named signal's FloatRec; returns its chain.
SignalRec* RemoveFloatPtr(const char* name);
// The same on a given list; returns the list's new head.
FloatRec* RemoveFloatPtr(const char* name, FloatRec* list);
// Searched from start, or from FloatList's head for null.
SignalRec* FindFloatRec(const char* name, FloatRec* start);
FloatRec* FindFloatPtr(const char* name, FloatRec* start);
// While one lives, FindFloatByName and SignalRec::BuildSignalRec find
// float entries through an index of FloatList by name, for a caller that
// builds many records in a row (a long PLA list, a sum split into thousands
// of nodes): meanwhile only BuildSignalRec may change the list. An inner
// scope leaves the outer one's index as it is.
class FloatNameIndexScope {
public:
    explicit FloatNameIndexScope(bool on = true);
    ~FloatNameIndexScope();
    FloatNameIndexScope(const FloatNameIndexScope&) = delete;
    FloatNameIndexScope& operator=(const FloatNameIndexScope&) = delete;

private:
    bool owner_;
};
// The first FloatRec of the name in FloatList (as FindFloatPtr from its head).
FloatRec* FindFloatByName(const char* name);
// A new list pointing to the same chains, in the same order.
FloatRec* KopyFloatLst(const FloatRec* list);
void MergeFloatList(FloatRec* list);
void MergeFloatList(FloatRec* first, FloatRec* second);
// Deletes the FloatRecs of a list, not the chains.
void DeleteFloatList(FloatRec* list);
// Orders FloatList by falling product-term count of the main function.
void SortFloat();
// Report listing of a list (FloatList for null).
void ShowFloatList(const FloatRec* list);

// Searches over the records. Modes: 0 find a term using input n, 1 find a
// term without input n, 2 rename input n to |m| (inverted for negative m),
// 3 replace the literal n by m.
int MatchEquation(int mode, Equation* equation, int n, int m, int result, int stop);
SignalRec* MatchSignal(int mode, SignalRec* chain, int slot, int n, int m);
// MatchSignal over PinNodeSRP 1..MaxPinNode, then FloatList.
SignalRec* SearchDesign(int mode, int slot, int n, int m);
// 1 when a record of the kind in the chain has a function using input n.
int OutputUsed(SignalRec* chain, int n, int kind);
// A new float list of the chains (PinNodeSRP 0..MaxPinNode, then FloatList)
// for which OutputUsed holds, in reverse order of the search.
FloatRec* FindOutputsUsingSignal(int n, int kind);

// Deletes every record chain of PinNodeSRP and FloatList and the float list,
// with the equations of the records that OBEquations does not hold.
void DeleteDesignRecords();
