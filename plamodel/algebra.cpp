/*
 * Does sum-of-products algebra on equations held as linked lists of terms. A term is a counted int
 * list: element 0 is the count, and the elements after it are input numbers, negative when
 * complemented. A count of 0 makes the term constant 0 and a negative count makes it constant 1.
 * AND2equ and OR2equ take over their operands and delete or return them, while Compl2 and
 * ExpandAintoB leave theirs alone and hand back a new equation. The complement, XOR and
 * substitution steps share one term budget in file-level state: once it is passed they return
 * constant 0 as a placeholder, so the caller has to ask TermBudget::Passed before using a result.
 */
#include "plamodel/algebra.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plamodel/design_tables.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/program.h"

// Counted list of the AND-array columns; its count fixes the length that SetGND and SetVCC give
// PtRow.
int* PtColumns = nullptr;
// One character per column, from index 0, whereas the entries of PtColumns start at 1.
std::string PtRow;

namespace {

// Null until SetComplementFunction installs one; Compl2 then falls back on Compl2_slow.
ALGEBRA::ComplementFunction complement_function = nullptr;

// Every term is the empty term (or there is none): the equation is 0.
bool IsZero(const Equation* e) {
    for (ORterm* t = e->first; t; t = t->next)
        if (!t->literals || t->literals[0] != 0) return false;
    return true;
}

// The first term is the constant-1 term: the equation is 1. (A constant-1
// term further on is met where the terms are multiplied or copied.)
bool IsOne(const Equation* e) { return e->first && e->first->literals && e->first->literals[0] < 0; }

// The new equation takes the literal list over, so the caller must not free it.
Equation* Single(int* literals, int cover) {
    Equation* e = new Equation;
    e->AddPT(literals, cover, 1);
    return e;
}

// The sign counts: 4 is not found in a list that holds only -4. AND2pt relies on this to tell a
// repeated literal from a contradictory one.
bool Contains(const int* list, int value) {
    for (int k = 1; k <= IntListCount(list); ++k)
        if (list[k] == value) return true;
    return false;
}

}  // namespace

// ================================================================ counted lists

int ALGEBRA::FindInt(const int* list, int value) {
    // Positions start at 1 because element 0 is the count, which leaves 0 free to mean not found.
    for (int k = 1; k <= IntListCount(list); ++k)
        if (list[k] == value) return k;
    return 0;
}

int ALGEBRA::AddInt(int* list, int value) {
    // Returns 1 only when the value was added; a null list or a value already present gives 0. The
    // capacity is not checked, so the caller must have allocated a spare slot.
    if (!list || FindInt(list, value)) return 0;
    // A negative count is the constant-1 mark, not a length; it is reset so that the increment
    // below writes element 1.
    if (list[0] < 0) list[0] = 0;
    list[++list[0]] = value;
    return 1;
}

void ALGEBRA::RemoveInt(int* list, int value) {
    if (!list) return;
    // Survivors move down in place and keep their order; kept cannot overtake k, so no unread
    // element is overwritten.
    int kept = 0;
    for (int k = 1; k <= IntListCount(list); ++k)
        if (list[k] != value) list[++kept] = list[k];
    // An empty list keeps its count of 0 and a constant-1 term its negative mark; only a real
    // length is replaced.
    if (list[0] > 0) list[0] = kept;
}

int* ALGEBRA::UnionIntList(const int* a, const int* b) {
    if (!a && !b) return nullptr;
    if (!a) return KopyIntList(b, 0);
    if (!b) return KopyIntList(a, 0);
    int* u = NewIntList(IntListCount(a) + IntListCount(b));
    // The first list is copied as it stands, with its own repeats; only values from b are checked
    // against what is already there. {1, 2} and {2, 3} give {1, 2, 3}.
    for (int k = 1; k <= IntListCount(a); ++k) u[++u[0]] = a[k];
    for (int k = 1; k <= IntListCount(b); ++k)
        if (!FindInt(u, b[k])) u[++u[0]] = b[k];
    return u;
}

int ALGEBRA::CountCommonInt(const int* a, const int* b) {
    if (!a || !b) return 0;
    int common = 0;
    // Counts positions in a, not distinct values: a = {1, 1} and b = {1} give 2, where
    // IntersectIntList would give one element.
    for (int k = 1; k <= IntListCount(a); ++k)
        if (FindInt(b, a[k])) ++common;
    return common;
}

