/*
 * Keeps the design in memory as chains of records per signal and provides the means to build,
 * copy, compare, free and search them. Two tables turn a logic type into a record kind and a slot,
 * and the slot then picks the function inside a record's FunctionRec. Searches run downwards from
 * SearchDesign over the chains, through MatchSignal over the records, to MatchEquation, which
 * reads or rewrites the literals themselves. List numbers are looked up on demand and stored in
 * the record, so the global signal lists must be filled first. Freeing is layered: a float entry,
 * its chain and the equations are each released separately, and changes to a float list raise
 * FloatListEdits.
 */
#include "plamodel/records.h"

#include <cstdlib>
#include <string>

#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/signal_list.h"

namespace {

// Logic type to record kind and FunctionRec slot, types 0..33.
int kind_of_type[34] = {1, 1, 3, 2, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
                        2, 2, 2, 2, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1};
// The value 22 (SLOT_COUNT) marks a type without a slot. Types 27 and 28 share slot 0 with type 5,
// 29 and 30 share slot 1 with type 6, and 31 and 32 share slot 2 with type 7, so the XOR types
// land in the same slot as the plain function.
const int slot_of_type[34] = {22, 22, 22, 22, 22, 0,  1,  2,  3,  4,  5, 6, 7, 8, 9, 10, 11,
                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0, 0, 1, 1, 2, 2,  22};

// The suffixes of the slots, for the debug listing.
const char* const slot_suffix[SLOT_COUNT] = {"COMB", ".D",  ".T",  ".J",  ".K",   ".R",   ".S",   ".Tbar",
                                             ".AP",  ".AR", ".SP", ".SR", ".API", ".ARI", ".SPI", ".SRI",
                                             ".CI",  ".C",  ".LE", ".LH", ".OE",  ".ES"};

// Looks only at the first record, since all records of a chain belong to one signal. A null chain
// or a record without a signal matches no name.
bool SameName(const SignalRec* chain, const char* name) {
    return chain && chain->signal && SameSignalName(chain->signal->GetName(), name);
}

// A missing equation counts as 0 terms, so the absent second operand of a plain function does not
// affect the weight.
int TermCount(const Equation* e) { return e ? e->GetPTcount() : 0; }

// The weight by which SortFloat orders the float list.
int FloatWeight(const FloatRec* f) {
    // Takes the larger of the two operand counts, not their sum: operands of 4 and 7 terms weigh
    // 7. A chain without an output record or a main function weighs 0.
    SignalRec* out = GetOutputSRP(f->head);
    if (!out || !out->FRptr) return 0;
    LogicRec* lr = out->FRptr->GetLogicLRP();
    if (!lr) return 0;
    int a = TermCount(lr->eptr), b = TermCount(lr->x2ptr);
    return a > b ? a : b;
}

}  // namespace

// A type outside 0..33 is treated as an input rather than reported.
int RecordKindOfType(int logicType) { return logicType >= 0 && logicType <= 33 ? kind_of_type[logicType] : REC_INPUT; }

// Changes the shared table, so it affects later calls of RecordKindOfType only; records already
// built keep their kind. The slots of the two types stay 18 and 19 either way.
void SetLatchEnablesOnInputRegister(int on) {
    int kind = on ? REC_INPUT_REGISTER : REC_OUTPUT_EQUATION;
    kind_of_type[23] = kind;  // .LE
    kind_of_type[24] = kind;  // .LH
}

int SlotOfType(int logicType) { return logicType >= 0 && logicType <= 33 ? slot_of_type[logicType] : SLOT_COUNT; }

// Unlike SlotOfType, this hides the main functions: type 6 gives slot 1 there but SLOT_COUNT here,
// while type 13 gives slot 8 from both.
int ControlSlotOfType(int logicType) {
    return logicType >= 13 && logicType <= 26 ? slot_of_type[logicType] : SLOT_COUNT;
}

