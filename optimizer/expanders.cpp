// Product-term splitting of the later pass: expanders, factor nodes and
// control functions folded into nodes (see expanders.h; the sum splitting
// is in postopt.cpp).
#include "optimizer/expanders.h"

#include <string>
#include <vector>

#include "optimizer/driver.h"
#include "optimizer/factor.h"
#include "optimizer/pass_options.h"
#include "optimizer/pass_tools.h"
#include "optimizer/postopt.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

int ExpanderCounter = 0;
int FactorCounter = 0;

namespace {

const int GROUP_FACTOR_KIND = 13;

int TermCount(const Equation* e) { return e ? e->GetPTcount() : 0; }

bool InGroupKind(const char* name, int kind) { return DesignGroups && DesignGroups->SignalInGroup(name, kind) != 0; }

// The plain input entry of a name, appended (and marked used) when missing.
int PlainInputOf(const char* name) {
    int in = ILBList ? ILBList->FindSignal(name, LT_PIN) : 0;
    if (!in) in = AppendInput(name, 1, LT_PIN);
    ILBUse[static_cast<size_t>(in)] = '1';
    return in;
}

}  // namespace

void POSTOPT::ProcessExpanders(SignalRec* record) {
    if (!Options.useExpanders || !record->FRptr || !record->signal) return;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        LogicRec* lr = record->FRptr->LRptr[s];
        if (!lr) continue;
        GenerateExpanders(lr, s, record->signal->GetName());
        if (TermCount(lr->eptr) <= 1) lr->Espresso = 4;
    }
}

void POSTOPT::GenerateExpanders(LogicRec* f, int slot, const char* name) {
    if (!f->eptr) return;
    int budget = slot > SLOT_TBAR ? 1 : Options.useExpanders;
    if (f->x2ptr && TermCount(f->x2ptr) > TermCount(f->eptr)) std::swap(f->eptr, f->x2ptr);
    int n = TermCount(f->eptr);
    int required = -1;
    if (slot > SLOT_TBAR || f->x2ptr) required = 1;
    if (slot == SLOT_AP || slot == SLOT_AR) required = 0;
    if (required >= 0 && required != f->LHSpol) {
        // An XOR within the budget takes the polarity cheaply by turning an
        // operand; otherwise every term goes to an expander, which gives it.
        if (f->x2ptr && n <= budget && InvertXOR(f)) n = TermCount(f->eptr);
        if (required != f->LHSpol) budget = 0;
    }
    if (n <= budget) return;
    if (slot > SLOT_TBAR && IsConstantEquation(f->eptr)) {
        f->LHSpol = InvertPolarity(f->LHSpol);
        ReplaceEquation(f, IsVCCEquation(f->eptr) ? newGND() : newVCC());
        return;
    }
    // Each term is replaced by a literal of its complement: a single literal
    // negated, any other term an expander node holding it (the node's value
    // is the complement of its term). Their product is the complement of
    // the sum.
    std::vector<const int*> terms;
    for (ORterm* t = f->eptr->GetFirstPT(); t; t = t->next) terms.push_back(t->literals);
    std::vector<int> product;
    bool zero = false;
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
        const int* t = *it;
        int count = IntListCount(t);
        if (count == 0) {
            // A constant-1 term makes the sum 1 (its complement 0); a
            // constant-0 term adds nothing.
            zero = zero || t[0] < 0;
            continue;
        }
        if (count == 1) {
            product.push_back(-t[1]);
            continue;
        }
        Equation* one = new Equation;
        one->AddPT(kopyPT(t), 1, 1);
        product.push_back(NewFloatNode(NextNodeName("E_", ExpanderCounter), 0, one, LT_PIN, 4));
    }
    Equation* result = ProductEquation(product, zero);
    ReplaceEquation(f, result);
    int p = EffectivePolarity(name, f);
    int other = f->x2ptr ? SingleLiteralOf(f->x2ptr) : 0;
    if (p == (Options.activeHighOutputs ? 1 : 0) && other) {
        Equation* negated = LiteralEquation(-other);
        ReleaseEquation(f->x2ptr);
        f->x2ptr = negated;
    } else {
        f->LHSpol = InvertPolarity(f->LHSpol);
    }
}

int POSTOPT::Factor(SignalRec* record) {
    FunctionRec* f = record->FRptr;
    LogicRec* main = f ? f->GetLogicLRP() : nullptr;
    int most = Options.maxXorPtCount;
    if (!Options.factorEqn || !most || !main || !main->eptr || main->x2ptr) return 0;
    if (TermCount(main->eptr) <= most) return 0;
    const char* name = record->signal->GetName();
    int k = MultiLevelFactor(main->eptr);
    if (k <= 1) return 0;
    if (TermCount(FactoredEquations->GetEquation(k)) > most && !InGroupKind(name, GROUP_FACTOR_KIND)) return 0;
    MESSAGE::Message(MSG_INFORMATION, 35, label.c_str());
    // The factored form reads factor j as input ILBCount + j: the factor
    // nodes' inputs are appended in that order.
    const int base = ILBCount;
    std::vector<Equation*> factors;
    for (int j = 1; j < k; ++j) factors.push_back(kopyequ(FactoredEquations->GetEquation(j)));
    ReplaceEquation(main, kopyequ(FactoredEquations->GetEquation(k)));
    for (int j = 1; j < k; ++j) {
        Equation* factor = factors[static_cast<size_t>(j - 1)];
        // Held complemented in an active-low entry: the node's value is the factor.
        Equation* complement = Compl2(factor);
        delete factor;
        int in = NewFloatNode(NextNodeName("F_", FactorCounter), 0, complement, LT_PIN, -1);
        if (in != base + j) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "POSTOPT::Factor");
            return 0;
        }
    }
    return 1;
}

void POSTOPT::FoldEquation(LogicRec* logic, int slot, const char* name) {
    if (Options.useExpanders || slot < SLOT_AP || !logic->eptr || TermCount(logic->eptr) <= 1) return;
    MESSAGE::Message(MSG_INFORMATION, 46, label.c_str());
    Equation* flat = FlatEquation(logic);
    int in = 0;
    // A floating node that already computes this function serves again.
    for (FloatRec* r = FloatList; r && !in; r = r->next) {
        FunctionRec* f = OutputFunctions(r->head);
        LogicRec* main = f ? f->GetLogicLRP() : nullptr;
        const char* other = ChainName(r->head);
        if (!main || f->GetLogicType() != LT_COMB || main->LHSpol != 1 || main->x2ptr || !FloatNodeList ||
            !FloatNodeList->FindSignal(other))
            continue;
        Equation* mine = kopyequ(main->eptr);
        Equation* theirs = kopyequ(flat);
        if (CheckEqualEquations(mine, theirs)) in = PlainInputOf(other);
        delete mine;
        delete theirs;
    }
    if (in) {
        delete flat;
    } else {
        std::string node = std::string(name) + SlotSuffix(slot);
        node[node.size() - std::string(SlotSuffix(slot)).size()] = '_';
        // A name taken by another signal gets a number.
        if (NodeNameInUse(node)) {
            int counter = 0;
            std::string stem = node + "_";
            node = NextNodeName(stem.c_str(), counter);
        }
        in = NewFloatNode(node, 1, flat, LT_PIN, 3);
    }
    ReleaseEquation(logic->x2ptr);
    logic->x2ptr = nullptr;
    ReplaceEquation(logic, LiteralEquation(in));
    PassResult = RerunStatus;
}
