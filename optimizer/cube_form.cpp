#include "optimizer/cube_form.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plamodel/int_list.h"
#include "plamodel/message.h"

namespace {

// The empty set that stands for a missing one; made once for the whole run.
const Set& EmptySet() {
    static const Set empty;
    return empty;
}

// A literal: a variable and its polarity (true form when positive).
struct Literal {
    int variable = -1;
    bool positive = false;
};

// The only member of a one-literal difference (pos first, then neg).
Literal OnlyLiteral(const Set& pos, const Set& neg) {
    Literal l;
    int v = pos.next_member(-1);
    if (v >= 0) {
        l.variable = v;
        l.positive = true;
    } else {
        l.variable = neg.next_member(-1);
    }
    return l;
}

Gen_cubic_term* Copy(const Gen_cubic_term& cube) { return new Gen_cubic_term(cube); }

// Work sets of the merging rule live in buffers of their own.
constexpr int kWorkBytes = 32;

// The members of a that b lacks, counted as the merging rule counts them
// (the stored bytes of a), but only up to 2: the rule acts on none, one or
// "more". -1 when a set stands for members beyond its stored bytes, where
// the rule's own count decides.
int MissingUpToTwo(const Set& a, const Set& b) {
    if (a.fill_byte || b.fill_byte) return -1;
    // The fields once: this runs for every pair of a large sum.
    const uint8_t* const aBytes = a.data;
    const uint8_t* const bBytes = b.data;
    const int aLength = a.length, common = std::min<int>(aLength, b.length);
    int n = 0;
    for (int i = 0; i < aLength; ++i) {
        const uint8_t missing = i < common ? static_cast<uint8_t>(aBytes[i] & ~bBytes[i]) : aBytes[i];
        if (missing && (n += Set_table.bit_count[missing]) >= 2) return 2;
    }
    return n;
}

// Whether the cube's two sets share a member (the cube is 0), as
// is_contradictory tells, with the fields read once.
bool Contradictory(const Gen_cubic_term& cube) {
    const Set& pos = cube.pos;
    const Set& neg = cube.neg;
    if (pos.fill_byte || neg.fill_byte) return cube.is_contradictory();
    const uint8_t* const p = pos.data;
    const uint8_t* const q = neg.data;
    const int common = std::min<int>(pos.length, neg.length);
    for (int i = 0; i < common; ++i)
        if (p[i] & q[i]) return true;
    return false;
}

// Whether the merging rule can do anything with the pair: only when one of
// the two lacks at most one literal of the other (or e is 0). Most pairs of
// a large sum lack several each way, and the full count is what made adding
// a cube to such a sum slow.
bool MayMerge(const Gen_cubic_term& e, const Gen_cubic_term& c) {
    // Each side is settled as soon as its first set shows two.
    for (const auto& [from, to] : {std::make_pair(&e, &c), std::make_pair(&c, &e)}) {
        const int first = MissingUpToTwo(from->pos, to->pos);
        if (first < 0) return true;
        if (first >= 2) continue;
        const int second = MissingUpToTwo(from->neg, to->neg);
        if (second < 0 || first + second < 2) return true;
    }
    return Contradictory(e);
}

// The bound of the complement under way (ALGEBRA's term budget): once a
// part of it passes that many cubes, the whole is not finished.
size_t complement_limit = SIZE_MAX;
bool complement_passed = false;

// True, and the complement marked as passed, when the sum holds too many cubes.
bool PassesLimit(const Gen_sum_of_cubes* sum) {
    if (sum->cubes.size() > complement_limit) complement_passed = true;
    return complement_passed;
}

}  // namespace

// ---------------------------------------------------------------- cubes

Gen_cubic_term::Gen_cubic_term(const Set* p, const Set* n) : pos(p ? *p : EmptySet()), neg(n ? *n : EmptySet()) {}

Gen_cubic_term* Gen_cubic_term::product(const Gen_cubic_term& a, const Gen_cubic_term& b) {
    Gen_cubic_term* c = new Gen_cubic_term(a);
    c->pos.union_with(b.pos);
    c->neg.union_with(b.neg);
    if (c->is_contradictory()) {
        delete c;
        return nullptr;
    }
    return c;
}

// ---------------------------------------------------------------- sums

