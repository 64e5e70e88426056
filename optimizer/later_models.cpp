// The macrocell models of the 61V8 and 75V8 families: once the design is
// final, the model sweep looks at which pins feed back, which outputs are
// registered and how wide the sums are, and names the smallest model of the
// family that builds the design.
#include <cstring>
#include <string>

#include "optimizer/postopt.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

struct ModelFamily {
    const char* upper;
    const char* lower;
    const char* models[3];
    // Pins whose feedback asks for model 2, then (at model 2) for model 3.
    int feedback2[2], feedback3[2];
};

const ModelFamily Family61 = {"61V8", "61v8", {"K61V8A", "K61V8B", "K61V8C"}, {12, 19}, {15, 16}};
const ModelFamily Family75 = {"75V8", "75v8", {"K75V8A", "K75V8B", "K75V8C"}, {15, 22}, {18, 19}};

bool Applies(const ModelFamily& family) {
    if (!strstr(DeviceName.c_str(), family.upper) && !strstr(DeviceName.c_str(), family.lower)) return false;
    for (const char* m : family.models)
        if (DeviceName == m) return false;
    return true;
}

bool InputInUse(const char* name) {
    for (int j = 1; ILBList && j <= ILBCount; ++j)
        if (SameSignalName(ILBList->GetSignalName(j), name) && ILBList->GetSignalType(j) != LT_RETIRED &&
            static_cast<size_t>(j) < ILBUse.size() && ILBUse[static_cast<size_t>(j)] != '-')
            return true;
    return false;
}

bool PinHoldsSignal(int pin) {
    return pin < static_cast<int>(PinNodeSRP.size()) && PinNodeSRP[static_cast<size_t>(pin)];
}

void SetModel(const ModelFamily& family, SignalRec* record, int pinNode, int& model, int& fbCount) {
    if (!record || !record->signal || !Applies(family)) return;
    if (model == 0) model = 1;
    if (model == 3) return;
    const char* name = record->signal->GetName();
    bool used = InputInUse(name);
    if (used && (pinNode == family.feedback2[0] || pinNode == family.feedback2[1]) && model < 2) model = 2;
    if (used && model == 2 && (pinNode == family.feedback3[0] || pinNode == family.feedback3[1])) model = 3;
    if (record->type != REC_OUTPUT_EQUATION || !record->FRptr) return;
    FunctionRec* f = record->FRptr;
    LogicRec* main = f->GetLogicLRP();
    if (!main) return;
    if (f->GetLogicType() == LT_D) {
        model = 3;
        return;
    }
    if (main->fb) ++fbCount;
    int terms = main->eptr ? main->eptr->GetPTcount() : 0;
    if (terms >= 8)
        model = 2;
    else if (fbCount >= 7 && !PinHoldsSignal(1) && !PinHoldsSignal(11))
        model = 3;
}

}  // namespace

void POSTOPT::Set61V8Model(SignalRec* record) {
    if (modelSweep) SetModel(Family61, record, pinNode, model61, fbCount61);
}

void POSTOPT::Set75V8Model(SignalRec* record) {
    if (modelSweep) SetModel(Family75, record, pinNode, model75, fbCount75);
}

void POSTOPT::ApplyModels() {
    if (model61) DeviceName = Family61.models[model61 - 1];
    if (model75) DeviceName = Family75.models[model75 - 1];
}
