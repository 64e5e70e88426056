// Operations on sum-of-products equations and on counted integer lists.
//
// Operations on equations consume their operands where stated: a consumed
// operand is deleted (or returned as the result) and must not be used after
// the call. Results are new equations owned by the caller.
#pragma once

#include <string>

#include "plamodel/equation.h"

class ALGEBRA : public Equation {
public:
    // ------------------------------------------------ counted integer lists
    // 1-based position of the first element equal to value; 0 when absent or null.
    static int FindInt(const int* list, int value);
    // Appends the value unless present (no capacity check); 1 when added.
    static int AddInt(int* list, int value);
    // Removes every occurrence in place; nothing for null.
    static void RemoveInt(int* list, int value);
    // New list: a's values, then b's values not yet present; a copy of the
    // other when one is null; null when both are.
    static int* UnionIntList(const int* a, const int* b);
    // Elements of a (repeats counted) that occur in b; 0 when either is null.
    static int CountCommonInt(const int* a, const int* b);
    // New list of a's values (first occurrences) that occur in b; both must exist.
    static int* IntersectIntList(const int* a, const int* b);
    // A copy with room for `extra` more values; null gives null.
    static int* KopyIntList(const int* list, int extra);
    static void SortIntList(int* list);
    // The same sort; every exchange is applied to the companion when given.
    static void SortIntListPair(int* list, int* companion);
    // Appends every input number of the equation not yet in the list (the
    // caller gives the list room); returns the list.
    static int* BuildSignalList(const Equation* equation, int* list);

    // ------------------------------------------------ equations
    // New list of the distinct input numbers in order of first appearance,
    // with room for ILBCount values (and never less than the equation's
    // literals).
    static int* GetInputList(const Equation* equation);
    // New literal list: a's literals then b's, each once; constant 0 when the
    // product is contradictory or either term is constant 0; the constant-1
    // term when both are.
    static int* AND2pt(const int* a, const int* b);
    // The AND in the easy cases (a constant operand, or two single terms),
    // consuming both; null (nothing consumed) otherwise.
    static Equation* AND2Special(Equation* a, Equation* b);
    // AND of two equations; consumes both; a null operand gives the other.
    static Equation* AND2equ(Equation* a, Equation* b);
    // OR of two equations; consumes both; a null operand gives the other.
    static Equation* OR2equ(Equation* a, Equation* b);
    // Consumes a; a new equation without its empty terms (GND when none left).
    static Equation* CleanGND(Equation* a);
    // 1 when some term of the equation contains every literal of the list.
    static int PTcovered(const int* literals, const Equation* equation);
    // Consumes a. From 100 terms on, drops every term that a kept term covers
    // (single-cube containment); the function stays the same.
    static Equation* CompactEquationPT(Equation* a);
    // The complement by De Morgan's law; a is not consumed.
    static Equation* Compl2_slow(const Equation* a);
    // The complement; a is not consumed. devplace uses Compl2_slow; eqtune the
    // complement function its main installs (SetComplementFunction), else
    // Compl2_slow.
    static Equation* Compl2(const Equation* a);
    // A XOR B. When either operand is constant neither is consumed and the
    // result is new; otherwise both are consumed.
    static Equation* ExpandXOR2(Equation* a, Equation* b);
    // Inverts the XOR of slots 1 and 2 by complementing one operand.
    static IndexedEquationList* ComplementXOR(IndexedEquationList* pair);
    // B with input n replaced by A (sense 1) or by its complement (sense 0);
    // neither is consumed.
    static Equation* ExpandAintoB(int n, int sense, Equation* a, Equation* b);
    // Resolves OFF-set terms: OFF only gives a with polarity 0; ON and OFF
    // give ON + complement(OFF) (a is deleted); ON only gives a.
    static Equation* FoldOffCover(Equation* a);

    // A bound on what Compl2, ExpandXOR2 and ExpandAintoB build, for as long
    // as it lives (the innermost one holds): a result that would pass `limit`
    // product terms is not finished; they stop at once, return GND in its
    // place and Passed() says so, and once passed every later call stops at
    // once too. The caller drops whatever it made under the budget.
    class TermBudget {
    public:
        explicit TermBudget(int limit);
        ~TermBudget();
        TermBudget(const TermBudget&) = delete;
        TermBudget& operator=(const TermBudget&) = delete;
        // The limit in force; 0 when no budget lives.
        static int Limit();
        static bool Passed();
        static void MarkPassed();

    private:
        int outerLimit_;
        bool outerPassed_;
    };

    // The complement used by Compl2 under eqtune. It receives a non-constant
    // equation, must not consume it, and returns a new one.
    using ComplementFunction = Equation* (*)(const Equation* a);
    static void SetComplementFunction(ComplementFunction function);

    // ------------------------------------------------ devplace AND-array rows
    // PtRow becomes '0' (resp. '1') for every column of PtColumns.
    static void SetGND();
    static void SetVCC();
};

// The AND-array input columns (a counted list of signed pin/node numbers)
// and the row text of one product term; set by the rules reader and the
// JEDEC writer.
extern int* PtColumns;
extern std::string PtRow;
