// The checks and conversions of the rules checker that concern the whole
// design: reserved pins, input registers on pins that have none, the
// pairing of combinatorial outputs with registered nodes, the final checks
// of clocking and combinatorial outputs, and the test for an expander.
#include <cctype>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/signal_list.h"

namespace {

const int GroupAparDc = 16;  // the group kind APAR=DC

// Gives "" instead of null, because callers build a std::string from the result.
const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

bool NameInUse(const std::string& name) {
    // A name counts as taken when the pin and node table, the virtual list or either equation list
    // knows it under any logic type. Lists that do not exist yet are skipped.
    const char* n = name.c_str();
    return GetPinNodeSignalPtr(n) || (::VirtualList && ::VirtualList->FindSignal(n)) ||
           (ILBList && ILBList->FindSignal(n, LOGIC_TYPE_ANY)) || (OBList && OBList->FindSignal(n, LOGIC_TYPE_ANY));
}

// A new output entry at the end of OBList holding the equation.
int AppendOutputEntry(const char* name, int polarity, int type, Equation* equation) {
    // Entries count from 1, so the raised count is also the new entry's number. Both tables must
    // reach that number before anything is stored there, hence the two growth loops.
    int i = ++OBCount;
    ++OutputSlotCount;
    while (i >= OBList->GetSize()) OBList->IncreaseSize(OBCount);
    while (i > OBEquations->GetCount()) OBEquations->AddEquations(OBCount);
    OBList->AddSignal(i, name, polarity, type);
    // Growing the table may have put an equation into this slot; it is freed before the caller's
    // equation replaces it.
    delete OBEquations->GetEquation(i);
    OBEquations->SetEquation(i, equation);
    return i;
}

// The first literal of the first term of a record's function, 0 when the
// function is missing or its first term holds none.
int FirstLiteral(SignalRec* r, int slot) {
    LogicRec* lr = r && r->FRptr ? r->FRptr->LRptr[slot] : nullptr;
    // A term's literals form a counted list: element 0 is the count, element 1 the first literal,
    // whose sign carries its sense. An empty term therefore yields 0 rather than a stray element.
    const int* term = lr && lr->eptr && lr->eptr->first ? lr->eptr->first->literals : nullptr;
    return term && term[0] > 0 ? term[1] : 0;
}

}  // namespace

// ------------------------------------------------------------ RESERVE_PINS

void DRC::ProcessPinReserve() {
    MESSAGE::Trace("ProcessPinReserve");
    GroupRec* group = DesignGroups ? DesignGroups->FindGroup(GROUP_RESERVE_PINS) : nullptr;
    if (!group || !PinNodeList) return;
    if (!group->members) {
        MESSAGE::Message(MSG_WARNING, 12);
        return;
    }
    // The member list holds the names newest first: file order is its reverse.
    std::vector<std::string> members;
    for (SignalNode* n = group->members->GetNextNode(nullptr); n; n = group->members->GetNextNode(n))
        members.insert(members.begin(), group->members->GetNodeName(n));
    int counter = 1;
    for (const std::string& label : members) {
        // Without a cross-reference the label must itself be a number; atoi turns other text into
        // 0, which the p < 1 case below reports by its label.
        int p = PinXref ? PinXref->GetPlcIdx(label.c_str()) : std::atoi(label.c_str());
        if (p > PinCount) {
            MESSAGE::Message(MSG_WARNING, 14, std::to_string(p).c_str(), "being > max. valid pin number");
        } else if (p < 1) {
            // A label of no pin: nothing can be reserved, and slot 0 holds no pin.
            MESSAGE::Message(MSG_WARNING, 14, label.c_str(), "being > max. valid pin number");
        } else if (PinNodeList->GetSignal(p)) {
            // A pin listed twice in the group also ends here the second time, since its first turn
            // has given it a signal.
            std::string fixed = std::string(PinNodeList->GetSignalName(p)) + "[" + std::to_string(p) + "]";
            MESSAGE::Message(MSG_WARNING, 13, fixed.c_str());
        } else {
            // The counter runs on across the members, so no number is tried twice. If Reserved1 is
            // taken by the design, the first reserved pin becomes Reserved2 and the next search
            // starts at 3.
            std::string name = "Reserved" + std::to_string(counter++);
            while (NameInUse(name)) name = "Reserved" + std::to_string(counter++);
            Signal* s = new Signal(name.c_str(), POLARITY_HIGH, 0);
            PinNodeList->SetSignal(p, s);
            // The table is indexed by the pin number itself, so holding pin p takes p + 1
            // elements; the new ones start as null, meaning no chain.
            if (static_cast<size_t>(p) >= PinNodeSRP.size()) PinNodeSRP.resize(static_cast<size_t>(p) + 1, nullptr);
            PinNodeSRP[static_cast<size_t>(p)] = new SignalRec(s, REC_INPUT);
            AppendInputEntry(name.c_str(), POLARITY_HIGH, LT_PIN, '-');
            ReservationPins.AddUnique(p);
        }
    }
}