int* ALGEBRA::IntersectIntList(const int* a, const int* b) {
    // The shorter length is room enough, because a value is entered once and must occur in both
    // lists.
    int* r = NewIntList(std::min(IntListCount(a), IntListCount(b)));
    for (int k = 1; k <= IntListCount(a); ++k)
        if (FindInt(b, a[k]) && !FindInt(r, a[k])) r[++r[0]] = a[k];
    return r;
}

int* ALGEBRA::KopyIntList(const int* list, int extra) {
    if (!list) return nullptr;
    // The extra slots add capacity, not length: the count stays that of the source, and a negative
    // extra is taken as 0.
    int* copy = NewIntList(IntListCount(list) + std::max(extra, 0));
    // Copied as it is rather than recounted, so that the negative mark of a constant-1 term
    // survives.
    copy[0] = list[0];
    for (int k = 1; k <= IntListCount(list); ++k) copy[k] = list[k];
    return copy;
}

void ALGEBRA::SortIntList(int* list) { SortIntListPair(list, nullptr); }

void ALGEBRA::SortIntListPair(int* list, int* companion) {
    int n = IntListCount(list);
    // An exchange sort over positions 1 to n, with quadratic cost. The companion is swapped in
    // step, so it needs at least n entries after its own element 0.
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (list[j] < list[i]) {
                std::swap(list[i], list[j]);
                if (companion) std::swap(companion[i], companion[j]);
            }
}

int* ALGEBRA::BuildSignalList(const Equation* equation, int* list) {
    if (!equation || !list) return list;
    // Taking the absolute value makes 4 and -4 the same signal, entered once. The list must have
    // room for each new signal, as AddInt does not grow it; GetInputList sizes it for that.
    for (ORterm* t = equation->first; t; t = t->next)
        for (int k = 1; k <= IntListCount(t->literals); ++k) AddInt(list, std::abs(t->literals[k]));
    return list;
}

// ================================================================ equations

int* ALGEBRA::GetInputList(const Equation* equation) {
    MESSAGE::Trace("ALGEBRA::GetInputList");
    // Room for every design input, so that callers may add inputs of their own;
    // and never less than the equation's literals.
    int room = 0;
    if (equation)
        for (ORterm* t = equation->first; t; t = t->next) room += IntListCount(t->literals);
    return BuildSignalList(equation, NewIntList(std::max(room, ILBCount)));
}

int* ALGEBRA::AND2pt(const int* a, const int* b) {
    MESSAGE::Trace("ALGEBRA::AND2pt");
    // Returns a new list and leaves both operands alone. An empty list stands for constant 0, here
    // and on a contradiction below.
    if (!a || !b || a[0] == 0 || b[0] == 0) return NewIntList(0);
    int* r = NewIntList(IntListCount(a) + IntListCount(b));
    for (const int* term : {a, b})
        for (int k = 1; k <= IntListCount(term); ++k) {
            int literal = term[k];
            // An input and its complement make the whole product 0: {1, -3} with {3} stops at 3
            // and returns the list with its count reset to 0. {1, -3} with {1, 5} gives {1, -3,
            // 5}.
            if (Contains(r, -literal)) {
                r[0] = 0;
                return r;
            }
            if (!Contains(r, literal)) r[++r[0]] = literal;
        }
    if (r[0] == 0) {
        // Both are the constant-1 term.
        FreeIntList(r);
        return NewVCCTerm();
    }
    return r;
}

Equation* ALGEBRA::AND2Special(Equation* a, Equation* b) {
    MESSAGE::Trace("ALGEBRA::AND2Special");
    bool aZero = IsZero(a), bZero = IsZero(b);
    // Whichever operand decides the product is returned and the other deleted. The zero tests come
    // first, so 0 AND 1 gives the 0 operand whichever side it is on.
    if (!aZero && (bZero || IsOne(a))) {
        delete a;
        return b;
    }
    if (aZero || IsOne(b)) {
        delete b;
        return a;
    }
    // Null tells AND2equ that no short cut applied; both operands are then still intact and owned
    // by the caller.
    if (a->count > 1 || b->count > 1) return nullptr;
    Equation* product = Single(AND2pt(a->first->literals, b->first->literals), 1);
    delete a;
    delete b;
    return product;
}