Gen_sum_of_cubes::Gen_sum_of_cubes(int n) : variables(n) {}

Gen_sum_of_cubes::~Gen_sum_of_cubes() {
    for (Gen_cubic_term* c : cubes) delete c;
}

int Gen_sum_of_cubes::is_zero() const {
    for (const Gen_cubic_term* c : cubes)
        if (!c->is_contradictory()) return 0;
    return 1;
}

int Gen_sum_of_cubes::is_one() const {
    for (const Gen_cubic_term* c : cubes)
        if (c->is_one()) return 1;
    return 0;
}

void Gen_sum_of_cubes::add_cube(Gen_cubic_term* c) {
    if (c->is_contradictory()) {
        delete c;
        return;
    }
    uint8_t b1[kWorkBytes], b2[kWorkBytes], b3[kWorkBytes], b4[kWorkBytes];
    Fixed_set ePos(b1, kWorkBytes), eNeg(b2, kWorkBytes), cPos(b3, kWorkBytes), cNeg(b4, kWorkBytes);
    for (int i = static_cast<int>(cubes.size()) - 1; i >= 0; --i) {
        Gen_cubic_term* e = cubes[static_cast<size_t>(i)];
        if (!MayMerge(*e, *c)) continue;
        // E: the literals of e not in c; C: those of c not in e.
        ePos.assign(e->pos);
        ePos.subtract(c->pos);
        eNeg.assign(e->neg);
        eNeg.subtract(c->neg);
        cPos.assign(c->pos);
        cPos.subtract(e->pos);
        cNeg.assign(c->neg);
        cNeg.subtract(e->neg);
        int eCount = ePos.count() + eNeg.count();
        int cCount = cPos.count() + cNeg.count();
        if (cCount == 0 || e->is_contradictory()) {
            // c covers e.
            *e = *c;
            delete c;
            return;
        }
        if (eCount == 0) {
            // e covers c.
            delete c;
            return;
        }
        Literal el = eCount == 1 ? OnlyLiteral(ePos, eNeg) : Literal();
        Literal cl = cCount == 1 ? OnlyLiteral(cPos, cNeg) : Literal();
        if (eCount == 1 && cCount == 1 && el.variable == cl.variable && el.positive != cl.positive) {
            // x*R + x'*R = R.
            e->pos.remove(el.variable);
            e->neg.remove(el.variable);
            delete c;
            return;
        }
        // e = l'*K*M and c = l*K: e may drop l' (the part it loses lies in c).
        if (cCount == 1) {
            if (cl.positive && e->neg.contains(cl.variable))
                e->neg.remove(cl.variable);
            else if (!cl.positive && e->pos.contains(cl.variable))
                e->pos.remove(cl.variable);
        }
        if (eCount == 1) {
            if (el.positive && c->neg.contains(el.variable))
                c->neg.remove(el.variable);
            else if (!el.positive && c->pos.contains(el.variable))
                c->pos.remove(el.variable);
        }
    }
    cubes.push_back(c);
}

void Gen_sum_of_cubes::add_all(const Gen_sum_of_cubes& other, size_t limit) {
    bool wasEmpty = cubes.empty();
    for (const Gen_cubic_term* c : other.cubes) {
        if (wasEmpty)
            cubes.push_back(Copy(*c));
        else
            add_cube(Copy(*c));
        if (cubes.size() > limit) return;
    }
}