// ------------------------------------------------------------ input registers

void DRC::RemoveInvalidFixedIREG() {
    MESSAGE::Trace("DRC::RemoveInvalidFixedIREG");
    for (int p = 1; p <= PinCount && p < static_cast<int>(PinNodeSRP.size()); ++p) {
        SignalRec* pinChain = PinNodeSRP[static_cast<size_t>(p)];
        // Pins in IregPins keep their input register; the other pins that hold a chain are tested
        // for an LT_QI entry, which shows that the design registers the input.
        if (!pinChain || IregPins.Contains(p)) continue;
        const char* name =
            PinNodeList && PinNodeList->GetSignalName(p) ? PinNodeList->GetSignalName(p) : NameOf(pinChain);
        int qi = ILBList ? ILBList->FindSignal(name, LT_QI) : 0;
        if (qi) GenerateDFF(qi);
    }
}

void DRC::GenerateDFF(int qi) {
    MESSAGE::Trace("GenerateDFF");
    ConvertInputRegister(qi);
}

// Moves the input register numbered qi into a new node: a D output fed by the pin, a Q input that
// takes over the register's readers, and copies of its clock, preset and reset functions. The
// pin's chain then loses the register record. The result is false, with nothing changed, when the
// signal has no such record.
bool ConvertInputRegister(int qi) {
    std::string name = ILBList->GetSignalName(qi) ? ILBList->GetSignalName(qi) : "";
    // The signal floats, sits in a LAB (moved there by a USELAB group) or is fixed.
    FloatRec* entry = FindFloatPtr(name.c_str(), nullptr);
    bool floating = entry != nullptr;
    for (int lab = 1; !entry && lab <= LabCount && lab < static_cast<int>(LabData.size()); ++lab) {
        FloatRec* list = LabData[static_cast<size_t>(lab)]->AssignedSignals;
        if (list) entry = FindFloatPtr(name.c_str(), list);
    }
    SignalRec* head = entry ? entry->head : nullptr;
    // Stays 0 unless the chain comes from the pin table; the end of the function needs to know
    // which of the three holders to update.
    int fixed = 0;
    if (!head) {
        fixed = PinNodeList ? PinNodeList->FindSignal(name.c_str(), 0) : 0;
        head = fixed && fixed < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(fixed)] : nullptr;
    }
    SignalRec* ireg = GetIregSRP(head);
    if (!ireg) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "GenerateDFF", " PIN SRP not found.", "");
        return false;
    }
    // Without a separate pin entry, qi itself stands for the pin. With qi = 7 and no LT_PIN entry,
    // d is 7 and entry 7 becomes the pin entry further down; had the pin its own entry 3, d would
    // be 3 and entry 7 would be retired.
    int d = ILBList->FindSignal(name.c_str(), LT_PIN);
    if (!d) d = qi;
    int* literal = NewIntList(1);
    literal[++literal[0]] = d;
    Equation* dEquation = new Equation;
    dEquation->AddPT(literal, 1, 1);

    std::string node = GetIregNodeName(name.c_str());
    // The node takes over the register's preset and reset, so a "don't care" given for the signal
    // has to hold for the node as well.
    if (DesignGroups && DesignGroups->SignalInGroup(name.c_str(), GroupAparDc) > 0)
        DesignGroups->AddSignalToGroup(node.c_str(), GroupAparDc);
    FloatNodeList->AddSignal(node.c_str(), POLARITY_HIGH, 0);
    int output = AppendOutputEntry(node.c_str(), POLARITY_HIGH, LT_D, dEquation);
    // The new Q entry inherits the use mark of the entry it replaces, or '-' when qi lies beyond
    // the mark table.
    char mark = qi < static_cast<int>(ILBUse.size()) ? ILBUse[static_cast<size_t>(qi)] : '-';
    int q = AppendInputEntry(node.c_str(), POLARITY_HIGH, LT_Q, mark);
    RenameInputEverywhere(qi, q);
    ILBList->UpdateSignal(qi, POLARITY_ANY, d == qi ? LT_PIN : LT_RETIRED);

    SignalRec* built = SignalRec::BuildSignalRec(OBList, output);
    SignalRec::AttachOutputData(OBList, output, built);
    if (built && built->FRptr) {
        LogicRec** to = built->FRptr->LRptr;
        LogicRec* const* from = ireg->FRptr ? ireg->FRptr->LRptr : nullptr;
        // Pairs of source and target slot: the input register's clock, preset and reset have slots
        // of their own and move to the output register's slots, while the two latch slots keep
        // their place.
        const int copies[][2] = {
            {SLOT_CI, SLOT_C}, {SLOT_LE, SLOT_LE}, {SLOT_LH, SLOT_LH}, {SLOT_API, SLOT_AP}, {SLOT_ARI, SLOT_AR}};
        for (const auto& c : copies) {
            LogicRec* source = from ? from[c[0]] : nullptr;
            if (source) {
                DropLogicRec(built->FRptr, c[1]);
                // A copy is needed because the old register's own functions are dropped at the
                // end.
                to[c[1]] = LogicRec::kopyLR(source);
            } else if (c[1] == SLOT_AP || c[1] == SLOT_AR) {
                // A preset or reset that the input register lacked becomes an explicit GND. A
                // missing clock or latch function gets no such substitute, and the built record
                // keeps what it has in that slot.
                DropLogicRec(built->FRptr, c[1]);
                to[c[1]] = new LogicRec;
                to[c[1]]->eptr = newGND();
            }
        }
    }

    // The input register leaves the pin's chain; the pin stays an input.
    SignalRec* rest = nullptr;
    // tail points at the link where the next kept record goes: first rest itself, then the next
    // field of the last record kept. Clearing the link after each append keeps the new chain
    // terminated while the old one is taken apart.
    SignalRec** tail = &rest;
    for (SignalRec* r = head; r;) {
        SignalRec* next = r->next;
        if (r == ireg) {
            r->next = nullptr;
        } else {
            *tail = r;
            tail = &r->next;
            *tail = nullptr;
        }
        r = next;
    }
    // If the register was the only record, tail still points at rest, so the new input record
    // becomes the head and the chain is never empty.
    if (!FindRecordOfKind(rest, REC_INPUT)) *tail = new SignalRec(ireg->signal, REC_INPUT);
    // The holder of the chain takes the rest before the record goes (it may
    // have been the chain's head).
    if (floating) {
        RemoveFloatPtr(name.c_str());
        SignalRec::AddFloatRec(rest);
    } else if (entry) {
        entry->head = rest;
    } else {
        PinNodeSRP[static_cast<size_t>(fixed)] = rest;
    }
    // The functions are dropped slot by slot before the record that leads to them is deleted;
    // ireg->signal may live on in the input record made above.
    for (int s = 0; s < SLOT_COUNT; ++s) DropLogicRec(ireg->FRptr, s);
    delete ireg;
    MESSAGE::Message(MSG_INFORMATION, 35, name.c_str());
    return true;
}