Equation* ALGEBRA::AND2equ(Equation* a, Equation* b) {
    MESSAGE::Trace("ALGEBRA::AND2equ");
    // A missing operand is neutral, not 0, so a product can be built up starting from null.
    if (!a) return b;
    if (!b) return a;
    if (Equation* special = AND2Special(a, b)) return special;
    Equation* result = new Equation;
    // Multiplies out term by term: (1 + 2)(3 + -1) gives 1·3, 2·3 and 2·-1, while 1·-1 is
    // contradictory and is freed. The result can hold as many terms as the product of the two
    // counts.
    for (ORterm* ta = a->first; ta; ta = ta->next)
        for (ORterm* tb = b->first; tb; tb = tb->next) {
            int* product = AND2pt(ta->literals, tb->literals);
            if (product[0] == 0)
                FreeIntList(product);
            else
                result->AddPT(product, 1, 0);
        }
    delete a;
    delete b;
    // When all the pairs contradict, the sum has no terms; an explicit constant 0 is returned
    // instead of an empty equation.
    if (result->count == 0) {
        delete result;
        return newGND();
    }
    return result;
}

Equation* ALGEBRA::OR2equ(Equation* a, Equation* b) {
    MESSAGE::Trace("ALGEBRA::OR2equ");
    if (!a) return b;
    if (!b) return a;
    bool aZero = IsZero(a);
    // Mirrors AND2Special with the constants exchanged: 0 is neutral and a leading 1 decides the
    // sum. The operand not returned is deleted.
    if (!aZero && (IsZero(b) || IsOne(a))) {
        delete b;
        return a;
    }
    if (aZero || IsOne(b)) {
        delete a;
        return b;
    }
    Equation* result = new Equation;
    for (Equation* source : {a, b})
        for (ORterm* t = source->first; t; t = t->next) {
            if (!t->literals || t->literals[0] == 0) continue;
            // IsOne looks at the first term only, so a constant-1 term further on is caught here
            // and makes the whole sum 1.
            if (t->literals[0] < 0) {
                delete result;
                delete a;
                delete b;
                return newVCC();
            }
            // Terms are copied because both operands are deleted below; each keeps its own cover.
            result->AddPT(kopyPT(t->literals), t->cover, 0);
        }
    delete a;
    delete b;
    return result;
}

Equation* ALGEBRA::CleanGND(Equation* a) {
    MESSAGE::Trace("ALGEBRA::CleanGND");
    // Rebuilds the sum without its empty terms and deletes the operand. A null operand, or one
    // with nothing left, becomes constant 0.
    Equation* result = new Equation;
    if (a)
        for (ORterm* t = a->first; t; t = t->next)
            if (t->literals && t->literals[0] != 0) result->AddPT(kopyPT(t->literals), t->cover, 1);
    delete a;
    if (result->count == 0) {
        delete result;
        return newGND();
    }
    return result;
}

int ALGEBRA::PTcovered(const int* literals, const Equation* equation) {
    MESSAGE::Trace("ALGEBRA::PTcovered");
    // Constant terms have no literals to look for and give 0, which also makes literals[0] a
    // usable loop bound below.
    if (IntListCount(literals) == 0 || !equation) return 0;
    for (ORterm* t = equation->first; t; t = t->next) {
        bool all = true;
        // The equation's term may hold further literals: the term {1, -3} is found in {1, -3, 5},
        // but not in {1, 3, 5}.
        for (int k = 1; k <= literals[0] && all; ++k) all = Contains(t->literals, literals[k]);
        if (all) return 1;
    }
    return 0;
}