Gen_sum_of_cubes* Gen_sum_of_cubes::complement(const Gen_sum_of_cubes& f, Gen_sum_of_cubes* into) {
    Gen_sum_of_cubes* result = into ? into : new Gen_sum_of_cubes(f.variables);
    if (complement_passed) return result;
    const int n = f.variables;
    // Contradictory cubes are 0 and take no part.
    std::vector<const Gen_cubic_term*> live;
    for (const Gen_cubic_term* c : f.cubes)
        if (!c->is_contradictory()) live.push_back(c);
    if (live.empty()) {
        result->add_cube(new Gen_cubic_term(nullptr, nullptr));
        return result;
    }
    for (const Gen_cubic_term* c : live)
        if (c->is_one()) return result;
    if (live.size() == 1) {
        // De Morgan: one cube per literal, its polarity inverted.
        const Gen_cubic_term& c = *live[0];
        for (int v = c.pos.next_member(-1); v >= 0; v = c.pos.next_member(v)) {
            Gen_cubic_term* l = new Gen_cubic_term(nullptr, nullptr);
            l->neg.add(v);
            result->add_cube(l);
        }
        for (int v = c.neg.next_member(-1); v >= 0; v = c.neg.next_member(v)) {
            Gen_cubic_term* l = new Gen_cubic_term(nullptr, nullptr);
            l->pos.add(v);
            result->add_cube(l);
        }
        return result;
    }

    int highest = n - 1;
    for (const Gen_cubic_term* c : live)
        highest = std::max({highest, static_cast<int>(c->pos.highest), static_cast<int>(c->neg.highest)});
    std::vector<int> trueCount(static_cast<size_t>(highest + 1), 0), complCount(trueCount);
    for (const Gen_cubic_term* c : live) {
        for (int v = c->pos.next_member(-1); v >= 0; v = c->pos.next_member(v)) ++trueCount[static_cast<size_t>(v)];
        for (int v = c->neg.next_member(-1); v >= 0; v = c->neg.next_member(v)) ++complCount[static_cast<size_t>(v)];
    }
    int split = -1, best = 0;
    for (int v = 0; v <= highest; ++v) {
        size_t k = static_cast<size_t>(v);
        if (trueCount[k] && complCount[k] && trueCount[k] + complCount[k] > best) {
            best = trueCount[k] + complCount[k];
            split = v;
        }
    }

    if (split >= 0) {
        // Shannon: F' = x * (F|x)' + x' * (F|x')'.
        Gen_sum_of_cubes f1(n), f0(n);
        for (const Gen_cubic_term* c : live) {
            if (!c->neg.contains(split)) {
                Gen_cubic_term* copy = Copy(*c);
                copy->pos.remove(split);
                f1.cubes.push_back(copy);
            }
            if (!c->pos.contains(split)) {
                Gen_cubic_term* copy = Copy(*c);
                copy->neg.remove(split);
                f0.cubes.push_back(copy);
            }
        }
        for (int half = 1; half >= 0; --half) {
            Gen_sum_of_cubes* part = complement(half ? f1 : f0);
            size_t added = 0;
            for (Gen_cubic_term* c : part->cubes) {
                if (complement_passed) break;
                (half ? c->pos : c->neg).add(split);
                result->add_cube(c);
                ++added;
                PassesLimit(result);
            }
            // The cubes not taken over are still the part's.
            part->cubes.erase(part->cubes.begin(), part->cubes.begin() + static_cast<long>(added));
            delete part;
            if (complement_passed) return result;
        }
        return result;
    }

    // Unate: take the most used variable of the smallest cube.
    const Gen_cubic_term* smallest = nullptr;
    int fewest = 25000;
    for (const Gen_cubic_term* c : live)
        if (c->literal_count() < fewest) {
            fewest = c->literal_count();
            smallest = c;
        }
    int chosen = -1, most = -1;
    for (const Set* s : {&smallest->pos, &smallest->neg})
        for (int v = s->next_member(-1); v >= 0; v = s->next_member(v)) {
            int uses = trueCount[static_cast<size_t>(v)] + complCount[static_cast<size_t>(v)];
            if (uses > most) {
                most = uses;
                chosen = v;
            }
        }
    bool occursTrue = trueCount[static_cast<size_t>(chosen)] > 0;
    // F' = A' + y * B' with A = F without the variable and B the cubes without it.
    Gen_sum_of_cubes a(n), b(n);
    for (const Gen_cubic_term* c : live) {
        bool holds = c->pos.contains(chosen) || c->neg.contains(chosen);
        Gen_cubic_term* copy = Copy(*c);
        copy->pos.remove(chosen);
        copy->neg.remove(chosen);
        a.cubes.push_back(copy);
        if (!holds) b.cubes.push_back(Copy(*c));
    }
    Gen_sum_of_cubes* notA = complement(a);
    if (PassesLimit(notA)) {
        delete notA;
        return result;
    }
    Gen_sum_of_cubes* notB = complement(b);
    for (Gen_cubic_term* c : notB->cubes) (occursTrue ? c->neg : c->pos).add(chosen);
    if (!PassesLimit(notB)) {
        // Past the bound the rest of the merge would be thrown away.
        result->add_all(*notA, complement_limit);
        if (!PassesLimit(result)) result->add_all(*notB, complement_limit);
        PassesLimit(result);
    }
    delete notA;
    delete notB;
    return result;
}

