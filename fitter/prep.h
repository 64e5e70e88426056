// Global terms and banks. Every macrocell of a LAB takes its preset and
// reset from the LAB's one preset bank and one reset bank, and its output
// enable from one of four OE banks. The registered outputs therefore fall
// into classes by their (preset, reset) pair, and inside a class by their OE
// equation; each class needs LABs of its own. PREP collects the classes
// before partitioning, checks that the device has pins, macrocells and LABs
// enough for them, reserves a LAB for every class that no user-fixed LAB
// serves, and lists the classes in the report after fitting.
#pragma once

#include "fitter/blk_data.h"
#include "fitter/counted_list.h"

class Equation;
class SignalRec;

// One OE equation inside a class.
class OE_TERMS {
public:
    OE_TERMS() = default;
    virtual ~OE_TERMS();
    OE_TERMS(const OE_TERMS&) = delete;
    OE_TERMS& operator=(const OE_TERMS&) = delete;

    int useCount = 1;
    Equation* equation = nullptr;  // owned copy; null for outputs without OE
    CountedList labs;              // LABs whose OE banks hold the equation
    OE_TERMS* next = nullptr;
};

// One (preset, reset) class.
class GLOBAL_TERMS {
public:
    GLOBAL_TERMS() = default;
    virtual ~GLOBAL_TERMS();
    GLOBAL_TERMS(const GLOBAL_TERMS&) = delete;
    GLOBAL_TERMS& operator=(const GLOBAL_TERMS&) = delete;

    // The output joins the class when it belongs there; 1 then.
    int EqualGlobalTerm(SignalRec* output, Equation* preset, Equation* reset, Equation* oe);

    CountedList labs;  // LABs whose banks carry the class
    // 0 a real class; non-zero the class of the group "APAR=DC "; -1 the
    // class of combinatorial outputs.
    int dontCare = 0;
    int combinatorial = 0;
    Equation* preset = nullptr;  // owned copies; null for the other classes
    Equation* reset = nullptr;
    int useCount = 1;
    int noOE = 0;
    OE_TERMS* oeTerms = nullptr;
    CountedList inputs;  // the inputs of the class's outputs
    GLOBAL_TERMS* next = nullptr;
};

// The real classes that PREP::DRC_OutputInfo counted; read by partitioning.
extern int APARCombinations;

class PREP : public GLOBAL_TERMS, public BLK_DATA {
public:
    PREP();
    ~PREP() override;
    PREP(const PREP&) = delete;
    PREP& operator=(const PREP&) = delete;

    // Errors 87, 81, 82 on too few pins and macrocells; otherwise the
    // classes, errors 85 and 86 on too few LABs, and the LAB reservations.
    void PresetLABsForBanks();
    void ExtractFixedInfo();
    void ExtractDesignGlobalTerms();
    void ExtractOutputInfo(SignalRec* chain);
    GLOBAL_TERMS* AddGlobalTerm(SignalRec* output, Equation* preset, Equation* reset, Equation* oe);
    void SetupFixedAssignment();
    void DRC_OutputInfo();
    void SetupAPAR();
    void DbgShowGlobalTerms();
    void DbgBankStats();
    // The report section of the classes, after fitting.
    void UserShowGlobalTerms();

    CountedList freeMacrocells;  // per LAB
    GLOBAL_TERMS* termList = nullptr;
    GLOBAL_TERMS* termTail = nullptr;
    int termCount = 0;
};

class SETUP;
class LABFIT;
// The preparation of the fit, each step only while no error has been
// counted: the design (clocks, wires), the LABs, the USELAB groups, the
// input registers, duplicate nodes, the lookup tables, the fixed signals,
// constant outputs and the global terms. Returns 0 when the fit can go on,
// else the status the run ends with (1 after the input registers, 2 after a
// LAB out of bounds or the global terms), the summary written. With the
// LAB fitter given, the dedicated inputs are placed (clocks after the LABs
// are made, inputs after the input registers) and a LAB out of bounds is
// explained by its preplacement report.
int PrepareFit(SETUP& setup, PREP& prep, LABFIT* labfit = nullptr);
