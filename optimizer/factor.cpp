/*
 * Breaks a sum of products into smaller equations in two ways: as an exclusive-or of two sums,
 * found in the cube form, or as nested factors. For the factors, common literals are divided out
 * of a working copy round by round, shared sub-equations go into a table, and the result becomes a
 * tree that is written out as numbered equations, a factor before the equation that reads it. The
 * results and the stack of divided-out literals are globals, so a caller must copy its results
 * before the next factoring. The term-moving functions relink terms instead of copying them.
 */
#include "optimizer/factor.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "plamodel/design_tables.h"
#include "plamodel/frame_link.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"

// During a round of Build it holds the literals divided out so far; their product is the co-kernel
// of the sub-equation found.
IntStack LiteralStack;
// Used from index 1 to FactoredCount. MultiLevelFactor deletes the list at each call, so callers
// copy the equations they keep.
IndexedEquationList* FactoredEquations = nullptr;
int FactoredCount = 0;

namespace {

// An input used in several terms counts each time, so the total is an upper bound on the distinct
// inputs and a sufficient size for the signal list.
int LiteralTotal(const Equation* e) {
    int total = 0;
    for (ORterm* t = e ? e->first : nullptr; t; t = t->next) total += IntListCount(t->literals);
    return total;
}

// The cube literals of c missing from d (true and complemented ones).
int MissingLiterals(const Gen_cubic_term& c, const Gen_cubic_term& d) {
    // One-way: ab' against ac gives 1, for the b'; the extra c of the second cube does not count.
    Set pos(c.pos), neg(c.neg);
    pos.subtract(d.pos);
    neg.subtract(d.neg);
    return pos.count() + neg.count();
}

Gen_cubic_term* Copy(const Gen_cubic_term& c) { return new Gen_cubic_term(c); }

// Unlinks the term after `prev` (the first when prev is null) and returns it.
ORterm* Unlink(Equation* e, ORterm* prev) {
    ORterm* t = prev ? prev->next : e->first;
    (prev ? prev->next : e->first) = t->next;
    // For an emptied equation prev is null, so last becomes null too; Append relies on that to
    // know when to set first.
    if (e->last == t) e->last = prev;
    t->next = nullptr;
    --e->count;
    return t;
}

void Append(Equation* e, ORterm* t) {
    t->next = nullptr;
    (e->last ? e->last->next : e->first) = t;
    e->last = t;
    ++e->count;
}

// Moves the terms for which `take` is true (it may change them) from one
// equation to the end of another, in order.
template <typename Take>
void MoveTerms(Equation* from, Equation* to, Take take) {
    // next is read first because Append clears the link of a moved term. prev advances only past
    // terms that stay, so it remains the predecessor of the next candidate.
    for (ORterm *t = from->first, *prev = nullptr; t;) {
        ORterm* next = t->next;
        if (take(t))
            Append(to, Unlink(from, prev));
        else
            prev = t;
        t = next;
    }
}

}  // namespace

// ---------------------------------------------------------------- XOR split

IndexedEquationList* XOR_FACTOR::XorFactor(const Equation* equation) {
    MESSAGE::Trace("ALGEBRA::XorFactor");
    // Null means that no split was tried or found. Otherwise the caller owns the returned list,
    // with the two operands at indexes 0 and 1.
    if (!equation || equation->GetPTcount() <= 2) return nullptr;
    int* list = BuildSignalList(equation, NewIntList(LiteralTotal(equation)));
    Gen_sum_of_cubes* f = equ2soc(equation, list);
    Gen_sum_of_cubes *x = nullptr, *y = nullptr;
    IndexedEquationList* result = nullptr;
    if (FindXorSplit(*f, x, y)) {
        result = new IndexedEquationList(2);
        delete result->GetEquation(0);
        delete result->GetEquation(1);
        result->SetEquation(0, soc2equ(x, list));
        result->SetEquation(1, soc2equ(y, list));
        MESSAGE::Trace("ALGEBRA::XorFactor_exit");
    }
    delete x;
    delete y;
    delete f;
    FreeIntList(list);
    return result;
}