Gen_sum_of_cubes* Gen_sum_of_cubes::product(const Gen_sum_of_cubes& a, const Gen_sum_of_cubes& b,
                                            Gen_sum_of_cubes* into) {
    Gen_sum_of_cubes* result = into ? into : new Gen_sum_of_cubes(std::max(a.variables, b.variables));
    const size_t na = a.cubes.size(), nb = b.cubes.size();
    std::vector<char> markA(na, 0), markB(nb, 0);
    long pairA = -1, pairB = -1;
    for (size_t i = 0; i < na; ++i) {
        const Gen_cubic_term& ca = *a.cubes[i];
        for (size_t j = 0; j < nb; ++j) {
            const Gen_cubic_term& cb = *b.cubes[j];
            if (ca.equals(cb)) {
                if (!markB[j]) {
                    markA[i] = 1;
                    markB[j] = 1;
                }
                continue;
            }
            if (ca.literal_count() == 1 && cb.literal_count() == 1) {
                Literal la = OnlyLiteral(ca.pos, ca.neg), lb = OnlyLiteral(cb.pos, cb.neg);
                if (la.variable == lb.variable && la.positive != lb.positive) {
                    pairA = static_cast<long>(i);
                    pairB = static_cast<long>(j);
                    break;
                }
            }
        }
    }
    if (pairA >= 0) {
        // A = x + A', B = x' + B': A * B = x * B' + x' * A' (x * x' = 0).
        const Gen_cubic_term& x = *a.cubes[static_cast<size_t>(pairA)];
        const Gen_cubic_term& notX = *b.cubes[static_cast<size_t>(pairB)];
        for (size_t j = 0; j < nb; ++j)
            if (!markB[j] && static_cast<long>(j) != pairB)
                if (Gen_cubic_term* p = Gen_cubic_term::product(x, *b.cubes[j])) result->cubes.push_back(p);
        for (size_t i = 0; i < na; ++i)
            if (!markA[i] && static_cast<long>(i) != pairA)
                if (Gen_cubic_term* p = Gen_cubic_term::product(notX, *a.cubes[i])) result->cubes.push_back(p);
        for (size_t i = 0; i < na; ++i)
            if (markA[i] && !a.cubes[i]->is_contradictory()) result->cubes.push_back(Copy(*a.cubes[i]));
        return result;
    }
    for (size_t i = 0; i < na; ++i)
        if (markA[i]) result->add_cube(Copy(*a.cubes[i]));
    for (size_t i = 0; i < na; ++i) {
        if (markA[i]) continue;
        for (size_t j = 0; j < nb; ++j) {
            if (markB[j]) continue;
            if (Gen_cubic_term* p = Gen_cubic_term::product(*a.cubes[i], *b.cubes[j])) result->add_cube(p);
        }
    }
    return result;
}

// ---------------------------------------------------------------- translations

Gen_sum_of_cubes* CUBE_ALGEBRA::equ2soc(const Equation* equation, const int* list) {
    MESSAGE::Trace("ALGEBRA::equ2soc");
    int n = IntListCount(list);
    Gen_sum_of_cubes* sum = new Gen_sum_of_cubes(n);
    if (!equation || equation->count == 0) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "ALGEBRA::equ2soc");
        return sum;
    }
    for (ORterm* t = equation->first; t; t = t->next) {
        // The empty term is 0 and adds nothing; the constant-1 term is the empty cube.
        if (!t->literals || t->literals[0] == 0) continue;
        Gen_cubic_term* cube = new Gen_cubic_term(nullptr, nullptr);
        cube->pos.resize(n - 1);
        cube->neg.resize(n - 1);
        bool known = true;
        for (int k = 1; k <= IntListCount(t->literals); ++k) {
            int v = FindInt(list, std::abs(t->literals[k])) - 1;
            if (v < 0) {
                known = false;
                break;
            }
            (t->literals[k] > 0 ? cube->pos : cube->neg).add(v);
        }
        if (!known) {
            MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, "ALGEBRA::equ2soc", "input not numbered");
            delete cube;
            continue;
        }
        sum->add_cube(cube);
    }
    return sum;
}

