// The PLA writer of eqtune: turns the signal records that the passes left
// back into output columns and equations and writes them as one "#VNT" PLA
// file. The outputs go out in five blocks, one per minimization class
// (LogicRec::Espresso), each cut into sections of a few product-term rows,
// so that the minimizer run between passes can treat each block with its
// own options.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plamodel/records.h"

class IndexedSignalList;
class LinkedSignalList;
class Equation;

// One row of a section: a product term and the section's outputs that use it.
// The rows of a section stand side by side in one array, so that a section
// of millions of rows costs a few words each.
class OutPLA {
public:
    int* term = nullptr;  // the equation's literal list: shared, not copied
    int cover = 1;        // 1 ON-set, 0 OFF-set
    int output = 0;       // the first output position (1-based) that uses it;
                          // PLA_OUT keeps the further ones
};

class PLA_OUT : public OutPLA {
public:
    PLA_OUT();
    ~PLA_OUT();
    PLA_OUT(const PLA_OUT&) = delete;
    PLA_OUT& operator=(const PLA_OUT&) = delete;

    // Opens the output file; 1 on success, else error 0 and 0.
    int OpenPLA(const char* name);
    void ClosePLA();
    // Writes the current OBList as one or more sections; typeIndex selects the
    // .type text ("f", "fr", "-").
    void OutputPLA(int typeIndex);
    void OutputPLAHeader();
    // One section after output slot a; returns the last output slot written.
    int OutputPLAData(int a);
    // Builds the section's rows from output slots a+1, a+2, ...; returns the
    // last slot taken.
    int FormF_PLA(int a);
    // Writes a signal list into line (see out_stru.cpp); returns the count.
    int OutputSignals(int first, int last, IndexedSignalList* indexed, LinkedSignalList* linked, bool header);
    // The two halves of a row.
    std::string GetAND(const OutPLA* row) const;
    std::string GetOR(const OutPLA* row, int outputs);
    std::string GetGND(int outputs) const;

    int rowLimit = 10;
    int rowCount = 0;
    std::vector<OutPLA> rows;
    std::string line;
    int lastSlot = 0;
    // Per input slot: 1 used by the section's rows, else 0; element 0 the
    // number of inputs kept.
    std::vector<int> inputMap;
    // The slots the section keeps, ascending: a row is written from these
    // alone (a design of thousands of inputs keeps a few in each section).
    std::vector<int> keptSlots;
    int typeIndex = 0;

private:
    void FreeRows();
    void WriteLine();
    // The section's first row whose term equals the literal list (as
    // CheckEqualPT finds it) and whose cover is the same, or null; the rows it
    // passes on the way have their repeated literals removed, as the walk
    // leaves them.
    OutPLA* FindRow(const int* literals, int cover);
    void AddRow(int* term, int cover, int position);
    void AddOutput(OutPLA& row, int position);

    // The further output positions of rows: by row number the first entry
    // of a list of (position, next entry or -1).
    std::unordered_map<uint32_t, int> moreOutputs_;
    std::vector<std::pair<int, int>> outputList_;
    // Per cover: the rows (in order) that a search has passed and so cleared
    // of repeats, up to this row number.
    std::map<int, size_t> passed_;
    // The rows by the hash of their literal set and cover: chains of row
    // numbers (plus 1) from a power of two of buckets, through rowChain_.
    std::vector<uint32_t> rowBuckets_, rowChain_, rowTags_;
    // The inputs that are in the design (not retired), by slot, and the first
    // of them; the inputs the section's rows use, as met.
    std::vector<char> liveInputs_;
    int firstLiveInput_ = 0;
    std::vector<int> usedInputs_;

    // What the header consumed: the pin and node Signals taken out of
    // PinNodeList and the detached pin, node and VIRTUAL lists. They are freed
    // with the writer (the run is over by then).
    std::set<Signal*> released_;
    std::vector<LinkedSignalList*> detached_;
};

class OUT_STRU : public SignalRec, public FunctionRec, public LogicRec, public PLA_OUT {
public:
    OUT_STRU();
    ~OUT_STRU() override;

    // Writes the whole output file. With messageFlag set every block is
    // listed in the report.
    void OUTPUT_PLA(const char* outputName, int messageFlag);
    // Fills OBList and OBEquations with the outputs of the current block.
    void UpdatePLA_OUT();
    void UpdatePLA(SignalRec* chain);
    int UpdateOB(SignalRec* record);

    int block = 0;  // 0..4

private:
    void AppendOutput(const char* name, int polarity, int type, Equation* equation);
    void ListBlock();
    // Empties OBList and OBEquations for the next block, freeing the Signals
    // and Equations that no record holds.
    void ClearOutputs();
};

// The suffix the writer prints for a logic type (".?DP" for a retired entry).
const char* WriterSuffix(int type);