// Returns 1 with x and y as new sums that the caller deletes, or 0 with both null. A cube disjoint
// from all the others is preferred, since the rest can then be used unchanged.
int XOR_FACTOR::FindXorSplit(const Gen_sum_of_cubes& f, Gen_sum_of_cubes*& x, Gen_sum_of_cubes*& y) {
    x = y = nullptr;
    const int n = f.cube_count();
    if (n < 2) return 0;
    // The cube disjoint from the most others (itself counted).
    int best = -1, bestCount = 0;
    // Cubes are disjoint when one holds a variable true and the other holds it complemented. In ab
    // + a'c + b'c the first cube counts 3 of 3, which gives ab xor (a'c + b'c).
    for (int i = 0; i < n; ++i) {
        int count = 0;
        for (int j = 0; j < n; ++j)
            if (j == i || f.cubes[i]->pos.intersects(f.cubes[j]->neg) || f.cubes[i]->neg.intersects(f.cubes[j]->pos))
                ++count;
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
        if (count == n) break;
    }
    if (bestCount == n) {
        // F = c + R with c * R = 0, so F = c xor R.
        x = new Gen_sum_of_cubes(f.variables);
        y = new Gen_sum_of_cubes(f.variables);
        x->cubes.push_back(Copy(*f.cubes[best]));
        for (int j = 0; j < n; ++j)
            if (j != best) y->cubes.push_back(Copy(*f.cubes[j]));
        return 1;
    }
    // F = c + R = c xor c'R, with a cube that every other one nearly holds,
    // so that c'R stays small.
    for (int i = 0; i < n; ++i) {
        // Each other cube may lack at most one literal of cube i. In ab + ac + ad, cube ab
        // qualifies because the others lack only b. Its complement a' + b' times ac + ad leaves
        // ab'c + ab'd, as the a' products are contradictory.
        bool near = true;
        for (int j = 0; j < n && near; ++j) near = j == i || MissingLiterals(*f.cubes[i], *f.cubes[j]) <= 1;
        if (!near) continue;
        x = new Gen_sum_of_cubes(f.variables);
        x->cubes.push_back(Copy(*f.cubes[i]));
        Gen_sum_of_cubes r(f.variables);
        for (int j = 0; j < n; ++j)
            if (j != i) r.cubes.push_back(Copy(*f.cubes[j]));
        y = ComplementTimes(*x, r);
        return 1;
    }
    return 0;
}

Gen_sum_of_cubes* XOR_FACTOR::ComplementTimes(const Gen_sum_of_cubes& x, const Gen_sum_of_cubes& r) {
    std::unique_ptr<Gen_sum_of_cubes> c(Gen_sum_of_cubes::complement(x));
    return Gen_sum_of_cubes::product(*c, r);
}

// ---------------------------------------------------------------- equation operations

int RemoveLiteral(int* term, int x) {
    int n = IntListCount(term);
    // Stops at the first larger literal, so the term must be in ascending order. At most one copy
    // of x is removed.
    for (int k = 1; k <= n && term[k] <= x; ++k) {
        if (term[k] != x) continue;
        for (int m = k; m < n; ++m) term[m] = term[m + 1];
        // A count of 0 would mean constant 0, so a term that loses its last literal gets -1,
        // constant 1: {2, 3, 7} without 3 is {1, 7}, and that without 7 is {-1}.
        term[0] = n - 1 == 0 ? -1 : n - 1;
        return 1;
    }
    return 0;
}

// Puts x in its ascending place in each term, which undoes DivideByLiteral: {2, 3, 9} times 5
// becomes {3, 3, 5, 9}, and a constant-1 term becomes {1, 5}. The terms must be sorted; a term
// that already holds x gets a second copy.
void MultiplyByLiteral(Equation* equation, int x) {
    for (ORterm* t = equation ? equation->first : nullptr; t; t = t->next) {
        if (!t->literals || t->literals[0] == 0) continue;  // GND stays GND
        int n = IntListCount(t->literals);
        int* term = NewIntList(n + 1);
        int k = 1;
        for (; k <= n && t->literals[k] < x; ++k) term[++term[0]] = t->literals[k];
        term[++term[0]] = x;
        for (; k <= n; ++k) term[++term[0]] = t->literals[k];
        FreeIntList(t->literals);
        t->literals = term;
    }
}

// k counts from 1; a position outside the equation changes nothing. For k = 1 prev stays null,
// which makes Unlink take the first term.
void DeletePT(Equation* equation, int k) {
    if (!equation || k < 1 || k > equation->count) return;
    ORterm* prev = nullptr;
    for (int i = 1; i < k; ++i) prev = prev ? prev->next : equation->first;
    ORterm* t = Unlink(equation, prev);
    FreeIntList(t->literals);
    delete t;
}