Equation* CUBE_ALGEBRA::soc2equ(const Gen_sum_of_cubes* sum, const int* list) {
    MESSAGE::Trace("ALGEBRA::soc2equ");
    if (!sum || sum->is_zero()) return newGND();
    if (sum->is_one()) return newVCC();
    Equation* equation = new Equation;
    for (const Gen_cubic_term* c : sum->cubes) {
        if (c->is_contradictory()) continue;
        int* term = NewIntList(c->literal_count());
        for (int v = c->pos.next_member(-1); v >= 0; v = c->pos.next_member(v)) term[++term[0]] = list[v + 1];
        for (int v = c->neg.next_member(-1); v >= 0; v = c->neg.next_member(v)) term[++term[0]] = -list[v + 1];
        equation->AddPT(term, 1, 1);
    }
    return equation;
}

namespace {

int LiteralTotal(const Equation* e) {
    int total = 0;
    if (e)
        for (ORterm* t = e->first; t; t = t->next) total += IntListCount(t->literals);
    return total;
}

}  // namespace

Equation* CUBE_ALGEBRA::Compl2Cube(const Equation* a) {
    MESSAGE::Trace("ALGEBRA::Compl2");
    if (IsVCCEquation(a)) return newGND();
    if (IsGNDEquation(a)) return newVCC();
    int* list = BuildSignalList(a, NewIntList(LiteralTotal(a)));
    Gen_sum_of_cubes* sum = equ2soc(a, list);
    // Under a term budget the complement stops once a part of it passes the
    // budget (the whole holds at least as many cubes, nearly always).
    int limit = ALGEBRA::TermBudget::Limit();
    complement_limit = limit > 0 ? static_cast<size_t>(limit) : SIZE_MAX;
    complement_passed = false;
    Gen_sum_of_cubes* complemented = Gen_sum_of_cubes::complement(*sum);
    bool passed = complement_passed;
    complement_limit = SIZE_MAX;
    complement_passed = false;
    if (passed) {
        ALGEBRA::TermBudget::MarkPassed();
        delete complemented;
        delete sum;
        FreeIntList(list);
        return newGND();
    }
    Equation* result = soc2equ(complemented, list);
    delete complemented;
    delete sum;
    FreeIntList(list);
    return result;
}

Equation* CUBE_ALGEBRA::AND2equFAST(const Equation* a, const Equation* b) {
    MESSAGE::Trace("ALGEBRA::AND2equFAST");
    MESSAGE::Message(MSG_REPORT, 0, ".", "", "");
    int* list = NewIntList(LiteralTotal(a) + LiteralTotal(b));
    BuildSignalList(a, list);
    BuildSignalList(b, list);
    Gen_sum_of_cubes* sa = equ2soc(a, list);
    Gen_sum_of_cubes* sb = equ2soc(b, list);
    Gen_sum_of_cubes* product = Gen_sum_of_cubes::product(*sa, *sb);
    Equation* result = soc2equ(product, list);
    delete product;
    delete sa;
    delete sb;
    FreeIntList(list);
    return result;
}

void CUBE_ALGEBRA::DbgShowCube(const Gen_cubic_term& cube) {
    if (!MESSAGE::GetTraceLevel()) return;
    MESSAGE::DebugMessage(MSG_REPORT, 0, "\n<<cube_pos_in>>");
    for (int v = cube.pos.next_member(-1); v >= 0; v = cube.pos.next_member(v))
        MESSAGE::DebugMessage(MSG_REPORT, 0, " ", std::to_string(v).c_str());
    MESSAGE::DebugMessage(MSG_REPORT, 0, "\n<<cube_neg_in>>");
    for (int v = cube.neg.next_member(-1); v >= 0; v = cube.neg.next_member(v))
        MESSAGE::DebugMessage(MSG_REPORT, 0, " ", std::to_string(v).c_str());
}

void InstallCubeComplement() { ALGEBRA::SetComplementFunction(&CUBE_ALGEBRA::Compl2Cube); }
