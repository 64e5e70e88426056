// The option readers of the optimizer passes.
#include "optimizer/pass_options.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/read_file.h"

PassOptions Options;

void ResetPassOptions() { Options = PassOptions(); }

namespace {

// The words of one option line. A value word that is the line's ";" is not
// taken as a value: the line has ended and nothing more is passed over (a
// line missing its value must not swallow the next one).
class OptionLine {
public:
    // The next value word; false (and the line ended) at ";" or the end of the file.
    bool Value(std::string& value) {
        if (ended_) return false;
        if (!ReadFile::GetWord(value) || value == ";") {
            ended_ = true;
            value.clear();
            return false;
        }
        return true;
    }
    int Integer() {
        std::string value;
        return Value(value) ? std::atoi(value.c_str()) : 0;
    }
    // A counted integer list: a count, then that many integers.
    std::vector<int> IntegerList() {
        std::vector<int> list;
        int count = Integer();
        for (int i = 0; i < count; ++i) {
            std::string value;
            if (!Value(value)) break;
            list.push_back(std::atoi(value.c_str()));
        }
        return list;
    }
    // Passes over the rest of the line up to and including ";", then reads the
    // first word of the next line that is not a comment ('"'). Empty at the
    // end of the file.
    void Finish(std::string& next) {
        std::string w;
        while (!ended_ && ReadFile::GetWord(w) && w != ";") {}
        next.clear();
        while (ReadFile::GetWord(w)) {
            if (w[0] != '"') {
                next = w;
                return;
            }
            ReadFile::SkipTo(0, 0);
        }
    }

private:
    bool ended_ = false;
};

int ClassWord(OptionLine& line, std::string& word) {
    line.Value(word);
    int value = OptionClassWord(word.c_str());
    if (value < 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "ProcessFileCommand", word.c_str());
        value = 5;
    }
    return value;
}

bool Is(const DeviceOptionKeyword* k, const char* keyword) { return k && std::string(k->keyword) == keyword; }

