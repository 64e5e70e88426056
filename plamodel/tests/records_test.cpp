// Design records: type tables, feedback flags, functions, copies, lookups in
// the signal lists, the float list and the searches over the records.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "data_file_fixture.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

// An equation from terms of literals; {} is the empty term (constant 0),
// {0} stands for the constant-1 term.
Equation* Eq(std::initializer_list<std::vector<int>> terms) {
    Equation* e = new Equation;
    for (const std::vector<int>& t : terms) {
        // Zero is never a real literal number here, so a one-element {0} can mark the constant 1
        // without clashing with a signal.
        if (t.size() == 1 && t[0] == 0) {
            e->AddPT(NewVCCTerm(), 1, 1);
            continue;
        }
        // The list holds its count in element 0 and its literals from element 1, and the increment
        // moves both along together. {1, -2} becomes 2, 1, -2, while the empty term keeps a count
        // of 0.
        int* lit = NewIntList(static_cast<int>(t.size()));
        for (int v : t) lit[++lit[0]] = v;
        e->AddPT(lit, 1, 1);
    }
    return e;
}

std::vector<std::vector<int>> Terms(const Equation* e) {
    std::vector<std::vector<int>> out;
    // Walks the terms in their stored order and copies the literals out, signs included, so a test
    // can compare a whole equation with a nested vector and does notice a changed order.
    for (ORterm* t = e->GetFirstPT(); t; t = t->next) {
        std::vector<int> v;
        for (int k = 1; k <= IntListCount(t->literals); ++k) v.push_back(t->literals[k]);
        out.push_back(v);
    }
    return out;
}

// The record only points at the equations, so whoever builds it must free them, normally through
// FreeChain. A null e is allowed and gives a filled slot without a main equation.
LogicRec* Logic(Equation* e, Equation* x2 = nullptr) {
    LogicRec* lr = new LogicRec;
    lr->eptr = e;
    lr->x2ptr = x2;
    return lr;
}

// A record of the kind with the given slots filled; the equations go with it.
SignalRec* Record(Signal* s, int kind, std::initializer_list<std::pair<int, LogicRec*>> slots) {
    SignalRec* r = new SignalRec(s, kind);
    // FRptr is allocated only when there are slots to fill, so an empty list gives a record
    // without functions, which FreeChain has to allow for.
    if (slots.size()) r->FRptr = new FunctionRec;
    for (const auto& p : slots) r->FRptr->LRptr[p.first] = p.second;
    return r;
}

// Frees the equations that LogicRecs leave to their owners.
void FreeChain(SignalRec* chain) {
    // The equations must go before the records, because they are reached only through the
    // LogicRecs that disappear with the chain. No two slots may share an equation, or it would be
    // deleted twice.
    for (SignalRec* r = chain; r; r = r->next)
        if (r->FRptr)
            for (LogicRec* lr : r->FRptr->LRptr)
                if (lr) {
                    delete lr->eptr;
                    delete lr->x2ptr;
                }
    DeleteSignalChain(chain);
}

// Gives each test the global design lists (FloatList, PinNodeSRP, ILBList, OBList, PinNodeList)
// and clears them again afterwards, so that no record or count leaks into the next test. A test
// may fill them freely but must itself free chains that it never links into them.
class RecordsTest : public DataFileTest {
protected:
    void TearDown() override {
        // The chains are freed while the float nodes still lead to them, since DeleteFloatList
        // drops the nodes and leaves the chains alone. A chain must therefore not sit in FloatList
        // and PinNodeSRP at once.
        for (FloatRec* f = FloatList; f; f = f->next) FreeChain(f->head);
        DeleteFloatList(FloatList);
        FloatList = nullptr;
        for (SignalRec* c : PinNodeSRP) FreeChain(c);
        PinNodeSRP.clear();
        MaxPinNode = 0;
        for (IndexedSignalList* l : {ILBList, OBList, PinNodeList}) {
            if (!l) continue;
            // An IndexedSignalList does not free its Signals, so each slot is emptied by hand
            // before the list goes. Empty slots hold null, which delete accepts.
            for (int i = 0; i < l->GetSize(); ++i) delete l->GetSignal(i);
            delete l;
        }
        ILBList = OBList = PinNodeList = nullptr;
        ILBCount = OBCount = 0;
        // Signals go after every record that points at them.
        for (Signal* s : signals_) delete s;
        DataFileTest::TearDown();
    }
    // Each call makes a new Signal, even for a name used before, so records of one chain may hold
    // different Signals of equal name. All of them live until TearDown, whatever happens to the
    // records.
    Signal* S(const char* name) {
        signals_.push_back(new Signal(name, 1, 5));
        return signals_.back();
    }
    std::vector<Signal*> signals_;
};