const char* RecordKindName(int kind) {
    static const char* const names[] = {
        "GND", "Input", "Input Register", "Register Feedback", "Internal Feedback", "Output Equation", "VCC"};
    if (kind >= 1 && kind <= 5) return names[kind];
    // GND and VCC are named in devplace only; elsewhere kinds 0 and 6 fall through to the empty
    // name.
    if ((kind == 0 || kind == 6) && IsDevplace()) return names[kind];
    return "";
}

// ------------------------------------------------------------------ FeedbackRec

int FeedbackRec::GetFeedbackType() const { return (Pin ? FB_PIN : 0) | (Q ? FB_Q : 0) | (Internal ? FB_INTERNAL : 0); }

int FeedbackRec::SetFeedback(int kind, int signalNumber) {
    // A combined kind such as 3 selects no flag and is refused below.
    int* flag = kind == FB_PIN ? &Pin : kind == FB_Q ? &Q : kind == FB_INTERNAL ? &Internal : nullptr;
    // Must come before the null test, because kind 0 has no flag either but counts as success.
    if (kind == 0) return 1;
    // A kind that is already set fails as well, so the signal stored first is not overwritten.
    if (!flag || *flag) return 0;
    *flag = 1;
    // The flag is set first and the whole set compared after. With Q already set, asking for
    // FB_PIN gives 1 | 2 = 3, which differs from 1, so Pin is taken back and the record is left as
    // it was.
    if (GetFeedbackType() != kind) {
        *flag = 0;  // another kind is already recorded
        return 0;
    }
    signal = signalNumber;
    return 1;
}

void FeedbackRec::DbgShowFeedback(int n) const {
    MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "\n>>Input # ", n, "");
    MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  Internal: ", Internal, "");
    MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  Q: ", Q, "");
    MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  Pin: ", Pin, "");
    MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, " >>signal: ", signal, "");
}

// ------------------------------------------------------------------ LogicRec

LogicRec* LogicRec::kopyLR(const LogicRec* source) {
    if (!source) return nullptr;
    LogicRec* copy = new LogicRec;
    copy->Examined = source->Examined;
    copy->CheckRHS = source->CheckRHS;
    copy->CheckPol = source->CheckPol;
    copy->CheckFB = source->CheckFB;
    copy->LHSpol = source->LHSpol;
    copy->fb = source->fb;
    copy->eptr = kopyequ(source->eptr);
    copy->x2ptr = kopyequ(source->x2ptr);
    copy->Espresso = source->Espresso;
    return copy;
}

// Only the two equations are compared. The flag words, LHSpol and Espresso take no part in the
// result.
int LogicRec::CheckEqualLR(const LogicRec* other) const {
    if (!other) return 0;
    return CheckEqualEquations(other->x2ptr, x2ptr) && CheckEqualEquations(other->eptr, eptr) ? 1 : 0;
}

// ------------------------------------------------------------------ FunctionRec

FunctionRec::FunctionRec() {
    // Clears all 23 entries, including the extra one at SLOT_COUNT, so indexing with the "no slot"
    // value yields null instead of reading past the array.
    for (LogicRec*& p : LRptr) p = nullptr;
}

FunctionRec::~FunctionRec() {
    // Deleting a LogicRec leaves its equations alive, so whoever still needs to free them must
    // collect the pointers before the FunctionRec goes.
    for (int s = 0; s < SLOT_COUNT; ++s) {
        delete LRptr[s];
        LRptr[s] = nullptr;
    }
}

LogicRec* FunctionRec::GetLogicLRP() const {
    for (int s : {SLOT_COMB, SLOT_D, SLOT_T, SLOT_J, SLOT_R})
        if (LRptr[s]) return LRptr[s];
    return nullptr;
}

// Walks the same slots in the same order as GetLogicLRP, so both describe the same function. A
// change to one list must be made in the other. R is slot 5 but type 10, hence the separate table.
int FunctionRec::GetLogicType() const {
    static const int slots[] = {SLOT_COMB, SLOT_D, SLOT_T, SLOT_J, SLOT_R};
    static const int types[] = {5, 6, 7, 8, 10};
    for (int i = 0; i < 5; ++i)
        if (LRptr[slots[i]]) return types[i];
    return 0;
}

