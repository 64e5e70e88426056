#include "plamodel/equation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "plamodel/int_list.h"
#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/program.h"

// The literal sets of an equation's terms, for the duplicate test, with
// the list as it stood when the index last described it. A term of a sum of
// millions costs the index one bucket word: the terms themselves link the
// buckets' chains (ORterm::indexNext) and keep their hashes.
struct Equation::TermIndex {
    std::vector<ORterm*> buckets;  // a power of two of them, at least one per two terms
    ORterm* first = nullptr;
    ORterm* last = nullptr;
    int count = 0;
    int indexed = 0;
    // Some term has a literal list: the walk's first comparison then removes
    // the new term's repeated literals.
    bool literals = false;
    // devplace: the last term of each literal count (the list falls by count).
    std::map<int, ORterm*> tails;
};

// ---------------------------------------------------------------- Equation

Equation::Equation() = default;

Equation::~Equation() {
    ORterm* term = first;
    while (term) {
        ORterm* next = term->next;
        FreeIntList(term->literals);
        delete term;
        term = next;
    }
}

namespace {

ORterm* TermAt(const Equation* equation, int n) {
    ORterm* term = equation->first;
    for (int i = 1; term && i < n; ++i) term = term->next;
    return term;
}

uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// devplace's equal test takes a term with a repeated literal for equal to
// terms of other sets: such a term takes the walk.
bool HasRepeatedLiteral(const int* literals) {
    int n = literals[0];
    if (n < 2) return false;
    std::vector<int> sorted(literals + 1, literals + 1 + n);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

}  // namespace

uint64_t LiteralSetKey(const int* literals) {
    if (literals[0] <= 0) return Mix(0x51ed270b27d3a5c1ULL ^ static_cast<uint32_t>(literals[0]));
    int n = literals[0];
    int small[32];
    std::vector<int> large;
    int* sorted = small;
    if (n > 32) {
        large.resize(static_cast<size_t>(n));
        sorted = large.data();
    }
    std::copy(literals + 1, literals + 1 + n, sorted);
    std::sort(sorted, sorted + n);
    uint64_t key = 0x2545f4914f6cdd1dULL;
    for (int k = 0; k < n; ++k)
        if (k == 0 || sorted[k] != sorted[k - 1]) key = Mix(key ^ static_cast<uint32_t>(sorted[k]));
    return key;
}

int* Equation::GetPTadr(int n) const {
    ORterm* term = TermAt(this, n);
    if (!term) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "GetPTadr");
        return nullptr;
    }
    return term->literals;
}

int Equation::GetPTcover(int n) const {
    ORterm* term = TermAt(this, n);
    if (!term) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "GetPTcover");
        return 1;
    }
    return term->cover;
}

void Equation::AddPT(int* literals, int cover, int force) {
    if (!literals) return;
    if (literals[0] == 0 && count > 0) {
        FreeIntList(literals);
        return;
    }
    ORterm** link = &first;
    bool indexed = false;
    if (IsDevplace() && count >= Lookup().termIndexFrom && !HasRepeatedLiteral(literals) && Indexed()) {
        // The walk below through the index: an equal term has the same set
        // of literals, and the new term goes behind the last term of the
        // smallest count not below its own.
        if (!force && HasEqualTerm(literals)) {
            FreeIntList(literals);
            return;
        }
        auto tail = index_->tails.lower_bound(literals[0]);
        if (tail != index_->tails.end()) link = &tail->second->next;
        indexed = true;
    } else if (IsDevplace()) {
        // Ordered by falling literal count; a new term goes behind those of the
        // same count, the constant-1 term (count -1) always last.
        for (; *link && (*link)->literals[0] >= literals[0]; link = &(*link)->next) {
            if (!force && CheckEqualPT(literals, (*link)->literals)) {
                FreeIntList(literals);
                return;
            }
        }
    } else if (count >= Lookup().termIndexFrom && Indexed()) {
        if (!force && HasEqualTerm(literals)) {
            FreeIntList(literals);
            return;
        }
        link = last ? &last->next : &first;
        indexed = true;
    } else {
        for (; *link; link = &(*link)->next) {
            if (!force && CheckEqualPT(literals, (*link)->literals)) {
                FreeIntList(literals);
                return;
            }
        }
    }
    ORterm* term = new ORterm;
    term->cover = cover;
    term->literals = literals;
    term->next = *link;
    *link = term;
    if (!term->next) last = term;
    ++count;
    if (indexed) {
        IndexTerm(term);
        if (IsDevplace()) index_->tails[literals[0]] = term;
        index_->first = first;
        index_->last = last;
        index_->count = count;
    }
}