// The order is numeric, so complemented literals, being negative, come before true ones.
// MultiplyByLiteral depends on it.
void SortLiterals(Equation* equation) {
    for (ORterm* t = equation ? equation->first : nullptr; t; t = t->next)
        if (IntListCount(t->literals) > 1) std::sort(t->literals + 1, t->literals + 1 + t->literals[0]);
}

// Leaves b empty but still allocated; its owner deletes it.
void AppendTerms(Equation* a, Equation* b) {
    while (b && b->first) Append(a, Unlink(b, nullptr));
}

// Moves the terms holding x into a new equation, without x, and leaves the rest: ab + ac + d
// divided by a returns b + c and keeps d. Null when no term holds x. MultiplyByLiteral and
// AppendTerms put the terms back, at the end.
Equation* DivideByLiteral(Equation* equation, int x) {
    Equation* quotient = new Equation;
    MoveTerms(equation, quotient, [x](ORterm* t) {
        // Wherever x stands: the list need not be sorted here.
        int n = IntListCount(t->literals);
        int* end = std::remove(t->literals + 1, t->literals + 1 + n, x);
        int left = static_cast<int>(end - (t->literals + 1));
        if (left == n) return false;
        t->literals[0] = left == 0 ? -1 : left;
        return true;
    });
    if (quotient->count == 0) {
        delete quotient;
        return nullptr;
    }
    return quotient;
}

// A constant term has no literals, so it counts as short for any n from 0 up.
int CountShortTerms(const Equation* equation, int n) {
    int count = 0;
    for (ORterm* t = equation ? equation->first : nullptr; t; t = t->next)
        if (IntListCount(t->literals) <= n) ++count;
    return count;
}

// With fewer than `least` short terms it returns null and leaves the equation untouched, so a
// returned equation is never empty. The caller owns it.
Equation* ExtractShortTerms(Equation* equation, int n, int least) {
    if (CountShortTerms(equation, n) < least || least < 1) return nullptr;
    Equation* shorts = new Equation;
    MoveTerms(equation, shorts, [n](ORterm* t) { return IntListCount(t->literals) <= n; });
    return shorts;
}

int CountLiteral(const Equation* equation, int x) {
    int count = 0;
    for (ORterm* t = equation ? equation->first : nullptr; t; t = t->next)
        for (int k = 1; k <= IntListCount(t->literals); ++k)
            if (t->literals[k] == x) ++count;
    return count;
}

// ---------------------------------------------------------------- the literal stack

int IntStack::Pop() {
    // There is no value to return on an empty stack, so the run ends; test IsEmpty first.
    if (values.empty()) {
        plamodel_frame::ConsoleWrite("STACK_UNDERFLOW\n");
        plamodel_frame::ExitRun(1);
    }
    int v = values.back();
    values.pop_back();
    return v;
}

// Empties the stack into a new ascending list that the caller frees; an empty stack gives null,
// not an empty list.
int* IntStack::TakeAll() {
    if (values.empty()) return nullptr;
    int* list = NewIntList(static_cast<int>(values.size()));
    while (!IsEmpty()) list[++list[0]] = Pop();
    std::sort(list + 1, list + 1 + list[0]);
    return list;
}

// ---------------------------------------------------------------- multi-level factoring

namespace {

// Literals from here on stand for sub-equations of the term table.
constexpr int kSubEquation = 10000;

// A node of the factored tree. Only AND and OR nodes use children, and only LITERAL nodes use
// literal.
struct mlevel_eqn {
    enum Kind { EMPTY = 0, AND = 1, OR = 2, LITERAL = 4, ONE = 5, ZERO = 6 };
    int kind = EMPTY;
    int literal = 0;
    std::vector<mlevel_eqn> children;
};

struct LiteralCount {
    int literal;
    int count;
    bool done;
};

// Highest count first; equal counts by literal, lowest first.
class LiteralCountTable {
public:
    void Fill(const Equation* e) {
        for (ORterm* t = e->first; t; t = t->next)
            for (int k = 1; k <= IntListCount(t->literals); ++k) CountOnce(t->literals[k]);
        Sort();
    }
    // A new entry goes at the end without sorting, and growing the vector can invalidate pointers
    // from FirstRepeated.
    void CountOnce(int literal) {
        for (LiteralCount& c : entries)
            if (c.literal == literal) {
                ++c.count;
                return;
            }
        entries.push_back({literal, 1, false});
    }
    void Sort() {
        std::stable_sort(entries.begin(), entries.end(), [](const LiteralCount& a, const LiteralCount& b) {
            return a.count != b.count ? a.count > b.count : a.literal < b.literal;
        });
    }
    // Gives the most frequent usable literal only if the table is sorted. The pointer refers into
    // the table and lasts until entries are added or reordered.
    LiteralCount* FirstRepeated() {
        for (LiteralCount& c : entries)
            if (!c.done && c.count >= 2) return &c;
        return nullptr;
    }
    std::vector<LiteralCount> entries;
};

struct fact_term {
    Equation* equation;
    int uses;
};

// Holds one factoring: Build first, then Flatten. It owns the sub-equations in the table, whose
// index plus kSubEquation is the literal that stands for them.
class Factoring {
public:
    ~Factoring() {
        for (fact_term& f : table) delete f.equation;
    }