int FunctionRec::CheckEqualFR(const FunctionRec* other) const {
    if (!other) return 0;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        if (s == SLOT_OE) continue;
        const LogicRec* a = LRptr[s];
        const LogicRec* b = other->LRptr[s];
        // Past this point at least one side is filled. If only one is, the next test fails: a null
        // a is caught directly, and a null b makes CheckEqualLR return 0.
        if (!a && !b) continue;
        if (!a || !a->CheckEqualLR(b)) return 0;
    }
    return 1;
}

// ------------------------------------------------------------------ SignalRec

SignalRec::SignalRec(Signal* signal, int kind) : signal(signal), type(kind) {}

// The next link is dropped without being followed; freeing a whole chain is the task of
// DeleteSignalChain.
SignalRec::~SignalRec() {
    delete FRptr;
    FRptr = nullptr;
    signal = nullptr;
    next = nullptr;
    type = 0;
}

void SignalRec::UpdateSignalRec(Signal* newSignal, int kind) {
    signal = newSignal;
    type = kind;
}

SignalRec* SignalRec::AddSignalRec(SignalRec* chain, Signal* signal, int kind) {
    SignalRec* record = new SignalRec(signal, kind);
    record->next = chain;
    return record;
}

SignalRec* SignalRec::kopySRP(const SignalRec* record) {
    if (!record) return nullptr;
    // The copy starts with status 0 and with no list numbers stored, so GetLogicOB and GetPinILB
    // look them up afresh for it.
    SignalRec* copy = new SignalRec(record->signal, record->type);
    if (record->FRptr) {
        copy->FRptr = new FunctionRec;
        for (int s = 0; s < SLOT_COUNT; ++s) copy->FRptr->LRptr[s] = LogicRec::kopyLR(record->FRptr->LRptr[s]);
    }
    return copy;
}

// Works in two passes: the first counts the matches to size the result, the second replaces the
// signals. The returned list holds its count in entry 0 and the positions from entry 1 on, ready
// for RestoreSignalName. It is returned even when nothing matched.
int* SignalRec::ChangeSignalName(IndexedSignalList* list, int count, const char* a, const char* b) {
    MESSAGE::Trace("SignalRec::ChangeSignalName");
    int found = 0;
    for (int i = 1; list && i <= count; ++i)
        if (SameSignalName(list->GetSignalName(i), a)) ++found;
    int* entries = NewIntList(found);
    for (int i = 1; list && i <= count; ++i) {
        Signal* old = list->GetSignal(i);
        if (!old || !SameSignalName(old->GetName(), a)) continue;
        // The replacement reads polarity and type from the old Signal, so it has to be built
        // before the old one is deleted.
        list->SetSignal(i, new Signal(b, old->GetPolarity(), old->GetType()));
        delete old;
        entries[++entries[0]] = i;
    }
    return entries;
}

// Goes by the stored positions, not by name, so entries that already carried the second name
// before the change are left alone. The list must not be reordered between the two calls.
void SignalRec::RestoreSignalName(IndexedSignalList* list, const int* entries, const char* a) {
    MESSAGE::Trace("SignalRec::RestoreSignalName");
    for (int k = 1; list && k <= IntListCount(entries); ++k) {
        Signal* old = list->GetSignal(entries[k]);
        if (!old) continue;
        list->SetSignal(entries[k], new Signal(a, old->GetPolarity(), old->GetType()));
        delete old;
    }
}

int SignalRec::GetPinILB(SignalRec* record) {
    if (!record) return 0;
    // A negative number means not looked up yet. A failed search stores 0, which is then final,
    // and so does a call made while ILBList is null; the input list must therefore exist before
    // the first call.
    if (record->pinILB < 0)
        record->pinILB = ILBList && record->signal ? ILBList->FindSignal(record->signal->GetName(), 1) : 0;
    return record->pinILB;
}