// ------------------------------------------------------------ CombOP&RegFB

void DRC::FindEquationPairs() {
    MESSAGE::Trace("DRC::FindEquationPairs");
    if (!CombRegPairing) return;
    // Indexed by pin number and made only once; a pin without a partner keeps or gets null.
    if (CombRegPairs.empty()) CombRegPairs.assign(static_cast<size_t>(MaxPinNode) + 1, nullptr);
    for (int p = 1; p <= PinCount && p < static_cast<int>(PinNodeSRP.size()); ++p) {
        SignalRec* out = GetOutputSRP(PinNodeSRP[static_cast<size_t>(p)]);
        if (out && out->FRptr && out->FRptr->LRptr[SLOT_COMB])
            CombRegPairs[static_cast<size_t>(p)] = FindRegEquationPair(out, out->FRptr->LRptr[SLOT_COMB]);
    }
    // Pairing takes nodes out of the float list while it is walked.
    ForEachStillFloating([&](FloatRec* f) {
        SignalRec* head = f->head;
        SignalRec* out = GetOutputSRP(head);
        // Only pins look for a partner here; the nodes are what the search goes through.
        if (!out || !out->FRptr || !out->FRptr->LRptr[SLOT_COMB] || isPIN(head->signal) != 1) return;
        SignalRec* node = FindRegEquationPair(out, out->FRptr->LRptr[SLOT_COMB]);
        if (!node) return;
        CombRegFloatPairs.push_back(node);
        // The value is a position counted from 1: the first pair sits in element 0 of the vector
        // and gives 1.
        f->value = static_cast<int>(CombRegFloatPairs.size());
    });
}

