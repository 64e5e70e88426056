// Sum-of-products equations over the design's inputs.
//
// A product term is a literal list (see int_list.h): +i for input i in true
// form, -i for its complement; count 0 is the constant 0 (GND) and the
// one-word list of count -1 the constant 1 (VCC). A term that holds a literal
// and its complement is constant 0 as well.
#pragma once

#include <cstdint>
#include <memory>

class ORterm {
public:
    ORterm() = default;
    // 1 when the term belongs to the ON-set, 0 for the OFF-set.
    int cover = 1;
    // Kept by the term index of the equation that holds the term: a hash of
    // its literal set and the next term of its bucket. They cost no memory:
    // the allocator's block of a term has room for them.
    uint32_t indexTag = 0;
    // Owned by the equation that holds the term; not freed by ~ORterm.
    int* literals = nullptr;
    ORterm* next = nullptr;
    ORterm* indexNext = nullptr;
};

class Equation {
public:
    Equation();
    // Deletes every term with its literal list.
    virtual ~Equation();
    Equation(const Equation&) = delete;
    Equation& operator=(const Equation&) = delete;

    int GetPolarity() const { return polarity; }
    void SetPolarity(int value) { polarity = value; }
    int GetPTcount() const { return count; }
    ORterm* GetFirstPT() const { return first; }

    // The literal list (resp. cover) of term n counted from 1 (n <= 0: the
    // first). Past the last term: internal error, null (resp. 1).
    int* GetPTadr(int n) const;
    int GetPTcover(int n) const;

    // Takes ownership of the literal list. An empty term is dropped when the
    // equation has terms; unless force is set, a term equal to an existing one
    // is dropped. eqtune appends at the tail; devplace keeps the terms in order
    // of falling literal count.
    //
    // Both find an equal term (and devplace the term's place) through an
    // index of the terms' literal sets once the equation is long enough
    // (lookup.h). AddPT keeps the index; a list whose first, last or count
    // changed by other hands is indexed afresh. Code that changes the
    // literals of a term in place calls TermsChanged before it adds terms
    // with the duplicate test to the same equation.
    void AddPT(int* literals, int cover, int force);
    void TermsChanged();
    // Unlinks every term but leaves the literal lists to the caller.
    void DeleteORstruct();
    // 1 when some term holds input |n| in either polarity.
    int SignalUsed(int n) const;
    // 1 for the empty term and for a term holding a literal and its complement.
    static int IsNullPT(const int* literals);
    // Term dump as report text: eqtune only while tracing, devplace always.
    void DbgShowEquation() const;

    // 1 active high ("AH"), 0 active low ("AL").
    int polarity = 1;
    int count = 0;
    ORterm* first = nullptr;
    ORterm* last = nullptr;

private:
    struct TermIndex;
    // The index describes the list as it stands (built afresh when not);
    // false for a list whose count or tail is wrong, which the walk handles.
    bool Indexed();
    // The duplicate test through the index.
    bool HasEqualTerm(int* literals);
    // Enters a term into the index (which grows with the terms).
    void IndexTerm(ORterm* term);
    std::unique_ptr<TermIndex> index_;
};

int IsVCCEquation(const Equation* equation);
int IsGNDEquation(const Equation* equation);
Equation* newVCC();
Equation* newGND();
// The input number of an equation of exactly one term of one literal, else 0.
int SingleInputEquation(const Equation* equation);
// 1 when the two terms hold the same literals as sets. In eqtune repeated
// literals are first removed from a in place.
int CheckEqualPT(int* a, const int* b);
// A hash of the set of a term's literals (of its count for the empty and the
// constant-1 term): terms that CheckEqualPT finds equal have equal keys.
uint64_t LiteralSetKey(const int* literals);
int CheckEqualEquations(Equation* a, Equation* b);
int* kopyPT(const int* literals);
int* RemoveDuplicateInts(int* list);
// A deep copy, active high whatever the source's polarity.
Equation* kopyequ(const Equation* equation);

class IndexedEquationList {
public:
    // n slots, each holding a new empty equation.
    explicit IndexedEquationList(int n);
    virtual ~IndexedEquationList();
    IndexedEquationList(const IndexedEquationList&) = delete;
    IndexedEquationList& operator=(const IndexedEquationList&) = delete;

    // Slot numbers outside the list read as null and are ignored by the setters.
    Equation* GetEquation(int i) const;
    // Overwrites the slot; the old equation is not deleted.
    void SetEquation(int i, Equation* equation);
    // The highest slot number (number of slots minus 1).
    int GetCount() const { return count - 1; }
    void AddEquations(int n);
    void ResetEquation(int i);
    // Adds one cube row of PLA data: inputMap and outputMap map columns
    // (counted from 1) to input numbers and equation slots.
    void FPLA_AddPT(const char* phase, const int* inputMap, const char* inputPart, const int* outputMap,
                    const char* outputPart);
    void DbgShowEquation(int i) const;

    int count = 0;
    Equation** slots = nullptr;

private:
    // Room in slots: a list that grows ten slots at a time keeps its growth
    // linear.
    int capacity_ = 0;
};