int SignalRec::GetLogicOB(SignalRec* chain) {
    SignalRec* out = GetOutputSRP(chain);
    if (!out) return 0;
    // Only a nonzero number ends the search early. As 0 also stands for "not found", a failed
    // lookup is repeated on the next call.
    if (out->logicOB) return out->logicOB;
    int number = 0;
    if (out->FRptr && OBList && out->signal) {
        const char* name = out->signal->GetName();
        // The first filled slot of COMB, D and T decides which two types to look for: the plain
        // one, then the first operand of an XOR. A D function is sought as type 6 and, failing
        // that, as type 29.
        int plain = 0, xor1 = 0;
        if (out->FRptr->LRptr[SLOT_COMB]) {
            plain = 5;
            xor1 = 27;
        } else if (out->FRptr->LRptr[SLOT_D]) {
            plain = 6;
            xor1 = 29;
        } else if (out->FRptr->LRptr[SLOT_T]) {
            plain = 7;
            xor1 = 31;
        }
        if (plain) {
            number = OBList->FindSignal(name, plain);
            if (!number) number = OBList->FindSignal(name, xor1);
        }
    }
    out->logicOB = number;
    return number;
}

int SignalRec::FindLogicOB(const char* name) {
    if (!OBList || !name) return 0;
    // Entries count from 1, and the second bound guards against OBCount exceeding the size of the
    // list.
    for (int i = 1; i <= OBCount && i < OBList->GetSize(); ++i) {
        if (!SameSignalName(OBList->GetSignalName(i), name)) continue;
        int t = OBList->GetSignalType(i);
        if ((t >= 5 && t <= 12) || t == 27 || t == 29 || t == 31) return i;
    }
    return 0;
}

// The newest entry goes in front, so a search by name meets it before any older entry. The chain
// itself is not copied, and a null chain adds nothing.
void SignalRec::AddFloatRec(SignalRec* chain) {
    if (!chain) return;
    FloatRec* f = new FloatRec;
    f->head = chain;
    f->next = FloatList;
    FloatList = f;
    ++FloatListEdits;
}

// An unknown name yields a null chain, which DeleteSignalChain accepts, so the call then has no
// effect.
void SignalRec::DeleteFloatRec(const char* name) {
    MESSAGE::Trace("SignalRec::DeleteFloatRec");
    DeleteSignalChain(RemoveFloatPtr(name));
}

// Prints each record of the chain with its filled slots. Empty slots are skipped, and equation
// bodies appear only at a nonzero trace level; otherwise just their term counts are shown.
void SignalRec::DbgShowSignalRec(const SignalRec* chain) {
    for (const SignalRec* r = chain; r; r = r->next) {
        const char* name = r->signal ? r->signal->GetName() : "";
        MESSAGE::DebugMessage(MSG_REPORT, 0, "\n>>Signal Name: ", name, "");
        MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  Polarity: ", r->signal ? r->signal->GetPolarity() : 0, "");
        MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  Type: ", r->signal ? r->signal->GetType() : 0, "");
        MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  logicOB: ", r->logicOB, "");
        MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "  pinILB: ", r->pinILB, "");
        MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "\n>>status:      ", r->status, "");
        MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "\n>>type:        ", r->type, "");
        if (!r->next) MESSAGE::DebugMessage(MSG_REPORT, 0, "\n>>next:         NULL", "", "");
        if (!r->FRptr) {
            MESSAGE::DebugMessage(MSG_REPORT, 0, "\n>>FR ptr:       NULL", "", "");
            continue;
        }
        for (int s = 0; s < SLOT_COUNT; ++s) {
            const LogicRec* lr = r->FRptr->LRptr[s];
            if (!lr) continue;
            MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "\n           ---->FunctionRec", s,
                                        s == SLOT_COMB ? " == COMB" : (std::string(" == ") + slot_suffix[s]).c_str());
            const char* const labels[] = {
                "Examined: ", "CheckRHS: ", "CheckPol: ", "CheckFB: ", "LHSpol:   ", "fb:       "};
            const int values[] = {lr->Examined, lr->CheckRHS, lr->CheckPol, lr->CheckFB, lr->LHSpol, lr->fb};
            for (int k = 0; k < 6; ++k)
                MESSAGE::DebugMessageStrInt(
                    MSG_REPORT, 2, (std::string("\n                -->LR.") + labels[k]).c_str(), values[k], "");
            MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "\n                -->LR.Espresso: ", lr->Espresso, "");
            const Equation* eqs[] = {lr->eptr, lr->x2ptr};
            const char* const eqLabels[] = {"\n                -->LR.eptr:     ",
                                            "\n                -->LR.x2ptr:     "};
            for (int k = 0; k < 2; ++k) {
                if (eqs[k]) {
                    MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, (std::string(eqLabels[k]) + " :pt #").c_str(),
                                                eqs[k]->GetPTcount(), "");
                    if (MESSAGE::GetTraceLevel()) eqs[k]->DbgShowEquation();
                } else {
                    MESSAGE::DebugMessage(MSG_REPORT, 0, eqLabels[k], "NULL", "");
                }
            }
        }
    }
}