TEST_F(RecordsTest, TypeTables) {
    struct Case {
        int type, kind, slot, control;
    };
    // From type 5 to type 26 the slot is the type less 5, as in type 16 giving slot 11. Later
    // types map back onto the low slots: 27 and 28 share slot 0 with type 5, and 30 shares slot 1
    // with type 6. The control slot equals the slot in the rows from 13 to 26 and is 22 in the
    // others.
    const Case cases[] = {{0, 1, 22, 22},  {1, 1, 22, 22},  {2, 3, 22, 22},  {3, 2, 22, 22},  {4, 4, 22, 22},
                          {5, 5, 0, 22},   {6, 5, 1, 22},   {12, 5, 7, 22},  {13, 5, 8, 8},   {16, 5, 11, 11},
                          {17, 2, 12, 12}, {21, 2, 16, 16}, {22, 5, 17, 17}, {26, 5, 21, 21}, {27, 5, 0, 22},
                          {28, 5, 0, 22},  {30, 5, 1, 22},  {32, 5, 2, 22},  {33, 1, 22, 22}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind, RecordKindOfType(c.type)) << c.type;
        EXPECT_EQ(c.slot, SlotOfType(c.type)) << c.type;
        EXPECT_EQ(c.control, ControlSlotOfType(c.type)) << c.type;
    }
    EXPECT_STREQ("Register Feedback", RecordKindName(3));
    EXPECT_STREQ("", RecordKindName(6));
    // The names depend on the running program: kind 6 is called VCC only after this switch, so the
    // check before it has to come first.
    SetPlaProgram(PlaProgram::devplace);
    EXPECT_STREQ("VCC", RecordKindName(6));
    EXPECT_STREQ("GND", RecordKindName(0));
}

TEST_F(RecordsTest, FeedbackFlags) {
    FeedbackRec f;
    // Kind 0 is accepted but sets nothing, so the record is still free for the pin feedback that
    // follows.
    EXPECT_EQ(1, f.SetFeedback(0, 9));
    EXPECT_EQ(0, f.GetFeedbackType());
    EXPECT_EQ(1, f.SetFeedback(FB_PIN, 7));
    EXPECT_EQ(0, f.SetFeedback(FB_Q, 8));  // another kind is set already
    EXPECT_EQ(0, f.SetFeedback(FB_PIN, 8));
    EXPECT_EQ(0, f.SetFeedback(3, 8));
    EXPECT_EQ(FB_PIN, f.GetFeedbackType());
    // The refused calls left the first number, 7, in place instead of overwriting it with 8.
    EXPECT_EQ(7, f.GetSignal());
    EXPECT_EQ(0, f.GetQ());
    FeedbackRec g;
    // Writing the fields directly goes round the one-kind rule of SetFeedback, and GetFeedbackType
    // then reports both kinds joined by OR.
    g.Internal = 1;
    g.Q = 5;
    EXPECT_EQ(FB_Q | FB_INTERNAL, g.GetFeedbackType());
}