Equation* ALGEBRA::CompactEquationPT(Equation* a) {
    MESSAGE::Trace("ALGEBRA::CompactEquationPT");
    // Comparing the terms pairwise is quadratic, so short sums come back untouched, as the same
    // object. From 100 terms on the operand is deleted and a new equation returned.
    if (!a || a->count < 100) return a;
    struct Term {
        ORterm* term;
        std::vector<int> sorted;  // the literal set, ascending
    };
    std::vector<Term> terms;
    for (ORterm* t = a->first; t; t = t->next) {
        // Constant-0 terms (empty or contradictory) add nothing to the sum.
        if (!t->literals || IsNullPT(t->literals)) continue;
        Term term{t, {}};
        for (int k = 1; k <= IntListCount(t->literals); ++k) term.sorted.push_back(t->literals[k]);
        std::sort(term.sorted.begin(), term.sorted.end());
        // With repeats removed, the size is the number of distinct literals, which the ordering by
        // size below depends on.
        term.sorted.erase(std::unique(term.sorted.begin(), term.sorted.end()), term.sorted.end());
        terms.push_back(std::move(term));
    }
    // Rising literal count: a term can only be covered by one taken before it.
    std::stable_sort(terms.begin(), terms.end(),
                     [](const Term& x, const Term& y) { return x.sorted.size() < y.sorted.size(); });
    // These point into terms, which must not grow or be reordered from here on.
    std::vector<const Term*> kept;
    Equation* result = new Equation;
    result->polarity = a->polarity;
    for (const Term& t : terms) {
        bool covered = false;
        // A term is redundant when a kept one uses a subset of its literals: 1 absorbs 1·2, and of
        // two equal sets the first is kept. Covers must match, since ON and OFF terms do not
        // absorb each other.
        for (const Term* k : kept)
            if (k->term->cover == t.term->cover &&
                std::includes(t.sorted.begin(), t.sorted.end(), k->sorted.begin(), k->sorted.end())) {
                covered = true;
                break;
            }
        if (covered) continue;
        kept.push_back(&t);
        result->AddPT(kopyPT(t.term->literals), t.term->cover, 1);
    }
    delete a;
    if (result->count == 0) {
        delete result;
        return newGND();
    }
    return result;
}

Equation* ALGEBRA::Compl2_slow(const Equation* a) {
    MESSAGE::Trace("ALGEBRA::Compl2_slow");
    // A sum with no terms is 0, so its complement is 1.
    if (!a || a->count == 0) return newVCC();
    int n = a->count;
    // By De Morgan the complement is a product with one factor per term, each the sum of that
    // term's negated literals. For 1·2 + -3 the factors are (-1 + -2) and (3), and the result is
    // -1·3 + -2·3. Slots are used from 1 to n.
    IndexedEquationList factors(n + 1);
    int i = 1;
    for (ORterm* t = a->first; t; t = t->next, ++i) {
        Equation* sum = factors.GetEquation(i);
        if (!t->literals || t->literals[0] == 0) {
            // The complement of a constant-0 term is 1.
            sum->AddPT(NewVCCTerm(), 1, 1);
        } else if (t->literals[0] < 0) {
            // The complement of a constant-1 term is the empty term, which turns the whole product
            // to 0 in AND2equ.
            sum->AddPT(NewIntList(0), 1, 1);
        } else {
            for (int k = 1; k <= t->literals[0]; ++k) {
                int* literal = NewIntList(1);
                literal[1] = -t->literals[k];
                literal[0] = 1;
                sum->AddPT(literal, 1, 0);
            }
        }
    }
    Equation* product = factors.GetEquation(1);
    // AND2equ deletes its operands, so each factor is detached from the list before it is
    // multiplied.
    factors.SetEquation(1, nullptr);
    for (i = 2; i <= n; ++i) {
        Equation* factor = factors.GetEquation(i);
        factors.SetEquation(i, nullptr);
        // Compacting after each factor holds back the growth of the intermediate product, which
        // the next factor would multiply again.
        product = CompactEquationPT(AND2equ(product, factor));
    }
    return CleanGND(product);
}

void ALGEBRA::SetComplementFunction(ComplementFunction function) { complement_function = function; }