// ------------------------------------------------------------------ chains and lists

void DeleteSignalChain(SignalRec* chain) {
    while (chain) {
        // The link must be read before the record is deleted, because the destructor clears it and
        // the memory is gone afterwards. Pointers to the chain held in PinNodeSRP or a float list
        // are not reset here.
        SignalRec* next = chain->next;
        delete chain;
        chain = next;
    }
}

SignalRec* FindRecordOfKind(SignalRec* chain, int kind) {
    for (SignalRec* r = chain; r; r = r->next)
        if (r->type == kind) return r;
    return nullptr;
}

SignalRec* GetOutputSRP(SignalRec* chain) { return FindRecordOfKind(chain, REC_OUTPUT_EQUATION); }

SignalRec* GetIregSRP(SignalRec* chain) { return FindRecordOfKind(chain, REC_INPUT_REGISTER); }

int GetPinPos(const IndexedSignalList* list, int i) {
    if (!list || !PinNodeList) return 0;
    const char* name = list->GetSignalName(i);
    return name ? PinNodeList->FindSignal(name, 0) : 0;
}

unsigned long FloatListEdits = 0;

SignalRec* RemoveFloatPtr(const char* name) {
    FloatRec* f = FindFloatPtr(name, FloatList);
    if (!f) return nullptr;
    // The chain pointer is saved first because the next call deletes the FloatRec. Both functions
    // stop at the first match, so they deal with the same entry.
    SignalRec* chain = f->head;
    FloatList = RemoveFloatPtr(name, FloatList);
    return chain;
}

// Removes only the first entry of that name and leaves its chain alive. The caller must store the
// returned head, since it changes when the first entry is removed. Without a match the list and
// the edit counter stay unchanged.
FloatRec* RemoveFloatPtr(const char* name, FloatRec* list) {
    FloatRec* prev = nullptr;
    for (FloatRec* f = list; f; prev = f, f = f->next) {
        if (!SameName(f->head, name)) continue;
        FloatRec* head = prev ? list : f->next;
        if (prev) prev->next = f->next;
        delete f;
        ++FloatListEdits;
        return head;
    }
    return list;
}

FloatRec* FindFloatPtr(const char* name, FloatRec* start) {
    // The search includes start itself. A null start means the head of FloatList, so a caller
    // stepping on through next pointers must stop at the end itself, or the search begins again
    // from the front.
    for (FloatRec* f = start ? start : FloatList; f; f = f->next)
        if (SameName(f->head, name)) return f;
    return nullptr;
}

SignalRec* FindFloatRec(const char* name, FloatRec* start) {
    FloatRec* f = FindFloatPtr(name, start);
    return f ? f->head : nullptr;
}

// The entries are new but the chains are shared, so deleting a chain through one list leaves the
// other pointing at freed records. Free the copy with DeleteFloatList, which spares the chains.
FloatRec* KopyFloatLst(const FloatRec* list) {
    FloatRec *head = nullptr, *tail = nullptr;
    for (const FloatRec* f = list; f; f = f->next) {
        FloatRec* copy = new FloatRec;
        copy->head = f->head;
        if (tail)
            tail->next = copy;
        else
            head = copy;
        tail = copy;
    }
    return head;
}

// The entries are linked in, not copied, so the passed list becomes part of FloatList and must not
// be deleted separately.
void MergeFloatList(FloatRec* list) {
    ++FloatListEdits;
    if (!FloatList) {
        FloatList = list;
        return;
    }
    MergeFloatList(FloatList, list);
}

