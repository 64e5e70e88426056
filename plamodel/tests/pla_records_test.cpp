// Design records built from what the PLA reader read, and the merge of a
// node's logic into the pin paired with it.
#include "plamodel/tests/pla_fixture.h"

namespace {

// The chain of a pin or node number, or null when the table is too short to reach it. Only the
// upper bound is checked, so n must not be negative.
SignalRec* Chain(int n) {
    return n < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(n)] : nullptr;
}

// Only the first record of the kind is looked at. Null can mean three things here: no such record,
// a record without a function part, or an empty slot. That is why tests assert the result before
// they follow eptr.
LogicRec* Slot(SignalRec* chain, int kind, int slot) {
    for (SignalRec* r = chain; r; r = r->next)
        if (r->type == kind) return r->FRptr ? r->FRptr->LRptr[slot] : nullptr;
    return nullptr;
}

// The kinds in chain order, so a comparison checks the order and the number of records as well as
// their types. A null chain gives an empty list, which lets a missing record fail the comparison
// instead of crashing the test.
std::vector<int> Kinds(SignalRec* chain) {
    std::vector<int> v;
    for (SignalRec* r = chain; r; r = r->next) v.push_back(r->type);
    return v;
}

}  // namespace

TEST_F(PlaTest, RegisterRecordsCarryTheirFunctions) {
    Read({Fixture("regs.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    EXPECT_EQ(Kinds(Chain(2)), std::vector<int>{REC_INPUT});  // d
    SignalRec* q = Chain(20);
    ASSERT_EQ(Kinds(q), std::vector<int>{REC_OUTPUT_EQUATION});
    EXPECT_EQ(q->signal, PinNodeList->GetSignal(20));
    LogicRec* d = Slot(q, REC_OUTPUT_EQUATION, SLOT_D);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Eq(d->eptr), "d + q.Q");
    // A comparison of pointers, not of text: the record refers to the very equation held in
    // OBEquations at q's D entry (extension 6), not to a copy of it. A change to that equation is
    // therefore seen through both.
    EXPECT_EQ(d->eptr, OBEquations->GetEquation(OBList->FindSignal("q", 6)));
    EXPECT_EQ(d->fb, FB_Q);
    EXPECT_EQ(d->Espresso, 0);  // more than one term
    EXPECT_EQ(d->LHSpol, 1);
    // These asserts also guard the lines below, which follow the slot pointers without a check of
    // their own.
    for (int s : {SLOT_C, SLOT_OE, SLOT_AP}) ASSERT_NE(Slot(q, REC_OUTPUT_EQUATION, s), nullptr) << s;
    EXPECT_EQ(Slot(q, REC_OUTPUT_EQUATION, SLOT_C)->fb, 0);  // control slots have no feedback kinds
    EXPECT_EQ(Slot(q, REC_OUTPUT_EQUATION, SLOT_C)->Espresso, 4);
    EXPECT_EQ(Eq(Slot(Chain(22), REC_OUTPUT_EQUATION, SLOT_K)->eptr), "/d*j.Q");
    EXPECT_EQ(Eq(Slot(Chain(21), REC_OUTPUT_EQUATION, SLOT_AR)->eptr), "rst");
}

// An output read as OFF terms only (given active low where it was active
// high before): the inversion moves to LHSpol and the terms become ON terms,
// the only kind the writer can write.
TEST_F(PlaTest, OffSetOnlyEquationBecomesTheInvertedOnSet) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 b:3 y:20\n"
        ".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 0\n.e\n"
        ".i 1\n.o 1\n.ilb b\n.ob y-\n.p 1\n1 1\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    // Checked before BuildRecords because the reader's form still has the OFF terms; the build is
    // the step that turns them.
    EXPECT_EQ(OutEq("y", 5), "/(~b)");
    BuildRecords();
    LogicRec* y = Slot(Chain(20), REC_OUTPUT_EQUATION, SLOT_COMB);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->LHSpol, 0);
    EXPECT_EQ(y->eptr->GetPTcover(1), 1);
}