namespace {

// A limit of 0 means no budget. The flag stays set once raised, until the TermBudget scope ends or
// a new one opens.
int budget_limit = 0;
bool budget_passed = false;

// The terms an equation will keep: a leading empty term is dropped at the end.
int KeptTerms(const Equation* e) {
    return e->count - (e->first && e->first->literals && e->first->literals[0] == 0 ? 1 : 0);
}

// The terms AND2equ (x, y) would hold, counted up to `enough`: the pairs of
// terms whose product is not constant 0. Each term becomes two bit masks
// over the inputs the two equations use, so that a pair is tested in a few
// words: a product of two sums of thousands of terms is counted in
// milliseconds where building it would hold millions of terms.
long long ProductTermsUpTo(const Equation* x, const Equation* y, long long enough) {
    // Inputs are numbered densely in order of first use, so the masks stay short even when the
    // input numbers are large.
    std::vector<int> bit;  // per input number: its bit, -1 while unseen
    int bits = 0;
    for (const Equation* e : {x, y})
        for (ORterm* t = e->first; t; t = t->next)
            for (int k = 1; k <= IntListCount(t->literals); ++k) {
                size_t v = static_cast<size_t>(std::abs(t->literals[k]));
                if (v >= bit.size()) bit.resize(v + 1, -1);
                if (bit[v] < 0) bit[v] = bits++;
            }
    // At least one word, so that a constant-1 term, which sets no bits, still has an entry and is
    // counted in its pairs.
    const size_t words = std::max<size_t>(1, static_cast<size_t>(bits + 63) / 64);
    // Per term its true and complemented literals; constant-0 terms take no part.
    auto masks = [&](const Equation* e) {
        std::vector<uint64_t> m;
        for (ORterm* t = e->first; t; t = t->next) {
            if (!t->literals || t->literals[0] == 0) continue;
            std::vector<uint64_t> term(2 * words, 0);
            for (int k = 1; k <= IntListCount(t->literals); ++k) {
                int b = bit[static_cast<size_t>(std::abs(t->literals[k]))];
                // The first half of a term's words holds its true literals, the second half the
                // complemented ones. Bit 70 falls in word 1 of its half, at position 6.
                term[(t->literals[k] > 0 ? 0 : words) + static_cast<size_t>(b / 64)] |= uint64_t{1} << (b % 64);
            }
            bool zero = false;
            // An input present in both halves makes the term contradictory, so it can form no
            // product.
            for (size_t w = 0; w < words && !zero; ++w) zero = (term[w] & term[words + w]) != 0;
            if (!zero) m.insert(m.end(), term.begin(), term.end());
        }
        return m;
    };
    const std::vector<uint64_t> mx = masks(x), my = masks(y);
    const size_t step = 2 * words;
    long long count = 0;
    for (size_t i = 0; i < mx.size(); i += step)
        for (size_t j = 0; j < my.size(); j += step) {
            bool zero = false;
            // A pair contradicts when one side has an input true and the other has it
            // complemented, so both directions are tested.
            for (size_t w = 0; w < words && !zero; ++w)
                zero = ((mx[i + w] & my[j + words + w]) | (mx[i + words + w] & my[j + w])) != 0;
            // Equal products from different pairs are counted separately. Stopping at enough
            // bounds the work when most pairs survive.
            if (!zero && ++count >= enough) return count;
        }
    return count;
}

}  // namespace

// Scopes nest: the outer limit and flag are saved here and put back by the destructor. An inner
// overrun is therefore not seen outside, and Passed must be read before the scope ends.
ALGEBRA::TermBudget::TermBudget(int limit) : outerLimit_(budget_limit), outerPassed_(budget_passed) {
    budget_limit = limit;
    budget_passed = false;
}

ALGEBRA::TermBudget::~TermBudget() {
    budget_limit = outerLimit_;
    budget_passed = outerPassed_;
}

int ALGEBRA::TermBudget::Limit() { return budget_limit; }
bool ALGEBRA::TermBudget::Passed() { return budget_passed; }
void ALGEBRA::TermBudget::MarkPassed() { budget_passed = true; }

Equation* ALGEBRA::Compl2(const Equation* a) {
    MESSAGE::Trace("ALGEBRA::Compl2");
    // Constants are settled before the budget is looked at, so they give their true complement
    // even after it is passed.
    if (IsVCCEquation(a)) return newGND();
    if (IsGNDEquation(a)) return newVCC();
    // Past the budget the caller drops what it gets.
    if (budget_passed) return newGND();
    // The installed complement keeps to the budget while it works.
    Equation* complement = IsEqtune() && complement_function ? complement_function(a) : Compl2_slow(a);
    // Compl2_slow does not watch the budget, so its result is measured afterwards; exactly the
    // limit is still accepted.
    if (budget_limit > 0 && !budget_passed && KeptTerms(complement) > budget_limit) budget_passed = true;
    if (!budget_passed) return complement;
    delete complement;
    return newGND();
}