void MergeFloatList(FloatRec* first, FloatRec* second) {
    // With no first list there is no tail to link to, and second stays unattached. The
    // one-argument form handles an empty FloatList itself for this reason.
    if (!first) return;
    ++FloatListEdits;
    FloatRec* tail = first;
    while (tail->next) tail = tail->next;
    tail->next = second;
}

// The head pointer of the caller is not cleared, so one who passes FloatList itself must reset it
// afterwards.
void DeleteFloatList(FloatRec* list) {
    if (list) ++FloatListEdits;
    while (list) {
        FloatRec* next = list->next;
        delete list;
        list = next;
    }
}

// A selection sort that relinks the existing entries: each round moves the heaviest one from rest
// to the end of sorted. Weights 2, 5, 3, 5 become 5, 5, 3, 2, with the two fives in their old
// order.
void SortFloat() {
    MESSAGE::Trace("SortFloat");
    if (!FloatList || !FloatList->next) return;
    ++FloatListEdits;
    FloatRec *sorted = nullptr, *sortedTail = nullptr;
    FloatRec* rest = FloatList;
    for (;;) {
        bool anyOutput = false;
        for (FloatRec* f = rest; f && !anyOutput; f = f->next) anyOutput = GetOutputSRP(f->head) != nullptr;
        // When no chain with an output record is left, the remaining entries are appended below in
        // their present order.
        if (!anyOutput) break;
        // The heaviest signal; the first of equal weights wins.
        FloatRec *best = rest, *bestPrev = nullptr;
        int bestWeight = 0;
        for (FloatRec *f = rest, *prev = nullptr; f; prev = f, f = f->next) {
            int w = FloatWeight(f);
            // The strict comparison keeps the earlier of equal weights. If all remaining weights
            // are 0, best stays at the head of rest, so each round still removes one entry and the
            // loop ends.
            if (w > bestWeight) {
                best = f;
                bestPrev = prev;
                bestWeight = w;
            }
        }
        if (bestPrev)
            bestPrev->next = best->next;
        else
            rest = best->next;
        // Cuts the entry off from rest; this must follow the relinking above, which still reads
        // its next pointer.
        best->next = nullptr;
        if (sortedTail)
            sortedTail->next = best;
        else
            sorted = best;
        sortedTail = best;
    }
    if (sortedTail)
        sortedTail->next = rest;
    else
        sorted = rest;
    FloatList = sorted;
}

void ShowFloatList(const FloatRec* list) {
    if (!list) {
        MESSAGE::Message(MSG_REPORT, 0, "\n<<Float List>>\n", "", "");
        list = FloatList;
    }
    int total = 0;
    for (const FloatRec* f = list; f; f = f->next) {
        // Listing also fills in the output number of each chain, since GetLogicOB stores what it
        // finds.
        MESSAGE::MessageStrInt(MSG_REPORT, 2, "obno =", SignalRec::GetLogicOB(f->head), ": ");
        MESSAGE::Message(MSG_REPORT, 0, f->head && f->head->signal ? f->head->signal->GetName() : "", "\n", "");
        ++total;
    }
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "total float =", total, "\n");
}

// ------------------------------------------------------------------ searches

