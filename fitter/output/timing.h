// The timing analysis of a fitted design: the delays of the device and its
// speed grade, a tree of the design's outputs and inputs, the longest path of
// each kind into every output, the longest clock-to-output path of every
// register, and the report section that prints them with the worst case of
// each timing parameter.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitter/counted_list.h"

class IndexedSignalList;
class LogicRec;
class Signal;

// The delays, by index.
enum {
    D_RST = 0,
    D_PST,
    D_CLK,
    D_IRD,
    D_ICOMB,
    D_ILAT,
    D_IRSU,
    D_IRH,
    D_SOP,
    D_ORD,
    D_OCOMB,
    D_OLAT,
    D_ORSU,
    D_ORH,
    D_OD,
    D_FB,
    D_IOCOMB,
    D_XZ,
    D_ZX,
    DELAY_COUNT = 19
};

// The delay names that the debug descriptions show.
extern const char* const DelayNames[DELAY_COUNT];

struct DelayTable {
    std::array<int, DELAY_COUNT> value{};
    int unitsPerNs = 1;
    // No row matched the package: every delay is 1 and every time reads 0.0 ns.
    bool noTable = true;
};

// The delays of a package name: the device is its first seven characters,
// the speed grade the number after its first "-". An unknown device or speed
// leaves the table without a row.
DelayTable SelectDelays(const std::string& package);

// A time as the report writes it ("8.5 ns", "-1.5 ns", "0.0 ns" without a
// row).
std::string FormatTime(int value, const DelayTable& table);

// One timing path, from an output back to its source: the delay indices in
// that order, their sum, and the input number where it starts (0: none).
struct TPath {
    int total = 0;
    int source = 0;
    std::vector<int> steps;
};

enum { PATH_REGISTER = 0, PATH_PIN = 1, PATH_MAX = 2 };

// Output kinds.
enum { KIND_REGISTERED = 8, KIND_LATCHED = 9, KIND_COMBINATORIAL = 10, KIND_CONTROL = 11 };

struct T_INPUT;

struct T_OUTPUT {
    std::string mergedName;  // empty when the pin has no merged node
    int kind = KIND_CONTROL;
    int output = 0;
    int pin = 0;
    // By PATH_*; unset when no such path reaches the output. The max path is
    // set once the output's paths are computed.
    std::array<std::optional<TPath>, 3> path;
    std::array<int, 3> inputPosition{};  // 1-based, 0 for none
    CountedList clockChain;              // a clock entry: the outputs on its clock-to-output path
    std::vector<int> inputs;
    std::vector<T_INPUT*> inputTrees;
};

// Input kinds: register feedback, macrocell feedback, dedicated input pin,
// its input register and latch, I/O pin, its input register and latch.
enum {
    IN_REGISTER_FB = 0,
    IN_FEEDBACK,
    IN_DEDICATED,
    IN_DEDICATED_REG,
    IN_DEDICATED_LATCH,
    IN_IO,
    IN_IO_REG,
    IN_IO_LATCH
};

struct T_INPUT {
    int kind = IN_REGISTER_FB;
    int input = 0;
    int pin = 0;
    std::array<std::optional<TPath>, 3> path;
    int feedbackOutput = 0;
    T_OUTPUT* feedbackTree = nullptr;
};

// Small look-ups that the analysis and its report share.
namespace timing_detail {
const char* NameOf(const IndexedSignalList* list, int i);  // "" for an empty slot
int TypeOf(const IndexedSignalList* list, int i);
bool IsPinSignal(Signal* signal);
}  // namespace timing_detail

class TIME_PATH {
public:
    TIME_PATH();
    ~TIME_PATH();
    TIME_PATH(const TIME_PATH&) = delete;
    TIME_PATH& operator=(const TIME_PATH&) = delete;

    // The timing section of the report; it and the report's lines
    // (GenerateReport, ReportOutput, WriteSummary) are in
    // fitter/output/timing_report.cpp.
    void Time_Path_Analysis();

    void SetupTimingTable(const std::string& package);
    void BuildOutputTable(int pin);
    void GenerateOutputEntry(int pin);
    void GenerateOutputTmax(int pin);
    void Generate_tCO(int pin);

    static CountedList GetInputList(const LogicRec* logic);
    static int GetLabno(int pin);
    T_OUTPUT* BuildOutputTree(int output);
    T_INPUT* BuildInputTree(int input);
    void ProcessOutputTmax(T_OUTPUT* t);
    void ProcessInputTmax(T_INPUT* t);
    TPath ProcessOutput_tCO(int input, const TPath& path, std::vector<int>& chain);

    void GenerateReport(int pin);
    void ReportOutput(T_OUTPUT* t, const LogicRec* logic, int category);
    void DbgShowPathTables();

    const DelayTable& Delays() const { return table_; }
    T_OUTPUT* OutputTree(int output) const;

private:
    void AddStep(TPath& path, int index) const;
    void OwnOutputSteps(const T_OUTPUT* t, TPath& path) const;
    void OwnInputSteps(const T_INPUT* t, TPath& path) const;
    bool TimedPin(int pin) const;
    void WriteSummary();

    DelayTable table_;
    CountedList clockInputs_;
    std::vector<std::unique_ptr<T_OUTPUT>> outputs_;  // by output number
    std::vector<std::unique_ptr<T_INPUT>> inputs_;    // by input number
    CountedList visited_;
    // The worst-case slots: tPD, tS, tSCS, tCO, tPO, tRO, tER.
    std::array<T_OUTPUT*, 7> worst_{};
};