SignalRec* DRC::FindRegEquationPair(SignalRec* output, LogicRec* comb) {
    MESSAGE::Trace("DRC::FindRegEquationPair");
    SignalRec* nodeChain = nullptr;
    LogicRec* reg = nullptr;
    // The first floating node that matches wins, so the order of the float list decides between
    // several equal ones.
    for (FloatRec* f = FloatList; f && !nodeChain; f = f->next) {
        if (!f->head || isPIN(f->head->signal) == 1) continue;
        SignalRec* out = GetOutputSRP(f->head);
        if (!out || !out->FRptr) continue;
        // A T function takes precedence over a D function; only the chosen one is compared, and a
        // node with neither is passed over.
        LogicRec* candidate = out->FRptr->LRptr[SLOT_T] ? out->FRptr->LRptr[SLOT_T] : out->FRptr->LRptr[SLOT_D];
        if (!candidate) continue;
        if (CheckEqualEquations(candidate->eptr, comb->eptr) && CheckEqualEquations(candidate->x2ptr, comb->x2ptr)) {
            nodeChain = f->head;
            reg = candidate;
        }
    }
    if (!nodeChain) return nullptr;
    SignalRec* nodeOut = GetOutputSRP(nodeChain);
    std::string node = NameOf(nodeChain);
    std::string outputName = NameOf(output);
    const char* suffix = reg == nodeOut->FRptr->LRptr[SLOT_T] ? ".T" : ".D";
    MESSAGE::Message(MSG_INFORMATION, 4, outputName.c_str(), (node + suffix).c_str());
    int entry = ILBList ? ILBList->FindSignal(node.c_str(), LOGIC_TYPE_ANY) : 0;
    if (entry) {
        // The node's feedback is now found under the output's name, which the clocking check has
        // to allow for when it meets a Q entry on a combinatorial output.
        ILBList->RenameSignal(entry, outputName.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
        // The OR adds the register's bits to those the combinatorial function already had.
        comb->fb |= reg->fb;
        for (int s : {SLOT_C, SLOT_AR, SLOT_AP, SLOT_SR, SLOT_SP}) {
            LogicRec* source = nodeOut->FRptr->LRptr[s];
            if (!source) continue;
            // Only functions the node really has replace the output's; an empty slot of the node
            // leaves the output's own function in place.
            DropLogicRec(output->FRptr, s);
            output->FRptr->LRptr[s] = LogicRec::kopyLR(source);
        }
    }
    // Off the float list, the node cannot be paired with a second output. From here its chain is
    // reached through the return value, which the caller stores.
    RemoveFloatPtr(node.c_str());
    return nodeChain;
}

// ------------------------------------------------------------ the final checks

void DRC::DRC_FinalCheck() {
    MESSAGE::Trace("DRC_FinalCheck");
    DRC_CheckClocking();
    DRC_CheckCombinatorialOp();
}

int DRC::ClockInput(SignalRec* r, const int (&slots)[3]) {
    if (!r || !r->FRptr) return 0;
    for (int s : slots) {
        // The first slot that holds a function decides, in the order given. If that function has
        // no literal the result is 0, and later slots are not tried.
        if (!r->FRptr->LRptr[s]) continue;
        int literal = FirstLiteral(r, s);
        // The clock list records the edge the register takes, as the
        // blocks' clock polarities do: a clock function of polarity 0, a
        // latch enable (open while 0) and an active-low input entry each
        // turn the literal's sign, so that `q.C- = clk` beside `p.C = clk`
        // is a clock used in both polarities.
        int sense = literal;
        if (r->FRptr->LRptr[s]->LHSpol == 0) sense = -sense;
        if (s == SLOT_LE) sense = -sense;
        if (literal && ILBList->GetSignalPolarity(std::abs(literal)) == 0) sense = -sense;
        if (literal) ClockLiterals.AddUnique(sense);
        // The sign goes only into ClockLiterals. With clk as input 5, `q.C- = clk` records -5 and
        // `p.C = clk` records 5, yet both return 5, so the clock counts once against the number of
        // clock pins.
        return literal < 0 ? -literal : literal;
    }
    return 0;
}

int DRC::GetIregClockInput(SignalRec* chain) { return ClockInput(GetIregSRP(chain), {SLOT_CI, SLOT_LE, SLOT_LH}); }

int DRC::GetOutputClockInput(SignalRec* chain) { return ClockInput(GetOutputSRP(chain), {SLOT_C, SLOT_LE, SLOT_LH}); }

void DRC::DRC_CheckClocking() {
    MESSAGE::Trace("DRC_CheckClocking");
    if (AsynchClocks || !ILBList) return;
    CountedList iregClocks, outputClocks;
    // A clock has to come from a pin, not from a register or internal feedback. The callers test
    // AddUnique first, so a clock is reported for its first user in each list only.
    auto clockFromFeedback = [&](int input, const char* user, const char* suffix) {
        int type = ILBList->GetSignalType(input);
        if (type != LT_Q && type != LT_QI && type != LT_CMB) return;
        std::string source = std::string(ILBList->GetSignalName(input)) + LogicTypeSuffix(type);
        MESSAGE::Message(MSG_ERROR, 71, source.c_str(), user, suffix);
    };
    auto visit = [&](SignalRec* chain, bool placed) {
        const char* name = NameOf(chain);
        int input = GetIregClockInput(chain);
        if (input && iregClocks.AddUnique(input)) clockFromFeedback(input, name, ".CI");
        input = GetOutputClockInput(chain);
        if (input && outputClocks.AddUnique(input)) clockFromFeedback(input, name, ".C");
        SignalRec* out = GetOutputSRP(chain);
        if (!out || !out->FRptr) return;
        // A name must not be combinatorial as output and registered as feedback, or the reverse. A
        // placed output is exempt from the first test when CombRegPairing is set, because pairing
        // gives it the node's input entry.
        int mainType = out->FRptr->GetLogicType();
        std::string outName = NameOf(out);
        if (mainType == LT_COMB) {
            if ((!placed || !CombRegPairing) && ILBList->FindSignal(outName.c_str(), LT_Q))
                MESSAGE::Message(MSG_ERROR, 41, "Q", outName.c_str());
        } else if (mainType != 0 && ILBList->FindSignal(outName.c_str(), LT_CMB)) {
            MESSAGE::Message(MSG_ERROR, 41, "Internal CMB", outName.c_str());
        }
    };
    for (int n = 1; n <= MaxPinNode && n < static_cast<int>(PinNodeSRP.size()); ++n)
        if (PinNodeSRP[static_cast<size_t>(n)]) visit(PinNodeSRP[static_cast<size_t>(n)], true);
    for (FloatRec* f = FloatList; f; f = f->next) visit(f->head, false);

    bool tooMany = false;
    // Input registers and outputs are first held against their own clock pins: three input clocks
    // with two such pins give error 28 and a report line with 3 and 2.
    if (iregClocks.Count() > InputClockPins.Count()) {
        MESSAGE::Message(MSG_ERROR, 28);
        MESSAGE::MessageInt(MSG_REPORT, 15, iregClocks.Count(), InputClockPins.Count());
        tooMany = true;
    }
    if (outputClocks.Count() > OutputClockPins.Count()) {
        MESSAGE::Message(MSG_ERROR, 29);
        MESSAGE::MessageInt(MSG_REPORT, 15, outputClocks.Count(), OutputClockPins.Count());
        tooMany = true;
    }
    // The joint test catches what the separate ones miss. With inputs clocked by 4 and 5, outputs
    // by 5 and 6, and the same two pins serving both, each list passes with 2, but the union holds
    // 3 clocks for 2 pins. It is left out when a separate test has already failed.
    CountedList clockPins = OutputClockPins, used = outputClocks;
    for (int i = 1; i <= InputClockPins.Count(); ++i) clockPins.AddUnique(InputClockPins[i]);
    for (int i = 1; i <= iregClocks.Count(); ++i) used.AddUnique(iregClocks[i]);
    if (!tooMany && used.Count() > clockPins.Count()) {
        MESSAGE::Message(MSG_ERROR, 25);
        MESSAGE::MessageInt(MSG_REPORT, 15, used.Count(), clockPins.Count());
    }
    for (int i = 1; i <= used.Count(); ++i) {
        const char* name = ILBList->GetSignalName(used[i]);
        // Pin 0 means the clock has no place yet and can still be given a clock pin; only clocks
        // already fixed elsewhere are errors.
        int pin = name && PinNodeList ? PinNodeList->FindSignal(name, 0) : 0;
        if (pin && !clockPins.Contains(pin)) MESSAGE::MessageStrInt(MSG_ERROR, 95, name, pin);
    }
}

void DRC::DRC_CheckCombinatorialOp() {
    MESSAGE::Trace("DRC_CheckCombinatorialOp");
    if (!OBList) return;
    auto registered = [](int t) {
        // The range tests rely on the order of the LT_ constants: a type inserted between the
        // bounds would count as registered.
        return (t >= LT_D && t <= LT_SR) || t == LT_C || t == LT_ES || (t >= LT_DX1 && t <= LT_TX2);
    };
    // The registered outputs by name, without regard to case (as
    // SameSignalName compares), each name's in output order.
    auto key = [](const char* name) {
        std::string k(name);
        // tolower is defined only for unsigned char values and EOF, so a negative char must be
        // converted first.
        for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    };
    std::unordered_map<std::string, std::vector<int>> registeredOutputs;
    for (int j = 1; j <= OBCount; ++j) {
        const char* name = OBList->GetSignalName(j);
        if (name && registered(OBList->GetSignalType(j))) registeredOutputs[key(name)].push_back(j);
    }
    for (int i = 1; i <= OBCount; ++i) {
        if (OBList->GetSignalType(i) != LT_COMB) continue;
        const char* name = OBList->GetSignalName(i);
        auto same = name ? registeredOutputs.find(key(name)) : registeredOutputs.end();
        if (same == registeredOutputs.end()) continue;
        // One error for each registered entry of the name: an output with both a D and a C entry
        // beside its combinatorial one is reported twice.
        for (int j : same->second) {
            std::string entry = std::string(name) + LogicTypeSuffix(OBList->GetSignalType(j));
            MESSAGE::Message(MSG_ERROR, 91, entry.c_str(), name);
        }
    }
}

// ------------------------------------------------------------ expanders

int DRC::IsExpanderEquation(const char* name, Equation* equation) {
    MESSAGE::Trace("DRC::IsExpanderEquation");
    int number = PinNodeList ? PinNodeList->FindSignal(name, 0) : 0;
    // Numbers above PinCount belong to nodes, and a node without a number is known by its place in
    // FloatNodeList. A pin never qualifies as an expander.
    bool node = number > PinCount || (FloatNodeList && FloatNodeList->FindSignal(name));
    if (!node) return 0;
    if (!ILBList || !ILBList->FindSignal(name, LOGIC_TYPE_ANY)) {
        MESSAGE::Message(MSG_WARNING, 6, name);
        // This test can change the design: a node that has no input entry is removed from the
        // float records, so a caller walking that list must not rely on its entry afterwards.
        SignalRec::DeleteFloatRec(name);
        return 0;
    }
    if (!equation || equation->GetPTcount() != 1) return 0;
    int output = OBList ? OBList->FindSignal(name, LT_COMB) : 0;
    if (!output) return 0;
    // The declared polarity and that of the output entry combine, and the result must be 0.
    // Declared 1 with an output entry of 0 is inverted to 0 and passes; 0 with 0 becomes 1 and
    // fails.
    int effective = GetPinNodePolarity(name);
    if (OBList->GetSignalPolarity(output) == 0) effective = InvertPolarity(effective);
    if (effective != 0) return 0;
    int input = ILBList->FindSignal(name, LT_PIN);
    if (!input) return 0;
    char mark = input < static_cast<int>(ILBUse.size()) ? ILBUse[static_cast<size_t>(input)] : '-';
    // The use mark has to match the input entry's polarity: '1' for polarity 1, otherwise '0'. Any
    // other mark, such as '-', gives 0.
    return mark == (ILBList->GetSignalPolarity(input) == 1 ? '1' : '0') ? 1 : 0;
}