TEST_F(RecordsTest, MainFunctionsEqualityAndCopies) {
    FunctionRec onlyK;
    // K alone does not count as a main function. Once R is there it is chosen (10), and T is
    // preferred to R (7), so the answer follows a fixed preference and not the order of filling.
    onlyK.LRptr[SLOT_K] = new LogicRec;
    EXPECT_EQ(0, onlyK.GetLogicType());
    EXPECT_EQ(nullptr, onlyK.GetLogicLRP());
    onlyK.LRptr[SLOT_R] = new LogicRec;
    EXPECT_EQ(10, onlyK.GetLogicType());
    onlyK.LRptr[SLOT_T] = new LogicRec;
    EXPECT_EQ(7, onlyK.GetLogicType());
    EXPECT_EQ(onlyK.LRptr[SLOT_T], onlyK.GetLogicLRP());

    Signal* s = S("q");
    SignalRec* a =
        Record(s, REC_OUTPUT_EQUATION, {{SLOT_D, Logic(Eq({{1, -2}, {3}}), Eq({{4}}))}, {SLOT_OE, Logic(Eq({{5}}))}});
    // These values are set so that the checks below can tell what a copy carries over: Espresso
    // and fb are kept.
    a->FRptr->LRptr[SLOT_D]->Espresso = 0;
    a->FRptr->LRptr[SLOT_D]->fb = FB_Q;
    a->logicOB = 4;
    SignalRec* b = SignalRec::kopySRP(a);
    EXPECT_EQ(s, b->signal);
    EXPECT_EQ(REC_OUTPUT_EQUATION, b->type);
    // Results of list lookups are not copied: the 4 in logicOB becomes 0 and pinILB starts at -1,
    // so the copy looks up its own numbers.
    EXPECT_EQ(0, b->logicOB);
    EXPECT_EQ(-1, b->pinILB);
    LogicRec* d = b->FRptr->LRptr[SLOT_D];
    ASSERT_NE(nullptr, d);
    // The Signal is shared but the equations are duplicated, which is why both chains can be freed
    // separately at the end.
    EXPECT_NE(a->FRptr->LRptr[SLOT_D]->eptr, d->eptr);
    EXPECT_EQ(0, d->Espresso);
    EXPECT_EQ(FB_Q, d->fb);
    EXPECT_EQ(1, a->FRptr->CheckEqualFR(b->FRptr));
    // The terms may come in another order; OE does not count.
    delete d->eptr;
    // Both the terms and the literals inside {1, -2} are turned round, so equality has to ignore
    // order on both levels.
    d->eptr = Eq({{3}, {-2, 1}});
    delete b->FRptr->LRptr[SLOT_OE]->eptr;
    b->FRptr->LRptr[SLOT_OE]->eptr = Eq({{6}});
    EXPECT_EQ(1, a->FRptr->CheckEqualFR(b->FRptr));
    delete d->x2ptr;
    // Cleared after the delete so that FreeChain(b) does not free it again. A missing XOR operand
    // on one side alone makes the functions unequal.
    d->x2ptr = nullptr;
    EXPECT_EQ(0, a->FRptr->CheckEqualFR(b->FRptr));
    EXPECT_EQ(0, a->FRptr->CheckEqualFR(nullptr));
    EXPECT_EQ(nullptr, LogicRec::kopyLR(nullptr));
    // These chains were never put into a global list, so TearDown would not find them.
    FreeChain(a);
    FreeChain(b);
}