void Equation::IndexTerm(ORterm* term) {
    TermIndex& index = *index_;
    if (!term->literals) return;
    index.literals = true;
    term->indexTag = static_cast<uint32_t>(LiteralSetKey(term->literals));
    if (static_cast<size_t>(index.indexed) >= 2 * index.buckets.size()) {
        // Twice the buckets: each chain splits in two by one more bit of the hash.
        std::vector<ORterm*> grown(index.buckets.empty() ? 64 : 2 * index.buckets.size(), nullptr);
        const uint32_t mask = static_cast<uint32_t>(grown.size() - 1);
        for (ORterm* chain : index.buckets)
            while (chain) {
                ORterm* t = chain;
                chain = chain->indexNext;
                t->indexNext = grown[t->indexTag & mask];
                grown[t->indexTag & mask] = t;
            }
        index.buckets.swap(grown);
    }
    ORterm*& bucket = index.buckets[term->indexTag & (index.buckets.size() - 1)];
    term->indexNext = bucket;
    bucket = term;
    ++index.indexed;
}

void Equation::TermsChanged() { index_.reset(); }

bool Equation::Indexed() {
    if (index_ && index_->first == first && index_->last == last && index_->count == count) return true;
    // New, or the list was changed by other hands: index it as it stands.
    ORterm* tail = nullptr;
    int n = 0;
    bool falling = true;
    for (ORterm* t = first; t; t = t->next) {
        if (!t->literals || (tail && tail->literals && tail->literals[0] < t->literals[0])) falling = false;
        tail = t;
        ++n;
    }
    // devplace inserts by the order of literal counts; a list that others
    // left in another order is walked.
    if (IsDevplace() && !falling) n = -1;
    if (n != count || tail != last) {
        // A count or tail that does not describe the list: the walk copes.
        index_.reset();
        return false;
    }
    index_ = std::make_unique<TermIndex>();
    size_t buckets = 64;
    while (2 * buckets < static_cast<size_t>(n)) buckets *= 2;
    index_->buckets.assign(buckets, nullptr);
    for (ORterm* t = first; t; t = t->next) {
        IndexTerm(t);
        if (IsDevplace() && t->literals) index_->tails[t->literals[0]] = t;
    }
    index_->first = first;
    index_->last = last;
    index_->count = count;
    return true;
}

bool Equation::HasEqualTerm(int* literals) {
    // The walk compares the new term with each term in turn; in eqtune the
    // first comparison with a term that has literals removes the new term's
    // repeats (in devplace a new term with repeats takes the walk).
    if (!index_->literals) return false;
    if (!IsDevplace()) RemoveDuplicateInts(literals);
    const uint32_t tag = static_cast<uint32_t>(LiteralSetKey(literals));
    for (ORterm* t = index_->buckets[tag & (index_->buckets.size() - 1)]; t; t = t->indexNext)
        if (t->indexTag == tag && CheckEqualPT(literals, t->literals)) return true;
    return false;
}

void Equation::DeleteORstruct() {
    ORterm* term = first;
    while (term) {
        ORterm* next = term->next;
        delete term;
        term = next;
    }
    first = last = nullptr;
    count = 0;
    index_.reset();
}

int Equation::SignalUsed(int n) const {
    int input = std::abs(n);
    for (ORterm* term = first; term; term = term->next)
        for (int k = 1; k <= IntListCount(term->literals); ++k)
            if (std::abs(term->literals[k]) == input) return 1;
    return 0;
}

int Equation::IsNullPT(const int* literals) {
    if (!literals || literals[0] == 0) return 1;
    int n = IntListCount(literals);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (literals[i] == -literals[j]) return 1;
    return 0;
}

void Equation::DbgShowEquation() const {
    bool always = IsDevplace();
    if (!always && !MESSAGE::GetTraceLevel()) return;
    for (ORterm* term = first; term; term = term->next) {
        std::string line = term->cover ? "\nON :" : "\nOFF:";
        line += ":OR: " + std::to_string(term->literals ? term->literals[0] : 0);
        for (int k = 1; k <= IntListCount(term->literals); ++k) line += " " + std::to_string(term->literals[k]);
        if (always)
            MESSAGE::Message(MSG_REPORT, 0, line.c_str(), "", "");
        else
            MESSAGE::DebugMessage(MSG_REPORT, 0, line.c_str(), "", "");
    }
}

// ---------------------------------------------------------------- free functions

int IsVCCEquation(const Equation* equation) {
    return equation && equation->count == 1 && equation->first && equation->first->literals &&
           equation->first->literals[0] == -1;
}

int IsGNDEquation(const Equation* equation) {
    if (!equation) return 1;
    return equation->count == 1 && equation->first && equation->first->literals && equation->first->literals[0] == 0;
}

Equation* newVCC() {
    Equation* equation = new Equation;
    equation->AddPT(NewVCCTerm(), 1, 1);
    return equation;
}

Equation* newGND() {
    Equation* equation = new Equation;
    equation->AddPT(NewIntList(0), 1, 1);
    return equation;
}

int SingleInputEquation(const Equation* equation) {
    if (!equation || equation->count != 1 || !equation->first || !equation->first->literals) return 0;
    const int* literals = equation->first->literals;
    return literals[0] == 1 ? std::abs(literals[1]) : 0;
}

int CheckEqualPT(int* a, const int* b) {
    if (!a || !b) return 0;
    if (IsEqtune()) RemoveDuplicateInts(a);
    if (a[0] != b[0]) return 0;
    for (int i = 1; i <= IntListCount(a); ++i) {
        bool found = false;
        for (int j = 1; j <= b[0] && !found; ++j) found = a[i] == b[j];
        if (!found) return 0;
    }
    return 1;
}