Equation* ALGEBRA::ExpandXOR2(Equation* a, Equation* b) {
    MESSAGE::Trace("ALGEBRA::ExpandXOR2");
    // Constant operands reduce the XOR to a copy or a complement: x XOR 0 is x, and x XOR 1 is the
    // complement of x.
    if (IsGNDEquation(a)) return kopyequ(b);
    if (IsGNDEquation(b)) return kopyequ(a);
    if (IsVCCEquation(a)) return Compl2(b);
    if (IsVCCEquation(b)) return Compl2(a);
    Equation* notB = Compl2(b);
    Equation* notA = Compl2(a);
    // Under a budget the two products are counted before they are built: the
    // product of two sums within the budget may still hold millions of terms.
    const long long enough = budget_limit + 1LL;
    if (budget_limit > 0 &&
        (budget_passed || ProductTermsUpTo(a, notB, enough) + ProductTermsUpTo(notA, b, enough) > budget_limit)) {
        budget_passed = true;
        delete a;
        delete b;
        delete notA;
        delete notB;
        return newGND();
    }
    // Each of the four equations goes into exactly one product, which matters because AND2equ
    // takes its operands over.
    return OR2equ(AND2equ(a, notB), AND2equ(notA, b));
}

IndexedEquationList* ALGEBRA::ComplementXOR(IndexedEquationList* pair) {
    MESSAGE::Trace("ALGEBRA::ComplementXOR");
    if (!pair) return pair;
    // Complementing one input complements the XOR, so only one of the two is changed. The cheapest
    // way is tried first: flip a constant, then negate a single literal in place, and only then
    // compute complements.
    Equation* a = pair->GetEquation(1);
    Equation* b = pair->GetEquation(2);
    if (!a || !b) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "ALGEBRA::ComplementXOR", " NULL XOR input");
        return pair;
    }
    if (IsGNDEquation(a)) {
        delete a;
        a = newVCC();
    } else if (IsVCCEquation(a)) {
        delete a;
        a = newGND();
    } else if (IsGNDEquation(b)) {
        delete b;
        b = newVCC();
    } else if (IsVCCEquation(b)) {
        delete b;
        b = newGND();
    } else if (SingleInputEquation(a)) {
        a->first->literals[1] = -a->first->literals[1];
    } else if (SingleInputEquation(b)) {
        b->first->literals[1] = -b->first->literals[1];
    } else {
        Equation* notA = Compl2(a);
        Equation* notB = Compl2(b);
        // Both complements are built and the one with fewer terms replaces its original; on a tie
        // the first input is changed. With 3 terms against 5, a is replaced and b stays.
        if (notA->count <= notB->count) {
            delete a;
            a = notA;
            delete notB;
        } else {
            delete b;
            b = notB;
            delete notA;
        }
    }
    // SetEquation does not free what the slot held, which is why the replaced equations were
    // deleted above.
    pair->SetEquation(1, a);
    pair->SetEquation(2, b);
    return pair;
}