TEST_F(RecordsTest, ListLookupsAndRenames) {
    ILBList = new IndexedSignalList(5);
    ILBList->AddSignal(1, "clk", 1, 1);
    ILBList->AddSignal(2, "q", 1, 2);
    ILBList->AddSignal(3, "Q", 0, 1);
    ILBCount = 3;
    OBList = new IndexedSignalList(6);
    OBList->AddSignal(1, "q", 1, 25);
    OBList->AddSignal(2, "q", 1, 29);
    OBList->AddSignal(3, "q", 1, 30);
    OBList->AddSignal(4, "z", 1, 9);  // K alone
    OBCount = 4;

    SignalRec r(S("q"), REC_INPUT);
    // The name is compared without case but the type must fit: entry 2 has the name q with type 2
    // and is passed over for entry 3, which has type 1.
    EXPECT_EQ(3, SignalRec::GetPinILB(&r));
    SignalRec missing(S("none"), REC_INPUT);
    EXPECT_EQ(0, SignalRec::GetPinILB(&missing));
    ILBList->AddSignal(4, "none", 1, 1);
    EXPECT_EQ(0, SignalRec::GetPinILB(&missing));  // looked up once only
    EXPECT_EQ(0, SignalRec::GetPinILB(nullptr));

    // The D slot is filled only through its XOR form: ".D.X1" is the number.
    SignalRec* chain = Record(S("q"), REC_OUTPUT_EQUATION, {{SLOT_D, Logic(nullptr)}});
    chain = SignalRec::AddSignalRec(chain, S("q"), REC_INPUT);
    // Of the three entries named q, the one of type 29 is taken, not the earlier type 25 nor the
    // type 30. The number is also stored in the output record of the chain, as the next check
    // shows.
    EXPECT_EQ(2, SignalRec::GetLogicOB(chain));
    EXPECT_EQ(2, GetOutputSRP(chain)->logicOB);
    EXPECT_EQ(nullptr, GetIregSRP(chain));
    EXPECT_EQ(2, SignalRec::FindLogicOB("Q"));
    EXPECT_EQ(4, SignalRec::FindLogicOB("z"));
    EXPECT_EQ(0, SignalRec::FindLogicOB("clk"));
    FreeChain(chain);

    // The result is an int list of the changed slots, count first: 3, then 1, 2, 3.
    // RestoreSignalName needs it to rename exactly those entries back, so it must be kept until
    // then and freed by the caller.
    int* changed = SignalRec::ChangeSignalName(OBList, OBCount, "Q", "pinq");
    EXPECT_EQ((std::vector<int>{3, 1, 2, 3}), std::vector<int>(changed, changed + 4));
    EXPECT_STREQ("pinq", OBList->GetSignalName(2));
    EXPECT_EQ(29, OBList->GetSignalType(2));
    SignalRec::RestoreSignalName(OBList, changed, "q");
    EXPECT_STREQ("q", OBList->GetSignalName(3));
    EXPECT_EQ(30, OBList->GetSignalType(3));
    FreeIntList(changed);
    int* none = SignalRec::ChangeSignalName(OBList, OBCount, "nobody", "x");
    // No match gives an empty list, not null, and it still has to be freed.
    EXPECT_EQ(0, none[0]);
    FreeIntList(none);

    PinNodeList = new IndexedSignalList(10);
    PinNodeList->AddSignal(7, "Q", 1, 0);
    // Entry 2 of ILBList supplies the name q, which is then sought in PinNodeList and found at 7.
    // Clk has no entry there, so the answer is 0.
    EXPECT_EQ(7, GetPinPos(ILBList, 2));
    EXPECT_EQ(0, GetPinPos(ILBList, 1));
}

TEST_F(RecordsTest, FloatListOperations) {
    // New records go to the head, so adding a, b, c leaves the list as c, b, a. The null record
    // after them is ignored.
    for (const char* n : {"a", "b", "c"}) SignalRec::AddFloatRec(new SignalRec(S(n), REC_INPUT));
    SignalRec::AddFloatRec(nullptr);
    auto names = [](const FloatRec* l) {
        std::string s;
        for (; l; l = l->next) s += l->head->signal->GetName();
        return s;
    };
    EXPECT_EQ("cba", names(FloatList));
    // A null list means the global FloatList, while a given list is searched from that node on, so
    // c is not found when the search starts behind it.
    EXPECT_EQ(FloatList->next, FindFloatPtr("B", nullptr));
    EXPECT_EQ(nullptr, FindFloatRec("c", FloatList->next));
    // Only the nodes are copied and the chains are shared, so removing from the copy or deleting
    // it must leave the records alone.
    FloatRec* copy = KopyFloatLst(FloatList);
    EXPECT_EQ("cba", names(copy));
    EXPECT_EQ(FloatList->head, copy->head);
    copy = RemoveFloatPtr("c", copy);  // from a given list: the new head
    EXPECT_EQ("ba", names(copy));
    copy = RemoveFloatPtr("a", copy);
    EXPECT_EQ("b", names(copy));
    DeleteFloatList(copy);

    // Without a list argument the record is taken out of FloatList and its chain handed back
    // alive, so the caller has to put it somewhere or free it.
    SignalRec* b = RemoveFloatPtr("b");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("ca", names(FloatList));
    EXPECT_EQ(nullptr, RemoveFloatPtr("b"));
    FloatRec* extra = new FloatRec;
    extra->head = b;
    // The given nodes are joined at the tail, giving c, a, b. From here extra belongs to FloatList
    // and must not be deleted separately.
    MergeFloatList(extra);
    EXPECT_EQ("cab", names(FloatList));
    SignalRec::DeleteFloatRec("A");
    EXPECT_EQ("cb", names(FloatList));
}

