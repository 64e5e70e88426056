// Factoring of sums of products for the later pass: an XOR split of an
// equation into two operands (through the cube form), and multi-level
// factoring that pulls common literals and shared sub-sums out of an
// equation. The equation operations below work on sorted literal lists where
// they say so.
#pragma once

#include <vector>

#include "optimizer/cube_form.h"
#include "plamodel/equation.h"

// The XOR split and the product it needs, over the cube form.
class XOR_FACTOR : public CUBE_ALGEBRA {
public:
    // Null for a null equation, one of at most two terms, or one without a
    // split; else a list of two slots, X in slot 0 and Y in slot 1, with
    // X xor Y equal to the equation. The equation is not consumed.
    static IndexedEquationList* XorFactor(const Equation* equation);
    // 1 with two new sums whose XOR is f, else 0 (x and y stay null).
    static int FindXorSplit(const Gen_sum_of_cubes& f, Gen_sum_of_cubes*& x, Gen_sum_of_cubes*& y);
    // A new sum complement(x) * r.
    static Gen_sum_of_cubes* ComplementTimes(const Gen_sum_of_cubes& x, const Gen_sum_of_cubes& r);
};

// ------------------------------------------------ equation operations
// Removes x from an ascending literal list (the search stops at the first
// larger literal); a term that loses its only literal becomes the constant-1
// term. 1 when removed.
int RemoveLiteral(int* term, int x);
// Puts x into every term at its sorted place; a constant-1 term becomes the
// single literal x, a constant-0 term stays.
void MultiplyByLiteral(Equation* equation, int x);
// Unlinks and frees term k (counted from 1).
void DeletePT(Equation* equation, int k);
// Sorts the literals of every term of several literals, ascending.
void SortLiterals(Equation* equation);
// Moves every term of b to the end of a; b is left without terms.
void AppendTerms(Equation* a, Equation* b);
// The terms that hold x leave the equation and go, without x, into a new
// equation (with their cover); null when no term holds x.
Equation* DivideByLiteral(Equation* equation, int x);
// Terms of at most n literals (constant terms count).
int CountShortTerms(const Equation* equation, int n);
// The terms of at most n literals leave into a new equation; when fewer than
// `least` of them exist they stay and the result is null.
Equation* ExtractShortTerms(Equation* equation, int n, int least);
// Occurrences of the signed literal x over all terms.
int CountLiteral(const Equation* equation, int x);

// ------------------------------------------------ the literal stack
// The common literals of the sub-sum being extracted.
class IntStack {
public:
    void Push(int value) { values.push_back(value); }
    // An empty stack is a defect of the caller: "STACK_UNDERFLOW" on the
    // console and the run ends with status 1.
    int Pop();
    int IsEmpty() const { return values.empty(); }
    void Clear() { values.clear(); }
    // Every value, popped, into a new counted list sorted ascending; null
    // when the stack is empty.
    int* TakeAll();

private:
    std::vector<int> values;
};
extern IntStack LiteralStack;

// ------------------------------------------------ multi-level factoring
// What MultiLevelFactor made: slot FactoredCount holds the factored form of
// the equation, slots 1 to FactoredCount - 1 its sub-equations; in all of
// them the literal ILBCount + k stands for sub-equation k. Lives until the
// next call (the caller copies what it keeps).
extern IndexedEquationList* FactoredEquations;
extern int FactoredCount;

// Factors the equation (not consumed); returns FactoredCount. 1 or less:
// nothing was factored.
int MultiLevelFactor(const Equation* equation);