TEST_F(PlaTest, InputRegisterRecordsAndIgnoredControls) {
    Read({Fixture("ireg.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    SignalRec* din = Chain(2);
    // A registered input has this one record in place of a REC_INPUT, not beside it.
    EXPECT_EQ(Kinds(din), std::vector<int>{REC_INPUT_REGISTER});
    EXPECT_EQ(Eq(Slot(din, REC_INPUT_REGISTER, SLOT_CI)->eptr), "clk");
    EXPECT_EQ(Eq(Slot(din, REC_INPUT_REGISTER, SLOT_ARI)->eptr), "other");
    // other has no input register: its clock is ignored.
    EXPECT_EQ(Kinds(Chain(3)), std::vector<int>{REC_INPUT});
    EXPECT_NE(Report().find("  Warning: Signal other.CI ignored when other not used as Input Register."),
              std::string::npos);
}

TEST_F(PlaTest, XorOperandsAndConstantFold) {
    Read({Fixture("xor.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    LogicRec* x = Slot(Chain(20), REC_OUTPUT_EQUATION, SLOT_COMB);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Eq(x->eptr), "a");
    EXPECT_EQ(Eq(x->x2ptr), "b");
    // r.D.X1 = a XOR 1: a plain inverted D function, the second operand retired.
    LogicRec* r = Slot(Chain(21), REC_OUTPUT_EQUATION, SLOT_D);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Eq(r->eptr), "a");
    EXPECT_EQ(r->x2ptr, nullptr);
    // a XOR 1 equals /a. The equation stays "a" and the inversion is held in LHSpol as 0.
    EXPECT_EQ(r->LHSpol, 0);
    // The fold changes the output list in place. r's first operand becomes the inverted D entry
    // (extension 6), while the second is renamed to *ERROR* and keeps its position, so the list
    // still has four entries. x has no constant operand and keeps both X1 and X2.
    EXPECT_EQ(Entries(OBList, OBCount), (std::vector<std::string>{"x.X1#27", "x.X2#28", "/r.D#6", "r*ERROR*#33"}));
}

TEST_F(PlaTest, BuriedVirtualAndFloatingRecords) {
    Read({Fixture("buried.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    // Node 50 both drives logic and is read back, so it has two records, with the equation ahead
    // of the input.
    EXPECT_EQ(Kinds(Chain(50)), (std::vector<int>{REC_OUTPUT_EQUATION, REC_INPUT}));
    // A node without a number has no place in PinNodeSRP and is looked up by name.
    SignalRec* n2 = FindFloatRec("n2", nullptr);
    ASSERT_NE(n2, nullptr);
    EXPECT_EQ(Eq(Slot(n2, REC_OUTPUT_EQUATION, SLOT_COMB)->eptr), "n1 + /b");
    EXPECT_EQ(Slot(n2, REC_OUTPUT_EQUATION, SLOT_COMB)->fb, FB_PIN);  // n2 is read back as a plain input
    EXPECT_EQ(n2->signal, FloatNodeList->FindSignal("n2"));
    SignalRec* v = FindFloatRec("v", nullptr);
    ASSERT_NE(v, nullptr);
    // Virtual signals are found by the same lookup as floating nodes, but their signal belongs to
    // VirtualList.
    EXPECT_EQ(v->signal, VirtualList->FindSignal("v"));
}

TEST_F(PlaTest, PresetOfAPinWithoutLogicIsIgnored) {
    ReadText("#$ DEVICE K820\n#$ NODE_PINS 3 a:2 p:20 y:21\n.i 1\n.o 2\n.ilb a\n.ob p.AP y\n.p 1\n1 11\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    // p is placed on pin 20, yet a preset alone makes no record, so the chain stays empty.
    EXPECT_EQ(Chain(20), nullptr);
    EXPECT_NE(Report().find("  Warning: Ignoring unused input signal p.AP."), std::string::npos);
}

TEST_F(PlaTest, MergeRequestCombinesNodeLogicWithInputPin) {
    // Node b claims a's pin; b drives logic, a is an input only: the optimizer merges.
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 3 a:2 c:3 y:20\n#$ NODES 1 b:2\n"
        ".i 2\n.o 2\n.ilb a c\n.ob b y\n.p 2\n-1 10\n1- 01\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    // The merge works on the record chains, so it has to follow BuildRecords.
    SignalRec::Validate_Merge_PinNode();
    SignalRec* pin = Chain(2);
    ASSERT_EQ(Kinds(pin), (std::vector<int>{REC_INPUT, REC_OUTPUT_EQUATION}));
    EXPECT_EQ(pin->next->signal, pin->signal);
    // The row "-1 10" defines b as c, and that equation now stands on a's pin. The row "1- 01"
    // makes y read a, which is why the REC_INPUT must survive the merge.
    EXPECT_EQ(Eq(Slot(pin, REC_OUTPUT_EQUATION, SLOT_COMB)->eptr), "c");
    // The merged logic gets an output enable tied to ground, so it does not drive the pin through
    // which a comes in.
    EXPECT_TRUE(IsGNDEquation(Slot(pin, REC_OUTPUT_EQUATION, SLOT_OE)->eptr));
    EXPECT_EQ(FindFloatRec("b", nullptr), nullptr);
    // Entries count from 1 and 0 means not found. b was the first output, and its entry now
    // carries a's name in the same position.
    EXPECT_EQ(OBList->FindSignal("b", 0), 0);
    EXPECT_EQ(OBList->FindSignal("a", 5), 1);
    EXPECT_NE(Report().find("  Information: Combining 'b' definition with input pin 'a[2]'."), std::string::npos);
}

TEST_F(PlaTest, MergeRefusedWhenThePinDrivesLogic) {
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 2 a:2 c:3\n#$ NODES 1 b:2\n"
        ".i 1\n.o 2\n.ilb c\n.ob a b\n.p 1\n1 11\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    SignalRec::Validate_Merge_PinNode();
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Report().find("  Error: Signal a[2] has been declared with the same placement as b."), std::string::npos);
    // A refused merge leaves everything as it was: b is still a floating record and still the
    // second output.
    EXPECT_NE(FindFloatRec("b", nullptr), nullptr);
    EXPECT_EQ(OBList->FindSignal("b", 5), 2);
}

TEST_F(PlaTest, MergeTextWithAPinBeyondTheDeviceIsRefused) {
    ReadText(
        "#$ DEVICE K820\n#$ COMMAND MERGE_PinNode 500 a b\n#$ NODE_PINS 2 a:2 y:20\n"
        ".i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n");
    // Reading accepts the number 500 without complaint; it is the merge that refuses it.
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    SignalRec::Validate_Merge_PinNode();
    // The message gives the pin asked for in the command, 500, not pin 2 where a is placed.
    EXPECT_NE(Report().find("  Error: Signal a[500] has been declared with the same placement as b."),
              std::string::npos);
}

TEST_F(PlaTest, DevplaceMovesANodeToItsFreePinAndMergesIntoAnInputPin) {
    SetPlaProgram(PlaProgram::devplace);
    ReadText(
        "#$ DEVICE K820\n#$ NODE_PINS 2 a:2 c:3\n#$ NODES 2 n:50 m:51\n"
        ".i 2\n.o 2\n.ilb a c\n.ob n m\n.p 2\n1- 10\n-1 01\n.e\n");
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    STR_LIST merged;
    // Each pair is a node number and the pin it goes to. Pin 30 is free, so n simply moves there;
    // pin 2 already has the input a, so m has to be merged into it.
    std::vector<std::pair<int, int>> pairs = {{50, 30}, {51, 2}};
    SignalRec::Validate_Merge_PinNode(&pairs, &merged);
    // A move empties the old place as well as filling the new one.
    EXPECT_EQ(Chain(50), nullptr);
    ASSERT_NE(Chain(30), nullptr);
    EXPECT_STREQ(PinNodeList->GetSignalName(30), "n");
    EXPECT_EQ(PinNodeList->GetSignal(30)->GetPinState(), 2);
    EXPECT_EQ(Chain(51), nullptr);
    EXPECT_EQ(Kinds(Chain(2)), (std::vector<int>{REC_INPUT, REC_OUTPUT_EQUATION}));
    // The list receives the pin's name and then the node's for a merge. The plain move of n adds
    // nothing, so "a" comes first.
    EXPECT_STREQ(merged.GetString(1), "a");
    EXPECT_STREQ(merged.GetString(2), "m");
    EXPECT_NE(Report().find("  Information: Combining 'm' definition with input pin 'a[2]'."), std::string::npos);
}

TEST_F(PlaTest, CombinationalAndLatchRecords) {
    Read({Fixture("comb.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    EXPECT_EQ(Kinds(Chain(2)), std::vector<int>{REC_INPUT});  // a
    EXPECT_EQ(Kinds(Chain(3)), std::vector<int>{REC_INPUT});  // b
    // equation is the right side only; lhsPol is 1 for a plain left side and 0 for an inverted
    // one.
    struct Case {
        int pin;
        const char* equation;
        int lhsPol;
    } cases[] = {{20, "a*b", 1}, {21, "/a", 0}};  // z is declared active low
    for (const Case& c : cases) {
        SignalRec* chain = Chain(c.pin);
        ASSERT_EQ(Kinds(chain), std::vector<int>{REC_OUTPUT_EQUATION}) << c.pin;
        LogicRec* comb = Slot(chain, REC_OUTPUT_EQUATION, SLOT_COMB);
        ASSERT_NE(comb, nullptr) << c.pin;
        EXPECT_EQ(Eq(comb->eptr), c.equation);
        EXPECT_EQ(comb->LHSpol, c.lhsPol) << c.pin;
        EXPECT_EQ(comb->fb, 0) << c.pin;
        EXPECT_EQ(Slot(chain, REC_OUTPUT_EQUATION, SLOT_D), nullptr) << c.pin;
    }

    // The records live in global tables, so the first design has to be cleared before another is
    // read. Calling the pair by hand keeps it balanced, since the framework still runs its own
    // TearDown at the end. Record pointers taken above must not be used after this.
    TearDown();  // a second design from scratch
    SetUp();
    Read({Fixture("latch.pla")});
    ASSERT_EQ(Errors(), 0) << Report();
    BuildRecords();
    SignalRec* l = Chain(20);
    ASSERT_EQ(Kinds(l), std::vector<int>{REC_OUTPUT_EQUATION});
    ASSERT_NE(Slot(l, REC_OUTPUT_EQUATION, SLOT_D), nullptr);
    ASSERT_NE(Slot(l, REC_OUTPUT_EQUATION, SLOT_LH), nullptr);
    EXPECT_EQ(Eq(Slot(l, REC_OUTPUT_EQUATION, SLOT_D)->eptr), "d");
    EXPECT_EQ(Eq(Slot(l, REC_OUTPUT_EQUATION, SLOT_LH)->eptr), "g");
    // A latch keeps its data in the D slot and its gate in LH, so the combinational slot stays
    // empty.
    EXPECT_EQ(Slot(l, REC_OUTPUT_EQUATION, SLOT_COMB), nullptr);
    EXPECT_EQ(Kinds(Chain(2)), std::vector<int>{REC_INPUT});  // g
    EXPECT_EQ(Kinds(Chain(3)), std::vector<int>{REC_INPUT});  // d
}