TEST_F(RecordsTest, SortFloatByProductTerms) {
    auto add = [&](const char* n, int terms, int x2terms) {
        SignalRec* chain = new SignalRec(S(n), REC_INPUT);
        // A negative count makes an input record without any function, whereas 0 makes a function
        // with an empty equation, which has weight 0.
        if (terms >= 0) {
            std::vector<std::vector<int>> t;
            Equation* e = new Equation;
            // The vector is a temporary that dies with this statement, so the equation must be
            // given a copy of the term.
            for (int i = 1; i <= terms; ++i) e->AddPT(kopyPT(std::vector<int>{1, i}.data()), 1, 1);
            Equation* x = nullptr;
            if (x2terms > 0) {
                x = new Equation;
                for (int i = 1; i <= x2terms; ++i) x->AddPT(kopyPT(std::vector<int>{1, -i}.data()), 1, 1);
            }
            chain = SignalRec::AddSignalRec(chain, S(n), REC_OUTPUT_EQUATION);
            chain->FRptr = new FunctionRec;
            chain->FRptr->LRptr[SLOT_T] = Logic(e, x);
        }
        SignalRec::AddFloatRec(chain);
    };
    auto order = [] {
        std::string s;
        for (FloatRec* f = FloatList; f; f = f->next) s += f->head->signal->GetName();
        return s;
    };
    // Inputs only: nothing moves.
    add("x", -1, 0);
    add("y", -1, 0);
    SortFloat();
    EXPECT_EQ("yx", order());
    // Adding at the head makes the list d, c, b, a, y, x before the second sort, with weights 0,
    // 2, 5 and 2 for the first four.
    add("a", 2, 0);
    add("b", 1, 5);  // the larger of both operands
    add("c", 2, 0);
    add("d", 0, 0);
    SortFloat();
    // b (5), then c before a (equal weight: the first wins), then the list
    // head d (weight 0), then the rest unchanged.
    EXPECT_EQ("bcadyx", order());
}