// The keywords that both readers keep the same way; false for another.
bool CommonOption(const DeviceOptionKeyword* k, OptionLine& line) {
    static const struct {
        const char* keyword;
        int PassOptions::*flag;
    } flags[] = {{"ACTIVE_HIGH_OUTPUTS", &PassOptions::activeHighOutputs},
                 {"KEEP_LATCHES", &PassOptions::keepLatches},
                 {"BUILD_XOR", &PassOptions::buildXor},
                 {"FACTOR_EQN", &PassOptions::factorEqn},
                 {"SWOP_PST_RST", &PassOptions::swopPstRst},
                 {"PST_RST=SPAR", &PassOptions::pstRstSpar},
                 {"SOFT_NoCombinatorial", &PassOptions::softNoCombinatorial},
                 {"NO_PinNodeWire", &PassOptions::noPinNodeWire},
                 {"PROM_Device", &PassOptions::promDevice},
                 {"INTERNAL_CMB_FB", &PassOptions::internalCmbFb},
                 {"ASYNCH_CLOCKS", &PassOptions::asynchClocks}};
    static const struct {
        const char* keyword;
        int PassOptions::*word;
    } integers[] = {{"MIN_XOR_PT_COUNT", &PassOptions::minXorPtCount},
                    {"USE_EXPANDERS", &PassOptions::useExpanders},
                    {"SIMPLE_SUM_SPLIT", &PassOptions::simpleSumSplit}};
    for (const auto& f : flags)
        if (Is(k, f.keyword)) return (Options.*f.flag = 1);
    for (const auto& i : integers)
        if (Is(k, i.keyword)) return (Options.*i.word = line.Integer()), true;
    if (Is(k, "T_REGISTER")) {
        Options.tRegister |= 2;
    } else if (Is(k, "+QFB&PolarityAfterReg")) {
        Options.qfbPolarityAfterReg = 1;
    } else if (Is(k, "-QFB&PolarityAfterReg")) {
        Options.qfbPolarityAfterReg = -1;
    } else if (Is(k, "SWAP_APAR_ON_AL")) {
        SwapAparOnAL = 1;
    } else if (Is(k, "Block_PST_RST")) {
        for (int& b : Options.blockPstRst) b = line.Integer();
    } else if (Is(k, "REG_WITHOUT_QFB")) {
        Options.regWithoutQfb = line.IntegerList();
        Options.hasRegWithoutQfb = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void ReadFirstPassOptions(std::string& word, const OptionStepSink& queue) {
    MESSAGE::Trace("StartOpt");
    static const struct {
        const char* keyword;
        int kind;
    } steps[] = {{"OUTPUT", STEP_OUTPUT}, {"XOR", STEP_XOR}, {"AR", STEP_AR},
                 {"AP", STEP_AP},         {"CLK", STEP_CLK}, {"OE", STEP_OE}};
    static const struct {
        const char* keyword;
        int PassOptions::*flag;
    } flags[] = {{"USE_INPUT_REGISTERS", &PassOptions::useInputRegisters},
                 {"IREG_SUPPORT_PRESET+RESET", &PassOptions::iregSupportPresetReset},
                 {"SINGLE_LAB_CLOCK", &PassOptions::singleLabClock},
                 {"ZERO_APAR_ON_IREG", &PassOptions::zeroAparOnIreg},
                 {"USE_FEEDBACK_REGISTERS", &PassOptions::useFeedbackRegisters}};
    while (word == "!") {
        std::string keyword, value;
        OptionLine line;
        if (!ReadFile::GetWord(keyword)) break;
        const DeviceOptionKeyword* k = FindDeviceOption(keyword.c_str());
        bool known = CommonOption(k, line);
        for (const auto& s : steps) {
            if (known || !Is(k, s.keyword)) continue;
            int v = ClassWord(line, value);
            if (queue) queue(s.kind, v);
            known = true;
        }
        for (const auto& f : flags)
            if (!known && Is(k, f.keyword)) known = (Options.*f.flag = 1);
        if (known) {
        } else if (Is(k, "DT-OPT_ALL")) {
            if (!DesignGroups) DesignGroups = new GroupList;
            DesignGroups->AddGroup(nullptr, GROUP_DTOPT);
        } else if (Is(k, "QBAR_REG_FB") || Is(k, "PINXREF")) {
            // Accepted; the package pin table has its own reader.
        } else if (Is(k, "MAX_XOR_PT_COUNT")) {
            line.Integer();  // a later pass uses it
        } else if (Is(k, "LATCH_TRANSPARENT_WHEN")) {
            if (line.Value(value) && (value == "0" || value == "1")) Options.latchTransparentWhen = value[0] - '0';
        } else if (Is(k, "DEFAULT_PACKAGE")) {
            if (line.Value(value) && DesignPackage.empty()) DesignPackage = value;
        } else if (Is(k, "PACKAGE")) {
            line.Value(Options.packageName);
            line.Value(Options.packageDevice);
        } else if (Is(k, "OREG_IREG")) {
            Options.oregIreg = line.IntegerList();
            Options.hasOregIreg = true;
        } else {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 5, "StartOpt", keyword.c_str());
        }
        line.Finish(word);
    }
}

void ReadLaterPassOptions(std::string& word) {
    while (word == "!") {
        std::string keyword, value;
        OptionLine line;
        if (!ReadFile::GetWord(keyword)) break;
        const DeviceOptionKeyword* k = FindDeviceOption(keyword.c_str());
        if (CommonOption(k, line)) {
        } else if (Is(k, "OUTPUT")) {
            // Compared exactly; any other word asks for active-high outputs.
            line.Value(value);
            Options.outputMode = value == "OPT_ACTIVE_LOW"  ? 1
                                 : value == "OPT_BEST"      ? 3
                                 : value == "OPT_NO_CHANGE" ? 0
                                 : value == "NO_OPT"        ? 4
                                                            : 2;
        } else if (Is(k, "MAX_XOR_PT_COUNT")) {
            Options.maxXorPtCount = line.Integer();
        } else if (Is(k, "PACKAGE")) {
            std::string device;
            line.Value(value);
            line.Value(device);
            if (!value.empty() && strcasecmp(value.c_str(), DesignPackage.c_str()) == 0) {
                Options.packageName = value;
                Options.packageDevice = device;
            }
        }
        // Every other keyword, known to the first pass or not, is passed over.
        line.Finish(word);
    }
}