int CheckEqualEquations(Equation* a, Equation* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    if (a->count != b->count) return 0;
    for (ORterm* ta = a->first; ta; ta = ta->next) {
        bool found = false;
        for (ORterm* tb = b->first; tb && !found; tb = tb->next) found = CheckEqualPT(ta->literals, tb->literals);
        if (!found) return 0;
    }
    return 1;
}

int* kopyPT(const int* literals) {
    if (!literals) return nullptr;
    if (literals[0] < 0) return NewVCCTerm();
    int* copy = NewIntList(literals[0]);
    for (int k = 0; k <= literals[0]; ++k) copy[k] = literals[k];
    return copy;
}

int* RemoveDuplicateInts(int* list) {
    if (!list) return nullptr;
    int n = IntListCount(list);
    int kept = 0;
    for (int i = 1; i <= n; ++i) {
        bool seen = false;
        for (int j = 1; j <= kept && !seen; ++j) seen = list[j] == list[i];
        if (!seen) list[++kept] = list[i];
    }
    if (list[0] > 0) list[0] = kept;
    return list;
}

Equation* kopyequ(const Equation* equation) {
    if (!equation) return nullptr;
    Equation* copy = new Equation;
    for (ORterm* term = equation->first; term; term = term->next) copy->AddPT(kopyPT(term->literals), term->cover, 1);
    return copy;
}

// ---------------------------------------------------------------- IndexedEquationList

IndexedEquationList::IndexedEquationList(int n) { AddEquations(n); }

IndexedEquationList::~IndexedEquationList() {
    for (int i = 0; i < count; ++i) delete slots[i];
    delete[] slots;
}

Equation* IndexedEquationList::GetEquation(int i) const { return i >= 0 && i < count ? slots[i] : nullptr; }

void IndexedEquationList::SetEquation(int i, Equation* equation) {
    if (i >= 0 && i < count) slots[i] = equation;
}

void IndexedEquationList::AddEquations(int n) {
    if (n <= 0) return;
    if (count + n > capacity_) {
        int room = std::max(count + n, 2 * capacity_);
        Equation** grown = new Equation*[static_cast<unsigned>(room)];
        for (int i = 0; i < count; ++i) grown[i] = slots[i];
        delete[] slots;
        slots = grown;
        capacity_ = room;
    }
    for (int i = count; i < count + n; ++i) slots[i] = new Equation;
    count += n;
}

void IndexedEquationList::ResetEquation(int i) {
    if (i < 0 || i >= count) return;
    delete slots[i];
    slots[i] = new Equation;
}

void IndexedEquationList::FPLA_AddPT(const char* phase, const int* inputMap, const char* inputPart,
                                     const int* outputMap, const char* outputPart) {
    MESSAGE::Trace("IndexedEquationList::FPLA_AddPT");
    if (!inputPart || !outputPart) return;
    // Only '0' and '1' make literals, so the count is that of the literals stored.
    int literalCount = 0;
    for (const char* c = inputPart; *c; ++c)
        if (*c == '0' || *c == '1') ++literalCount;
    int* term = NewIntList(literalCount);
    bool question = false;
    for (int column = 1; inputPart[column - 1]; ++column) {
        char c = inputPart[column - 1];
        if (c == '1')
            term[++term[0]] = inputMap[column];
        else if (c == '0')
            term[++term[0]] = -inputMap[column];
        else if (c == '?')
            question = true;
    }
    std::size_t phaseLength = phase ? std::string(phase).size() : 0;
    bool constantOne = false;
    for (int k = 1; outputPart[k - 1]; ++k) {
        char c = outputPart[k - 1];
        if (c == '0') continue;
        if (c != '1') {
            char word[2] = {c, 0};
            MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, IsDevplace() ? 4 : 2, word, "FPLA_AddPT");
            continue;
        }
        int polarity = static_cast<std::size_t>(k) <= phaseLength && phase[k - 1] == '0' ? 0 : 1;
        if (term[0] == 0 && ((polarity == 1 && !question) || (polarity == 0 && question))) constantOne = true;
        Equation* equation = GetEquation(outputMap[k]);
        if (!equation) continue;
        // A term that is dropped (empty behind other terms, or a repeat) leaves
        // the polarity as it was: it adds nothing to the function, and taking its
        // polarity would invert every term already there.
        int before = equation->GetPTcount();
        equation->AddPT(constantOne ? NewVCCTerm() : kopyPT(term), polarity, 0);
        if (equation->GetPTcount() > before) equation->SetPolarity(polarity);
    }
    FreeIntList(term);
}

void IndexedEquationList::DbgShowEquation(int i) const {
    Equation* equation = GetEquation(i);
    if (!MESSAGE::GetTraceLevel() || !equation) return;
    std::string head = "\n\nEquation # " + std::to_string(i) + " : Pol = " + (equation->polarity ? "AH" : "AL") +
                       " : PT #" + std::to_string(equation->count);
    MESSAGE::DebugMessage(MSG_REPORT, 0, head.c_str(), "", "");
    equation->DbgShowEquation();
}