Equation* ALGEBRA::ExpandAintoB(int n, int sense, Equation* a, Equation* b) {
    MESSAGE::Trace("ALGEBRA::ExpandAintoB");
    bool bHasLiterals = false;
    if (b)
        for (ORterm* t = b->first; t && !bHasLiterals; t = t->next) bHasLiterals = IntListCount(t->literals) > 0;
    // Without a replacement, or with no literals in b to replace, the answer is a plain copy of b.
    if (!a || !bHasLiterals) return kopyequ(b);
    if (budget_passed) return newGND();
    // Only the input number matters, not the sign of n. The sense tells what the literal stands
    // for: with 1 the true input means a, with 0 it means the complement of a.
    int input = std::abs(n);
    bool aOne = IsVCCEquation(a), aZero = IsGNDEquation(a);
    bool aConstant = aOne || aZero;
    Equation* notA = nullptr;
    Equation* result = new Equation;
    for (ORterm* t = b->first; t; t = t->next) {
        const int* literals = t->literals;
        if (!literals) continue;
        // A contradictory term is 0 whatever replaces the input.
        if (literals[0] > 0 && IsNullPT(literals)) continue;
        // d keeps the literal of the replaced input and q collects the others. Contradictory terms
        // are already skipped, so repeats of the input have the same sign as d.
        int d = 0;
        int* q = literals[0] < 0 ? NewVCCTerm() : NewIntList(literals[0]);
        for (int k = 1; k <= IntListCount(literals); ++k) {
            if (std::abs(literals[k]) == input) {
                if (!d) d = literals[k];
            } else {
                q[++q[0]] = literals[k];
            }
        }
        if (d == 0) {
            result->AddPT(q, t->cover, 0);
            continue;
        }
        if (!aConstant) {
            bool direct = (d > 0 && sense == 1) || (d < 0 && sense == 0);
            // The complement of a is computed at the first term that needs it and reused for the
            // rest, since it may be costly.
            if (!direct && !notA) notA = Compl2(a);
            // Compl2 may just have passed the budget, in which case notA is only a placeholder and
            // must not be multiplied in.
            if (budget_passed) {
                FreeIntList(q);
                break;
            }
            const Equation* replacement = direct ? a : notA;
            // The term was the replaced input alone. An empty q would read as constant 0 in a
            // product, so the replacement's terms are copied directly.
            if (q[0] == 0) {
                FreeIntList(q);
                for (ORterm* r = replacement->first; r; r = r->next) result->AddPT(kopyPT(r->literals), t->cover, 0);
            } else {
                // With 4 replaced by 1 + 2 in sense 1, the term 4·-5 leaves q = {-5} and yields
                // 1·-5 + 2·-5. AND2equ takes over both operands, hence the copy of the
                // replacement, and it sets cover 1, hence the second copy with the term's own
                // cover.
                Equation* product = AND2equ(Single(q, 1), kopyequ(replacement));
                for (ORterm* r = product->first; r; r = r->next) result->AddPT(kopyPT(r->literals), t->cover, 0);
                delete product;
            }
            // Under a budget the result stops as soon as it passes it: a
            // substitution into many terms multiplies them.
            if (budget_limit > 0 && KeptTerms(result) > budget_limit) {
                budget_passed = true;
                break;
            }
            continue;
        }
        // After this a positive d stands for a itself and a negative one for its complement,
        // whatever the sense.
        if (sense == 0) d = -d;
        // The replaced literal is 0, so the whole term drops out of the sum.
        if ((d > 0 && aZero) || (d < 0 && aOne)) {
            FreeIntList(q);
            continue;
        }
        // The literal became 1 and nothing else restricts the term, so the whole sum is 1 and the
        // remaining terms need no look.
        if (q[0] == 0) {
            FreeIntList(q);
            delete result;
            delete notA;
            return newVCC();
        }
        result->AddPT(q, t->cover, 0);
    }
    delete notA;
    // A partial sum would be a wrong equation, so it is discarded for the placeholder.
    if (budget_passed) {
        delete result;
        return newGND();
    }
    if (result->count == 0) {
        delete result;
        result = newGND();
    }
    return CleanGND(result);
}

Equation* ALGEBRA::FoldOffCover(Equation* a) {
    MESSAGE::Trace("ALGEBRA::FoldOffCover");
    if (!a) return a;
    // Without OFF terms the equation stays as it is: no copy of a sum that may
    // hold millions of terms.
    bool offTerms = false;
    for (ORterm* t = a->first; t && !offTerms; t = t->next) offTerms = t->cover == 0;
    // Cover 0 marks an OFF term, one that says where the function is 0.
    if (!offTerms) return a;
    Equation* on = new Equation;
    Equation* off = new Equation;
    for (ORterm* t = a->first; t; t = t->next) (t->cover ? on : off)->AddPT(kopyPT(t->literals), t->cover, 1);
    if (off->count == 0) {
        delete on;
        delete off;
        return a;
    }
    if (on->count == 0) {
        delete on;
        delete off;
        // With OFF terms alone no complement is needed: the same terms are kept and the polarity
        // records that they describe the 0 side.
        a->polarity = 0;
        return a;
    }
    // The OFF terms hold cover 0; their complement is ON-set logic.
    for (ORterm* t = off->first; t; t = t->next) t->cover = 1;
    // ON terms 1·2 with the OFF term 3 become 1·2 + -3. OR2equ takes over on and the new
    // complement, while Compl2 only reads off, so off is deleted separately.
    Equation* result = OR2equ(on, Compl2(off));
    delete off;
    delete a;
    return result;
}

// ================================================================ AND-array rows

void ALGEBRA::SetGND() { PtRow.assign(static_cast<size_t>(IntListCount(PtColumns)), '0'); }

// Fills the row with '1' for each column, discarding what it held; the row is empty when there are
// no columns.
void ALGEBRA::SetVCC() { PtRow.assign(static_cast<size_t>(IntListCount(PtColumns)), '1'); }