TEST_F(RecordsTest, SearchesOverTheRecords) {
    // Terms: {1,-2} {3} and a constant-1 term in an x2 operand.
    Equation* e = Eq({{1, -2}, {3}});
    // Mode 0 ignores the sign, so input 2 is found in the literal -2. With no hit, or with a null
    // equation, the fifth argument comes back, hence 0 for input 4 and 7 for the null.
    EXPECT_EQ(1, MatchEquation(0, e, 2, 0, 0, 1));
    EXPECT_EQ(0, MatchEquation(0, e, 4, 0, 0, 1));
    EXPECT_EQ(0, MatchEquation(1, e, 1, 0, 1, 0));  // term {3} lacks input 1
    EXPECT_EQ(7, MatchEquation(0, nullptr, 2, 0, 7, 1));
    // Mode 2 also matches either sign and keeps the inversion relative to the new literal.
    MatchEquation(2, e, 2, -5, 0, 1);  // -2 becomes +5
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 5}, {3}}), Terms(e));
    MatchEquation(2, e, 3, 6, 0, 1);
    // Mode 3 matches the exact literal and puts the new one in as given, so 1 becomes -9.
    MatchEquation(3, e, 1, -9, 0, 1);
    MatchEquation(3, e, -6, 8, 0, 1);  // the sign must match: nothing
    EXPECT_EQ((std::vector<std::vector<int>>{{-9, 5}, {6}}), Terms(e));
    delete e;

    MaxPinNode = 4;
    // Entries run from 0 to MaxPinNode, so 4 needs five of them. Entries 1 and 4 stay null, and
    // the searches have to pass over them.
    PinNodeSRP.assign(5, nullptr);
    PinNodeSRP[0] = Record(S("p0"), REC_OUTPUT_EQUATION, {{SLOT_COMB, Logic(Eq({{4}}))}});
    PinNodeSRP[2] = Record(S("p2"), REC_OUTPUT_EQUATION, {{SLOT_AR, Logic(Eq({{0}}))}});
    PinNodeSRP[2] = SignalRec::AddSignalRec(PinNodeSRP[2], S("p2"), REC_INPUT);
    PinNodeSRP[3] = Record(S("p3"), REC_INPUT_REGISTER, {{SLOT_AR, Logic(Eq({{1}}), Eq({{4, 1}}))}});
    SignalRec::AddFloatRec(Record(S("f"), REC_OUTPUT_EQUATION, {{SLOT_COMB, Logic(Eq({{-4}, {2}}))}}));

    EXPECT_EQ(nullptr, MatchSignal(0, PinNodeSRP[2], SLOT_AR, 4, 0));
    EXPECT_EQ(PinNodeSRP[3], MatchSignal(0, PinNodeSRP[3], SLOT_AR, 4, 0));  // found in x2ptr
    // Only constant terms: mode 1 does not stop there.
    EXPECT_EQ(nullptr, MatchSignal(1, PinNodeSRP[2], SLOT_AR, 4, 0));
    EXPECT_EQ(PinNodeSRP[3], MatchSignal(1, PinNodeSRP[3], SLOT_AR, 4, 0));
    EXPECT_EQ(nullptr, MatchSignal(7, PinNodeSRP[3], SLOT_AR, 4, 0));
    // SearchDesign starts at entry 1; FindOutputsUsingSignal at entry 0.
    EXPECT_EQ(FloatList->head, SearchDesign(0, SLOT_COMB, 4, 0));
    EXPECT_EQ(PinNodeSRP[3], SearchDesign(0, SLOT_AR, 1, 0));
    EXPECT_EQ(1, OutputUsed(PinNodeSRP[3], 4, REC_INPUT_REGISTER));
    EXPECT_EQ(0, OutputUsed(PinNodeSRP[3], 4, REC_OUTPUT_EQUATION));
    // The result is a new list whose nodes point at the existing chains, so DeleteFloatList frees
    // it without harming the design. Entry 3 uses signal 4 too but is an input register, so it is
    // left out.
    FloatRec* users = FindOutputsUsingSignal(4, REC_OUTPUT_EQUATION);
    ASSERT_NE(nullptr, users);
    EXPECT_EQ(FloatList->head, users->head);
    ASSERT_NE(nullptr, users->next);
    EXPECT_EQ(PinNodeSRP[0], users->next->head);
    EXPECT_EQ(nullptr, users->next->next);
    DeleteFloatList(users);
    // Renaming through the whole design (entry 0 is not part of it).
    EXPECT_EQ(nullptr, SearchDesign(2, SLOT_COMB, 4, 11));
    EXPECT_EQ((std::vector<std::vector<int>>{{4}}), Terms(PinNodeSRP[0]->FRptr->LRptr[SLOT_COMB]->eptr));
    EXPECT_EQ((std::vector<std::vector<int>>{{-11}, {2}}), Terms(FloatList->head->FRptr->LRptr[SLOT_COMB]->eptr));
}

}  // namespace