int MatchEquation(int mode, Equation* equation, int n, int m, int result, int stop) {
    if (!equation) return result;
    // The renaming modes announce the change before touching any literal, and do so even if no
    // literal turns out to match.
    if (mode == 2 || mode == 3) equation->TermsChanged();
    // The walk ends as soon as result equals stop. Mode 0 stops at 1, the first term that uses n,
    // and mode 1 stops at 0, the first term that does not. The renaming modes leave result alone,
    // so with the values MatchSignal passes they reach all terms.
    for (ORterm* t = equation->GetFirstPT(); t && result != stop; t = t->next) {
        int* lit = t->literals;
        int count = IntListCount(lit);
        if (count == 0) continue;  // constant terms
        switch (mode) {
            case 0:
            case 1: {
                bool uses = false;
                // Literals are signed input numbers, so the absolute value finds the input in
                // either polarity.
                for (int k = 1; k <= count && !uses; ++k) uses = std::abs(lit[k]) == n;
                result = uses ? 1 : 0;
                break;
            }
            case 2:
                for (int k = 1; k <= count; ++k) {
                    if (std::abs(lit[k]) != n) continue;
                    // The sign is worked out from the old literal before it is overwritten. With n
                    // = 3 and m = -7, literal 3 becomes -7 and literal -3 becomes 7; with m = 7
                    // they become 7 and -7.
                    int v = std::abs(m);
                    if (lit[k] < 0) v = -v;
                    if (m < 0) v = -v;
                    lit[k] = v;
                }
                break;
            case 3:
                for (int k = 1; k <= count; ++k)
                    if (lit[k] == n) lit[k] = m;
                break;
            default:
                break;
        }
    }
    return result;
}

// Tries the function in one slot of each output equation and input register record. Modes 0 and 1
// return the first record that matches; modes 2 and 3 edit all of them and return null, so null is
// no sign of failure there.
SignalRec* MatchSignal(int mode, SignalRec* chain, int slot, int n, int m) {
    int result, stop;
    if (mode == 0 || mode == 2 || mode == 3) {
        result = 0;
        stop = 1;
    } else if (mode == 1) {
        result = 1;
        stop = 0;
    } else {
        return nullptr;
    }
    if (slot < 0 || slot >= SLOT_COUNT) return nullptr;
    for (SignalRec* r = chain; r; r = r->next) {
        if (r->type != REC_OUTPUT_EQUATION && r->type != REC_INPUT_REGISTER) continue;
        if (!r->FRptr || !r->FRptr->LRptr[slot]) continue;
        LogicRec* lr = r->FRptr->LRptr[slot];
        result = MatchEquation(mode, lr->eptr, n, m, result, stop);
        // The second operand is searched only if the first gave no hit. A null operand passes
        // result through unchanged.
        if (result != stop) result = MatchEquation(mode, lr->x2ptr, n, m, result, stop);
        if (result == stop) return r;
    }
    return nullptr;
}

// Stops at the first hit in modes 0 and 1. In the renaming modes no chain reports a hit, so the
// loops run through the whole design. Pin entry 0 is not visited here, although
// FindOutputsUsingSignal includes it.
SignalRec* SearchDesign(int mode, int slot, int n, int m) {
    MESSAGE::Trace("SearchDesign");
    for (int i = 1; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i) {
        SignalRec* hit = MatchSignal(mode, PinNodeSRP[static_cast<size_t>(i)], slot, n, m);
        if (hit) return hit;
    }
    for (FloatRec* f = FloatList; f; f = f->next) {
        SignalRec* hit = MatchSignal(mode, f->head, slot, n, m);
        if (hit) return hit;
    }
    return nullptr;
}

int OutputUsed(SignalRec* chain, int n, int kind) {
    for (SignalRec* r = chain; r; r = r->next) {
        if (r->type != kind || !r->FRptr) continue;
        for (int s = 0; s < SLOT_COUNT; ++s)
            if (r->FRptr->LRptr[s] && MatchSignal(0, r, s, n, 0)) return 1;
    }
    return 0;
}

// The result is a separate list whose entries point to the design's own chains, so it should be
// freed with DeleteFloatList and not chain by chain.
FloatRec* FindOutputsUsingSignal(int n, int kind) {
    MESSAGE::Trace("FindOutputsUsingSignal");
    FloatRec* found = nullptr;
    auto take = [&](SignalRec* chain) {
        if (!chain || !OutputUsed(chain, n, kind)) return;
        FloatRec* f = new FloatRec;
        f->head = chain;
        // Prepending reverses the order: hits A, B, C come back as C, B, A.
        f->next = found;
        found = f;
    };
    for (int i = 0; i <= MaxPinNode && i < static_cast<int>(PinNodeSRP.size()); ++i)
        take(PinNodeSRP[static_cast<size_t>(i)]);
    for (FloatRec* f = FloatList; f; f = f->next) take(f->head);
    return found;
}
