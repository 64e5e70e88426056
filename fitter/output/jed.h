// The JEDEC fuse file of a fitted design. JED holds no knowledge of where a
// fuse lies in the device: the fuse description k82x.phy lists, per device,
// the fuse rows with their addresses and the keywords that decide each
// fuse from the fitted design. JED reads that description, asks the keyword
// handlers for the values and writes every character of the file through
// one writer, which sums the fuse checksum and the transmission checksum on
// the way.
//
// The file goes through the output-file service's replacement: it takes
// the place of an older file of the same name only when the run ends
// without an error, so a failed or stopped run leaves the older file whole.
#pragma once

#include <string>
#include <vector>

#include "plamodel/algebra.h"
#include "plamodel/records.h"

class CountedList;
class Equation;

class JED : public SignalRec, public FunctionRec, public LogicRec, public ALGEBRA {
public:
    JED();
    ~JED() override;
    JED(const JED&) = delete;
    JED& operator=(const JED&) = delete;

    // ------------------------------------------------ the driver's steps
    // Finds the device's section in k82x.phy and opens the JEDEC file; 1 on
    // success, else 0 with the error counted.
    int OpenJED();
    // The header, every row of the section, the fuse checksum and the
    // transmission checksum.
    void OutputFuseData();
    // Closes both files; the placement listing; the summary. With an error
    // counted the new JEDEC file is dropped (an older one stays).
    void CloseJED();

    // ------------------------------------------------ the writer
    enum { FUSE_DATA = 2, TEXT = 3, LINE_END = 4, NO_LINE_END = 5 };
    void WriteJED(const std::string& text);
    void WriteJedecString(const std::string& text, int kind, int etxSent, int lineEnd);
    void UpdateKData(const std::string& fuses);
    void OutputKData();
    void OutputComment();
    void OutputJedecHeader();
    // The header's lists; the line starts as prefix.
    void OutputSignalList(const std::string& prefix, int start, int stop);
    void OutputSignalList(const std::string& prefix, const std::vector<int>& zeroEnded);
    void OutputSignalList(const std::string& prefix);
    void OutputNodeList(const std::string& prefix);

    // ------------------------------------------------ the description
    // Its reading (ProcessFuseData, NextWord, Number, Expect) is in
    // fitter/output/jed_fuse_data.cpp.
    void ProcessFuseData();

    // ------------------------------------------------ switch keywords
    // fitter/output/jed_switches.cpp, with their private helpers.
    Equation* LookForEquation(const std::string& qualifier, int n);
    Equation* FindEquation(const std::string& qualifier, int n);
    const std::string& OEmux();
    const std::string& OE2mux();
    const std::string& FBmux();
    const std::string& FB2mux();
    const std::string& CPmux(const char* qualifier);
    const std::string& CP2mux(const char* qualifier);
    const std::string& CLKPOLmux();
    const std::string& CIPOLmux();
    const std::string& IPmux();
    const std::string& POLmux();
    const std::string& FPOLmux();
    const std::string& IPOLmux();
    const std::string& REGmux();
    const std::string& REG2mux();
    const std::string& IREGmux();
    const std::string& IREG2mux();
    const std::string& USEmux();
    const std::string& FUNCTIONmux();
    void SWITCHmux();
    void FuseOutput();
    void UserComment();
    void EvaluateFuses();
    void PROMout(const int* promInPins);
    void K89n_SetLab() {}
    static const char* K880_EvaluateInputClocks() { return "001"; }

    // ------------------------------------------------ product-term rows
    // fitter/output/jed_pterms.cpp.
    void ProductTerm(int constantOnly);
    void CreatePTConnect(int capacity);
    void SetPTConnect(int flag);
    void OutputPTConnect();
    void UpdatePT();
    void InvertRegFB(int mode);
    void SetupOutputEnables();
    // The AND-array row of a term (PtRow); pin names the signal processed.
    static const std::string& GetPT(const int* term, int pin, int report);

    // ------------------------------------------------ the 82x logic blocks
    // fitter/output/jed_k82n.cpp.
    void K82n_SetLab();
    // The enable banks of a block half from the enables of the outputs
    // placed on its macrocells.
    void K82n_SettleEnableBanks(int first, int second, const CountedList& cells);
    void K82n_Set_PTM_Pterms();
    void K82n_Set_PTM_Steering();
    void K82n_InterconnectMatrix(int lab);
    const std::string& K82n_LabClkPol();

    // ------------------------------------------------ state
    int rowWidth = 0;
    int fuseWeightPos = 0;
    int transChecksum = 0;
    int fuseChecksum = 0;
    std::string lineBuf;
    const char* evaluatedFuses = nullptr;
    std::vector<unsigned char> kData;
    int hexOutput = 0;
    int kDigit = 0;
    int kBit = 0;
    int curLab = 0;
    int fillPTvcc = 0;
    int rowOpen = 0;
    SignalRec* curSRP = nullptr;
    FunctionRec* curFRP = nullptr;
    LogicRec* curLRP = nullptr;
    long fuseCount = 0;
    std::string rowNote;
    std::string pendingNote;
    // MUX_SETTINGS: the setting of each multiplexer input.
    std::vector<std::string> muxSettings;
    // One flag per product-term row ('1' or '0'); ptConnectCapacity 0: none.
    std::string ptConnectTable;
    int ptConnectCapacity = 0;

    // The description file's path and whether its end was met inside a
    // section (then every loop stops).
    std::string phyPath;
    bool phyEnded = false;
    // SWITCH blocks being read inside each other, and how deep they may go.
    int switchDepth = 0;
    static constexpr int MaxSwitchDepth = 64;
    // The last word read from the description.
    std::string word;
    // The open row's address and the fuses written into it: no row may pass
    // the section's fuse count. The first that would is refused (internal
    // error naming the description's line) and no fuse is written after it.
    long long rowStart = 0;
    long long rowFuses = 0;
    bool fusesRefused = false;
    // false, with the refusal, when n more fuses would pass the fuse count.
    bool FusesFit(long long n);

    // Reading the description: the next word ("" at its end, reported once).
    const std::string& NextWord();
    // A number word; a word that is no number (a name such as PT) reads as
    // 0, and one that starts as a number must be a whole one in the int
    // range, else it is refused naming numberKeyword (ReadFile::Number).
    int Number(const std::string& w);
    // The keyword being read, for the refusal of a damaged number.
    std::string numberKeyword;

private:
    // The next word compared exactly; internal error 6 naming the handler.
    void Expect(const char* exact, const char* handler);
    // "[ a | b ]" (two) or "[ a | b | c | d ]" (four) into choices.
    void ReadChoices(int count, std::vector<std::string>& choices, const char* handler);
    // Internal error 6 for a choice word that the handler does not know.
    void CheckChoices(const std::vector<std::string>& choices, const char* handler);
    // The operand of a switch and its note " Note: %s ".
    int ReadPinOperand();
    // The AL/AH rule on polarity p.
    const std::string& PolarityRule(const std::vector<std::string>& c, int p);
    const std::string& Value(const char* v);
    // Equations made here (constant ones handed to the handlers).
    Equation* Own(Equation* e);
    std::vector<Equation*> owned_;
    int* labColumns_ = nullptr;  // PtColumns while a LAB is selected
    bool created_ = false;       // this run opened the JEDEC file
};

// Steps 19 and 20 of the driver: the JEDEC file when one is asked for and
// no error has been counted; then the end of the run.
[[noreturn]] void WriteJedecAndEnd();