    void Build(mlevel_eqn& node, const Equation* equation);
    void Flatten(const mlevel_eqn& node, std::vector<int>* parent);

private:
    Equation* ExtractKernel(Equation* q);
    int Enter(Equation* k);
    void MakeNode(mlevel_eqn& node, const Equation* e);
    void MakeLiteralChild(mlevel_eqn& child, int literal);

    std::vector<fact_term> table;
    int depth = 0;
};

// Divides q by repeated literals until two terms of at most one literal appear, then takes out all
// such terms. From bd + be + fg it pushes b, returns d + e and leaves fg in q. Null when there are
// no two such terms; literals pushed on the way stay on the stack.
Equation* Factoring::ExtractKernel(Equation* q) {
    if (!q || q->count < 2) return nullptr;
    LiteralCountTable own;
    own.Fill(q);
    LiteralCount* x = own.FirstRepeated();
    if (x && CountShortTerms(q, 1) < 2) {
        int literal = x->literal;
        LiteralStack.Push(literal);
        Equation* inner = DivideByLiteral(q, literal);
        Equation* k = ExtractKernel(inner);
        MultiplyByLiteral(inner, literal);
        AppendTerms(q, inner);
        delete inner;
        return k;
    }
    return ExtractShortTerms(q, 1, 2);
}

// The table index of k (an equal sub-equation there is used instead).
int Factoring::Enter(Equation* k) {
    // Takes over k: it is either deleted in favour of an equal entry or kept in the table, so the
    // caller must not use it afterwards.
    for (size_t i = 0; i < table.size(); ++i)
        if (CheckEqualEquations(table[i].equation, k)) {
            ++table[i].uses;
            delete k;
            return static_cast<int>(i);
        }
    table.push_back({k, 1});
    return static_cast<int>(table.size()) - 1;
}

// Works on a copy, so the caller's equation is unchanged. With ac + ad + bc + bd, dividing by a
// and then by b finds c + d twice, under one literal 10000; a*10000 + b*10000 then yields a + b as
// 10001, leaving the single term 10000*10001.
void Factoring::Build(mlevel_eqn& node, const Equation* equation) {
    std::unique_ptr<Equation> e(kopyequ(equation));
    LiteralCountTable counts;
    if (e->count > 1) {
        SortLiterals(e.get());
        counts.Fill(e.get());
    }
    // Ends because each round either replaces at least two terms by one or marks its literal done.
    while (e->count > 1) {
        for (LiteralCount& c : counts.entries) {
            if (c.done || c.count < 2) continue;
            c.count = CountLiteral(e.get(), c.literal);
            if (c.count == 0) c.done = true;
        }
        counts.Sort();
        LiteralCount* x = counts.FirstRepeated();
        if (!x) break;
        // Copied out because the entry x points to may move when CountOnce adds to the table.
        int literal = x->literal;
        Equation* q = DivideByLiteral(e.get(), literal);
        LiteralStack.Push(literal);
        Equation* k = ExtractKernel(q);
        // Whatever ExtractKernel left in q gets its literal back and returns to the equation; this
        // is needed whether or not a sub-equation was found.
        MultiplyByLiteral(q, literal);
        AppendTerms(e.get(), q);
        delete q;
        if (k) {
            // co-kernel * sub-equation
            int sub = kSubEquation + Enter(k);
            int* cokernel = LiteralStack.TakeAll();
            int* term = NewIntList(IntListCount(cokernel) + 1);
            for (int i = 1; i <= IntListCount(cokernel); ++i) term[++term[0]] = cokernel[i];
            term[++term[0]] = sub;
            FreeIntList(cokernel);
            e->AddPT(term, 1, 1);
            // The sub-equation is counted like an input, so once two terms use it, it can be
            // divided out itself.
            counts.CountOnce(sub);
        } else {
            // The table may have been sorted again by CountOnce: find x anew.
            for (LiteralCount& c : counts.entries)
                if (c.literal == literal) c.done = true;
        }
        // A failed ExtractKernel leaves its literals here, and they would otherwise enter the next
        // co-kernel.
        LiteralStack.Clear();
    }
    MakeNode(node, e.get());
}

// A literal such as 10002 is replaced by the tree of table entry 2, so no table literal remains in
// the finished tree.
void Factoring::MakeLiteralChild(mlevel_eqn& child, int literal) {
    if (literal >= kSubEquation && literal - kSubEquation < static_cast<int>(table.size())) {
        MakeNode(child, table[static_cast<size_t>(literal - kSubEquation)].equation);
    } else {
        child.kind = mlevel_eqn::LITERAL;
        child.literal = literal;
    }
}

// The list's head selects the kind: negative is constant 1, zero constant 0, one a bare literal
// without an AND around it, and more an AND.
void Factoring::MakeNode(mlevel_eqn& node, const Equation* e) {
    if (!e || e->count == 0) {
        node.kind = mlevel_eqn::EMPTY;
        return;
    }
    node.kind = mlevel_eqn::OR;
    for (ORterm* t = e->first; t; t = t->next) {
        mlevel_eqn child;
        int n = t->literals ? t->literals[0] : 0;
        if (n < 0) {
            child.kind = mlevel_eqn::ONE;
        } else if (n == 0) {
            child.kind = mlevel_eqn::ZERO;
        } else if (n == 1) {
            MakeLiteralChild(child, t->literals[1]);
        } else {
            child.kind = mlevel_eqn::AND;
            for (int k = 1; k <= n; ++k) {
                mlevel_eqn literal;
                MakeLiteralChild(literal, t->literals[k]);
                child.children.push_back(std::move(literal));
            }
        }
        node.children.push_back(std::move(child));
    }
}

// Children are written before their parent, so the root gets the highest number. An OR node
// becomes an equation of its own, while the other kinds only add literals to the parent's term.
void Factoring::Flatten(const mlevel_eqn& node, std::vector<int>* list) {
    ++depth;
    switch (node.kind) {
        case mlevel_eqn::AND:
            list->clear();
            for (const mlevel_eqn& c : node.children) Flatten(c, list);
            break;
        case mlevel_eqn::OR: {
            Equation* e = new Equation;
            for (const mlevel_eqn& c : node.children) {
                std::vector<int> term;
                Flatten(c, &term);
                int* literals = nullptr;
                if (term.size() == 1 && term[0] == 0) {
                    literals = NewVCCTerm();
                } else {
                    // A constant-0 child adds no literal, so its list keeps the count 0 that
                    // stands for constant 0.
                    literals = NewIntList(static_cast<int>(term.size()));
                    for (int l : term) literals[++literals[0]] = l;
                }
                e->AddPT(literals, 1, 1);
            }
            ++FactoredCount;
            // The parent reads this equation as a future input: with ILBCount 20, equation 1
            // becomes literal 21. POSTOPT::Factor must therefore append the factor inputs in the
            // same order. The root, at depth 1, has no parent term.
            if (depth > 1 && list) list->push_back(ILBCount + FactoredCount);
            if (FactoredCount > FactoredEquations->GetCount()) FactoredEquations->AddEquations(10);
            delete FactoredEquations->GetEquation(FactoredCount);
            FactoredEquations->SetEquation(FactoredCount, e);
            break;
        }
        case mlevel_eqn::LITERAL:
            if (list) list->push_back(node.literal);
            break;
        case mlevel_eqn::ONE:
            // The constant-1 term; marked by a lone 0, which no literal is.
            if (list && list->empty()) list->push_back(0);
            break;
        default:
            break;  // constant 0 and the empty node add nothing
    }
    --depth;
}

}  // namespace

// Returns the number of equations, the last being the root: 0 for a null or empty equation, 1 when
// nothing was factored out. For ab + ac + de it returns 2: b + c, then the root that reads it.
int MultiLevelFactor(const Equation* equation) {
    MESSAGE::Trace("MultiLevelFactor");
    Factoring factoring;
    mlevel_eqn root;
    if (equation) factoring.Build(root, equation);
    FactoredCount = 0;
    delete FactoredEquations;
    FactoredEquations = new IndexedEquationList(10);
    factoring.Flatten(root, nullptr);
    LiteralStack.Clear();
    return FactoredCount;
}
