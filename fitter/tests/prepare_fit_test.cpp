// The preparation of the fit on small designs: the steps between the rule
// check and the partitioning (clocks, wires, duplicate nodes, input
// registers, LABs with their groups and fixed signals, global terms), their
// messages and the status a failure ends the run with.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/pt_allocate.h"
#include "fitter/tests/fitter_fixture.h"
#include "fitter/tests/pla_builder.h"
#include "plamodel/int_list.h"
#include "plamodel/lookup.h"

namespace {

class PrepareTest : public FitterTest {
protected:
    // Reads and checks the design, then prepares the fit; the status.
    int Prepare(const std::string& pla) {
        ReadDesign(pla);
        prep_.reset(new PREP);
        return PrepareFit(setup_, *prep_);
    }
    // The section of the last design read.
    std::string Partition() {
        std::string r = Report();
        size_t at = r.rfind("PARTITION LOGIC");
        return at == std::string::npos ? std::string() : r.substr(at);
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static SignalRec* Floating(const char* name) { return FindFloatRec(name, nullptr); }
    // A function's equation, the literals of each term in name order.
    static std::string Equation(const char* name, int slot) {
        SignalRec* out = GetOutputSRP(FindChain(name));
        LogicRec* lr = out && out->FRptr ? out->FRptr->LRptr[slot] : nullptr;
        if (!lr) return "none";
        std::string text = Eq(lr->eptr), sorted;
        size_t from = 0;
        while (from <= text.size()) {
            size_t plus = text.find(" + ", from);
            std::string term = text.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
            std::vector<std::string> literals;
            size_t at = 0;
            for (size_t star; (star = term.find('*', at)) != std::string::npos; at = star + 1)
                literals.push_back(term.substr(at, star - at));
            literals.push_back(term.substr(at));
            std::sort(literals.begin(), literals.end(), [](const std::string& a, const std::string& b) {
                return a.substr(a[0] == '/') < b.substr(b[0] == '/');
            });
            for (size_t k = 0; k < literals.size(); ++k) sorted += (k ? "*" : "") + literals[k];
            if (plus == std::string::npos) break;
            sorted += " + ";
            from = plus + 3;
        }
        return sorted;
    }
    static SignalRec* FindChain(const char* name) {
        if (SignalRec* f = FindFloatRec(name, nullptr)) return f;
        int n = PinNodeList ? PinNodeList->FindSignal(name, 0) : 0;
        if (n && n < static_cast<int>(PinNodeSRP.size())) return PinNodeSRP[static_cast<size_t>(n)];
        for (int lab = 1; lab <= LabCount; ++lab)
            for (FloatRec* f = LabData[static_cast<size_t>(lab)]->AssignedSignals; f; f = f->next)
                if (SameSignalName(f->head->signal->GetName(), name)) return f->head;
        return nullptr;
    }
    static std::vector<std::string> Pairs() {
        std::vector<std::string> v;
        MergedNamePairs->ResetStringListPtr();
        for (const char* s = MergedNamePairs->GetNext(); s; s = MergedNamePairs->GetNext()) v.push_back(s);
        return v;
    }

    std::unique_ptr<PREP> prep_;
};

// Every step in main's order, each with its message.
TEST_F(PrepareTest, TheStepsInMainsOrder) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 2 clk:1 a:2").Line("#$ PINS 1 y:7").Line("#$ NODES 1 q");
    pla.Out("q.d", {"a"}).Out("q.c", {"clk"}).Out("y", {"q.q /a"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    std::string section = Partition();
    std::vector<std::string> infos = {"Checking design is strictly SYNCHRONOUS.",
                                      "Initializing Logic Block structures.",
                                      "Forming input seeds.",
                                      "Checking for duplicate NODE logic.",
                                      "Forming input seeds.",
                                      "Assigning fixed logic to Logic Blocks.",
                                      "Separating output logic set to GND/VCC.",
                                      "Processing banked global preset, reset and output enable."};
    size_t at = 0;
    for (const std::string& info : infos) {
        size_t found = section.find("  Information: " + info + "\n", at);
        ASSERT_NE(std::string::npos, found) << info << "\n" << section;
        at = found + 1;
    }
    EXPECT_FALSE(Has(section, "Error"));
    // The lookup tables the later stages read.
    int y = OBList->FindSignal("y", LT_COMB);
    EXPECT_EQ(2, InputsUsedbyOutputs[static_cast<size_t>(y)].Count());
    EXPECT_EQ(1, OutputPTIDs[static_cast<size_t>(y)].Count());
    EXPECT_EQ(1, LastPTID);  // a, and q.q * /a
    int fixed = PinNodeList->FindSignal("y", 0);
    EXPECT_TRUE(LabData[static_cast<size_t>(FindLabOfMacrocell(fixed))]->LockedSignals.Contains(y));
}

TEST_F(PrepareTest, APinWiredToANodeTakesTheNodesLogic) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 3 a:2 b:3 c:4").Line("#$ PINS 2 y:7 z:8").Line("#$ NODES 1 n");
    pla.Out("n", {"a b", "c"}).Out("y", {"n"}).Out("z", {"n /a"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    EXPECT_TRUE(Has(Partition(), "  Information: Combining 'n' definition with input pin 'y'.\n")) << Partition();
    EXPECT_EQ((std::vector<std::string>{"y", "n"}), Pairs());
    EXPECT_EQ(nullptr, Floating("n"));
    EXPECT_EQ("a*b + c", Equation("y", SLOT_COMB));
    // z's use of the node is now y's internal feedback.
    EXPECT_EQ("/a*y.CMB", Equation("z", SLOT_COMB));
}

TEST_F(PrepareTest, AnInvertedWireOrAKeptNodeIsNoWire) {
    for (const char* line : {"", "#$ GROUP KEEPNODE 1 n"}) {
        PlaBuilder pla("K826");
        pla.Line("#$ NODE_PINS 3 a:2 b:3 c:4").Line("#$ PINS 1 y:7").Line("#$ NODES 1 n");
        if (*line) pla.Line(line);
        pla.Out("n", {"a b", "c"}).Out("y", {*line ? "n" : "/n"});
        ASSERT_EQ(0, Prepare(pla.Text())) << Report();
        EXPECT_FALSE(Has(Partition(), "Combining")) << line;
        EXPECT_NE(nullptr, Floating("n"));
        FreshDesign();
    }
}

// The one met later in the float list is replaced by the earlier one.
TEST_F(PrepareTest, DuplicateNodesAreReplaced) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 3 a:2 b:3 c:4").Line("#$ PINS 2 y:7 z:8").Line("#$ NODES 2 n1 n2");
    pla.Out("n1", {"a b", "c"}).Out("n2", {"a b", "c"}).Out("y", {"n1 a"}).Out("z", {"n2 b"});
    ReadDesign(pla.Text());
    std::vector<std::string> order;
    for (FloatRec* f = FloatList; f; f = f->next)
        if (f->head->signal->GetName()[0] == 'n') order.push_back(f->head->signal->GetName());
    ASSERT_EQ(2u, order.size());
    const std::string kept = order[0], gone = order[1];
    prep_.reset(new PREP);
    ASSERT_EQ(0, PrepareFit(setup_, *prep_)) << Report();
    EXPECT_TRUE(Has(Partition(), "  Information: Duplicate Node Logic, replacing " + gone + " with " + kept + ".\n"))
        << Partition();
    EXPECT_EQ(nullptr, Floating(gone.c_str()));
    EXPECT_EQ("a*" + kept + ".CMB", Equation("y", SLOT_COMB));
    EXPECT_EQ("b*" + kept + ".CMB", Equation("z", SLOT_COMB));
    EXPECT_EQ(LOGIC_TYPE_RETIRED, OBList->GetSignalType(OBList->FindSignal(gone.c_str(), 0)));
}

TEST_F(PrepareTest, ADuplicateOfOppositePolarityIsUsedInverted) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 3 a:2 b:3 c:4").Line("#$ PINS 2 y:7 z:8").Line("#$ NODES 2 n1 n2");
    // n2's terms give its complement.
    pla.Out("n1", {"a b", "c"}).Out("n2", {"a b", "c"}).Out("y", {"n1 a"}).Out("z", {"n2 b"}).Phase("1011");
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    ASSERT_TRUE(Has(Partition(), "Duplicate Node Logic")) << Partition();
    // One of the two uses now reads the other node inverted.
    std::string y = Equation("y", SLOT_COMB), z = Equation("z", SLOT_COMB);
    EXPECT_TRUE((y == "a*/n2.CMB" && z == "b*n2.CMB") || (y == "a*n1.CMB" && z == "b*/n1.CMB")) << y << " " << z;
}

// A node is replaced by a pin of the same logic only where the pin always
// drives it: with its enable off the pin shows what drives it from outside.
TEST_F(PrepareTest, ANodeIsReplacedOnlyByAPinThatAlwaysDrivesIt) {
    struct Case {
        const char* enable;  // y's enable: none, always on, or an input
        bool replaced;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"d", false}}) {
        PlaBuilder pla("K826");
        pla.Line("#$ NODE_PINS 4 a:2 b:3 c:4 d:5").Line("#$ PINS 2 y:7 z:8").Line("#$ NODES 1 n");
        pla.Out("y", {"a b", "c"}).Out("n", {"a b", "c"}).Out("z", {"n d"});
        if (c.enable) pla.Out("y.oe", {c.enable});
        ASSERT_EQ(0, Prepare(pla.Text())) << Report();
        const std::string what = c.enable ? c.enable : "none";
        EXPECT_EQ(c.replaced, Has(Partition(), "Duplicate Node Logic, replacing n with y.")) << what << Partition();
        EXPECT_EQ(c.replaced, Floating("n") == nullptr) << what;
        EXPECT_EQ(c.replaced ? "d*y.CMB" : "d*n.CMB", Equation("z", SLOT_COMB)) << what;
        FreshDesign();
    }
}

// Many floating nodes, compared through the keys of their functions, keep
// and replace the nodes that the walk of every earlier one does: groups of
// equal functions written in other orders, a fixed pin among them, nodes of
// one literal more or less, and readers that become duplicates once the
// nodes they read are replaced.
TEST_F(PrepareTest, DuplicatesFoundByKeyAreTheWalksOnes) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 6 a:2 b:3 c:4 d:5 e:8 f:9").Line("#$ PINS 2 y:7 z");
    std::string nodes;
    const std::vector<std::vector<std::string>> functions = {{"a b", "c"},  {"c", "b a"}, {"a b c"}, {"b a", "c"},
                                                             {"a /b", "c"}, {"d e"},      {"e d"},   {"a b", "c", "d"}};
    std::vector<std::string> names;
    // The float list meets the nodes from the last: xa is met before na is
    // replaced by kk, after which xa reads kk as xb does, which replaces xb.
    names.push_back("xb");
    pla.Out("xb", {"kk f", "/kk e"});
    // Readers that differ only in the node they read, met after the nodes.
    for (int k = 0; k < 20; ++k) {
        std::string n = "n" + std::to_string(k), x = "x" + std::to_string(k);
        names.push_back(x);
        pla.Out(x, {n + " f", "/" + n + " e"});
    }
    for (int k = 0; k < 20; ++k) {
        std::string n = "n" + std::to_string(k);
        names.push_back(n);
        pla.Out(n, functions[static_cast<size_t>(k) % functions.size()]);
    }
    for (const char* n : {"na", "kk", "xa"}) names.push_back(n);
    pla.Out("na", {"d /e"}).Out("kk", {"d /e"}).Out("xa", {"na f", "/na e"});
    pla.Out("y", {"a b", "c"}).Out("z", {"x3 x7 x11"});
    std::string line = "#$ NODES " + std::to_string(names.size());
    for (const std::string& n : names) line += " " + n;
    pla.Line(line);
    const std::string text = pla.Text();
    std::string results[2];
    for (int indexed = 0; indexed < 2; ++indexed) {
        Lookup().nameIndexFrom = indexed ? 0 : INT_MAX;
        ASSERT_EQ(0, Prepare(text)) << Report();
        std::string& r = results[indexed];
        r = Partition().substr(0, Partition().find("Assigning fixed logic"));
        for (const std::string& n : names) r += n + (Floating(n.c_str()) ? " floats\n" : " replaced\n");
        r += "z = " + Equation("z", SLOT_COMB) + "\n";
        FreshDesign();
    }
    ResetLookupSizes();
    EXPECT_NE(std::string::npos, results[0].find("replacing n1 with y")) << results[0];
    EXPECT_NE(std::string::npos, results[0].find("Duplicate Node Logic, replacing x")) << results[0];
    EXPECT_NE(std::string::npos, results[0].find("replacing na with kk.\n")) << results[0];
    EXPECT_NE(std::string::npos, results[0].find("replacing xb with xa.\n")) << results[0];
    EXPECT_EQ(results[0], results[1]);
}

// Replacing a node renames its readings wherever they stand (a fixed pin,
// a floating pin's logic and its enable, the next node), and a node that
// becomes a duplicate through them is found at its turn: two equal chains
// collapse into one, link by link, through the walk and the keys alike.
TEST_F(PrepareTest, EqualChainsCollapseLinkByLink) {
    const int depth = 6;
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 4 a:2 b:3 c:4 d:5").Line("#$ PINS 2 y:7 z");
    const char* inputs[] = {"a", "b", "c", "d"};
    std::string nodes = "#$ NODES " + std::to_string(2 * depth);
    // Listed so that the float list meets t0, s0, t1, s1, ...
    for (int k = depth - 1; k >= 0; --k)
        for (const char* chain : {"s", "t"}) {
            std::string n = chain + std::to_string(k);
            nodes += " " + n;
            pla.Out(n, {k ? chain + std::to_string(k - 1) + " " + inputs[k % 4] : std::string("a b")});
        }
    pla.Line(nodes);
    pla.Out("y", {"s5 c"}).Out("z", {"/s4 d"}).Out("z.oe", {"s3"});
    const std::string text = pla.Text();
    std::string results[2];
    for (int indexed = 0; indexed < 2; ++indexed) {
        Lookup().nameIndexFrom = indexed ? 0 : INT_MAX;
        ASSERT_EQ(0, Prepare(text)) << Report();
        std::string& r = results[indexed];
        for (int k = 0; k < depth; ++k) {
            std::string s = "s" + std::to_string(k), t = "t" + std::to_string(k);
            EXPECT_TRUE(Has(Partition(), "Duplicate Node Logic, replacing " + s + " with " + t + ".\n"))
                << indexed << Partition();
            r += s + (Floating(s.c_str()) ? " floats " : " replaced ") + t + (Floating(t.c_str()) ? " floats\n" : "\n");
            if (k) r += t + " = " + Equation(t.c_str(), SLOT_COMB) + "\n";
        }
        r += "y = " + Equation("y", SLOT_COMB) + "\nz = " + Equation("z", SLOT_COMB) +
             "\nz.oe = " + Equation("z", SLOT_OE) + "\n";
        FreshDesign();
    }
    ResetLookupSizes();
    EXPECT_NE(std::string::npos, results[0].find("t5 = b*t4.CMB\n")) << results[0];
    EXPECT_NE(std::string::npos, results[0].find("y = c*t5.CMB\nz = d*/t4.CMB\nz.oe = t3.CMB\n")) << results[0];
    EXPECT_EQ(std::string::npos, results[0].find(" floats t")) << results[0];
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(PrepareTest, ConstantOutputsLeaveTheFloatList) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 1 a:2").Line("#$ PINS 2 y z:8");
    pla.Out("y", {""}).Out("z", {"a"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    ASSERT_NE(nullptr, ConstantOutputs);
    EXPECT_STREQ("y", ConstantOutputs->head->signal->GetName());
    EXPECT_EQ(nullptr, ConstantOutputs->next);
}

TEST_F(PrepareTest, SharedProductTermsShareTheirIdentifier) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 3 a:2 b:3 c:4").Line("#$ PINS 2 y:7 z:8");
    pla.Out("y", {"a b", "c"}).Out("z", {"b a", "/c"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    const CountedList& y = OutputPTIDs[static_cast<size_t>(OBList->FindSignal("y", 0))];
    const CountedList& z = OutputPTIDs[static_cast<size_t>(OBList->FindSignal("z", 0))];
    ASSERT_EQ(2, y.Count());
    ASSERT_EQ(2, z.Count());
    int shared = y.Contains(z[1]) + y.Contains(z[2]);
    EXPECT_EQ(1, shared);
    EXPECT_EQ(2, LastPTID);
}

// The failures and the status the run ends with.
TEST_F(PrepareTest, FailuresAndTheirStatuses) {
    struct Case {
        const char* name;
        int status;
        std::vector<std::string> expected;
        std::string pla;
        bool logicClocks = false;
    };
    auto registers = [](int count, int distinctPresets, int distinctEnables) {
        PlaBuilder pla("K826");
        pla.Line("#$ NODE_PINS 2 clk:1 a:2");
        std::string pins = "#$ PINS " + std::to_string(count + distinctPresets + distinctEnables);
        for (int k = 0; k < count; ++k) pins += " r" + std::to_string(k);
        for (int k = 0; k < distinctPresets; ++k) pins += " p" + std::to_string(k);
        for (int k = 0; k < distinctEnables; ++k) pins += " e" + std::to_string(k);
        pla.Line(pins);
        for (int k = 0; k < count; ++k) {
            std::string r = "r" + std::to_string(k),
                        e = "e" + std::to_string(k % (distinctEnables ? distinctEnables : 1));
            std::string p = "p" + std::to_string(k % distinctPresets);
            pla.Out(r + ".d", {"a"}).Out(r + ".c", {"clk"}).Out(r + ".ap", {p});
            if (distinctEnables) pla.Out(r + ".oe", {e});
        }
        return pla.Text();
    };
    // Floating input pins i0, i1, ...
    auto inputPins = [](int count) {
        std::string line = "#$ PINS " + std::to_string(count);
        for (int k = 0; k < count; ++k) line += " i" + std::to_string(k);
        return line;
    };
    // count outputs of one distinct product each: the bit pattern of their
    // number over `bits` inputs, or (bits 0) input k alone.
    auto many = [&](const char* list, const char* prefix, int count, int bits) {
        PlaBuilder pla("K826");
        pla.Line(inputPins(bits ? bits : count));
        std::string names = std::string("#$ ") + list + " " + std::to_string(count);
        for (int k = 0; k < count; ++k) names += std::string(" ") + prefix + std::to_string(k);
        pla.Line(names);
        for (int k = 0; k < count; ++k) {
            std::string term = bits ? "" : "i" + std::to_string(k);
            for (int b = 0; b < bits; ++b) term += std::string(k >> b & 1 ? " " : " /") + "i" + std::to_string(b);
            pla.Out(prefix + std::to_string(k), {term});
        }
        return pla.Text();
    };
    PlaBuilder wide("K826");
    wide.Line("#$ PINS 1 y:7").Line(inputPins(26));
    std::vector<std::string> terms;
    for (int k = 0; k < 25; k += 2) terms.push_back("i" + std::to_string(k) + " i" + std::to_string(k + 1));
    wide.Out("y", terms);
    PlaBuilder gatedClock("K826");
    gatedClock.Line("#$ NODE_PINS 3 clk:1 a:2 b:3").Line("#$ PINS 1 y:7").Out("y.d", {"a"}).Out("y.c", {"clk b"});
    PlaBuilder outputClock("K826");
    outputClock.Line("#$ NODE_PINS 2 clk:1 a:2").Line("#$ PINS 2 x y:7");
    outputClock.Out("x", {"a"}).Out("y.d", {"a"}).Out("y.c", {"x"});
    PlaBuilder all("K826");
    all.Line("#$ NODE_PINS 1 a:2").Line("#$ PINS 1 y").Line("#$ GROUP USELAB_A ALL").Out("y", {"a"});
    const Case cases[] = {
        {"clock of two inputs",
         1,
         {"Error: Asynchronous logic function not allowed for signal y.C."},
         gatedClock.Text(),
         true},
        {"clock from an output", 1, {"Error: Output signal x can not be used by y.C."}, outputClock.Text(), true},
        {"USELAB group of all signals",
         1,
         {"Error: Request 'GROUP USELAB_A ALL' is illegal, specify individual signals."},
         all.Text()},
        {"too many inputs",
         2,
         {"Error: Signal y uses too many input signals,(logic+OE+AR+AP).\n         Found = 26  ,  Maximum = 24\n"},
         wide.Text()},
        // The device's 30 I/O pins, its last pin (44) among them.
        {"every output pin", 0, {}, many("PINS", "y", 30, 5)},
        {"too many output pins",
         2,
         {"Error: Too many output PIN signals required.", "Output PIN signals            31           30"},
         many("PINS", "y", 31, 5)},
        {"too many macrocells",
         2,
         {"Error: Too many output macrocells required.", "Macrocells Used"},
         many("NODES", "n", 33, 6)},
        // 40 pins take signals: 30 I/O pins, 8 inputs and 2 clock pins.
        {"too many pins",
         2,
         {"Error: Too many PIN signals required in design to fit device.",
          "Total PIN signals             42           40"},
         many("PINS", "y", 21, 0)},
        {"too many preset/reset classes",
         2,
         {"Error: Too many different PRESET/RESET combinations required by design."},
         registers(3, 3, 0)},
        {"too many output enables",
         2,
         {"Error: Too many different OUTPUT ENABLE combinations required by design."},
         registers(6, 1, 6)},
    };
    // Our rules take clocks from the clock pins only: for the clock tests a
    // copy of them takes any logic.
    std::string rules = Read_file(source_ + "/data/" + RulesFileName);
    rules = std::regex_replace(rules, std::regex("CLK\\s+:\\s+PIN\\s+\\[\\s+1,-1,23,-23\\s+\\]"), "CLK : PT [ 4 ]");
    for (const char* f : {"pld.opt", "k82x.fit"}) Write(f, Read_file(source_ + "/data/" + f));
    Write(RulesFileName, rules);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDataDir(c.logicClocks ? dir_ : source_ + "/data");
        ReadText(c.pla);
        ASSERT_EQ(0, Errors()) << Report();
        CheckRules();
        ASSERT_EQ(0, Errors()) << Report();
        PREP prep;
        EXPECT_EQ(c.status, PrepareFit(setup_, prep));
        std::string section = Partition();
        for (const std::string& e : c.expected) EXPECT_TRUE(Has(section, e)) << e << "\n" << section;
        FreshDesign();
    }
}

// ------------------------------------------------------------------ input registers

// IREG pins that are macrocell positions too (our devices have none): a
// copy of our rules with two I/O pins of LAB A added to the K826's list.
class IregTest : public PrepareTest {
protected:
    void MacrocellIregs() {
        ASSERT_TRUE(Damaged(RulesFileName, "! IREG 8 2 3 4 5 24 25 26 27 ;", "! IREG 10 2 3 4 5 24 25 26 27 7 8 ;"));
        for (const char* f : {"pld.opt", "k82x.fit"}) Write(f, Read_file(source_ + "/data/" + f));
        UseDataDir(dir_);
    }
    static bool Converted(const char* name) {
        return OBList->FindSignal((std::string(name) + "_QI").c_str(), LT_D) != 0;
    }
};

TEST_F(IregTest, APinThatRegistersAndDrivesGetsARegisterNode) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 3 clk:1 a:2 b:3").Line("#$ PINS 2 x y:7");
    pla.Out("x.ci", {"clk"}).Out("x", {"a"}).Out("y", {"x.qi b"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    EXPECT_TRUE(Has(Partition(), "  Information: Signal x is converted to an Output Register/Latch.\n")) << Partition();
    ASSERT_TRUE(Converted("x"));
    EXPECT_EQ("b*x_QI.Q", Equation("y", SLOT_COMB));
    EXPECT_EQ("clk", Equation("x_QI", SLOT_C));
    EXPECT_EQ("a", Equation("x", SLOT_COMB));
    // The new input: every LAB counts its inputs afresh.
    EXPECT_EQ(ILBCount, LabData[1]->inputUse[0]);
}

TEST_F(IregTest, WhenTheOutputRegisterAllowsTheInputRegisterStays) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> extra;
        bool converted;
    };
    const Case cases[] = {
        {"same clock", {}, false},
        {"inverted clock", {{"x.ci", "/clk"}}, true},
        {"a preset of the output register only", {{"x.ap", "b"}}, true},
        {"a reset of the output register only", {{"x.ar", "b"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacrocellIregs();
        PlaBuilder pla("K826");
        pla.Line("#$ NODE_PINS 3 clk:1 a:2 b:3").Line("#$ PINS 2 x y:9");
        bool ownClock = false;
        for (const auto& e : c.extra) {
            pla.Out(e.first, {e.second});
            ownClock = ownClock || e.first == "x.ci";
        }
        if (!ownClock) pla.Out("x.ci", {"clk"});
        pla.Out("x.d", {"a"}).Out("x.c", {"clk"}).Out("y", {"x.qi b"});
        ASSERT_EQ(0, Prepare(pla.Text())) << Report();
        EXPECT_EQ(c.converted, Converted("x")) << Partition();
        FreshDesign();
    }
}

TEST_F(IregTest, FewerIregPinsThanInputRegisters) {
    // Six of the eight IREG pins hold plain inputs: two are left for three
    // input registers, and the first of them in input order converts.
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 7 clk:1 a:2 b:3 c:4 d:24 e:25 f:26").Line("#$ PINS 4 x1 x2 x3 y:7");
    pla.Out("y", {"x1.qi x2.qi x3.qi a b c d e f"});
    for (const char* x : {"x1", "x2", "x3"}) pla.Out(std::string(x) + ".ci", {"clk"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    int first = 0;
    for (int i = 1; i <= ILBCount && !first; ++i)
        if (ILBList->GetSignalName(i)[0] == 'x' && ILBList->GetSignalType(i) != LT_RETIRED) first = i;
    std::string name = ILBList->GetSignalName(first);
    EXPECT_TRUE(Converted(name.c_str())) << name << "\n" << Partition();
    int converted = 0;
    for (const char* x : {"x1", "x2", "x3"}) converted += Converted(x);
    EXPECT_EQ(1, converted);
}

TEST_F(IregTest, ADoubleRegisterTakesAnIregPinWithItsCompanionNode) {
    PlaBuilder pla("K827");
    pla.Line("#$ NODE_PINS 2 clk:1 b:3").Line("#$ PINS 2 a y:7").Line("#$ NODES 1 q");
    pla.Out("a.ci", {"clk"}).Out("q.d", {"a.qi"}).Out("q.c", {"clk"}).Out("y", {"q.q b"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    // Both IREG pins with a companion are free: the last one, 36, is taken.
    EXPECT_TRUE(Has(Partition(), "  Information: Signal q forms Double Input Register at pin 36.\n")) << Partition();
    EXPECT_EQ(36, PinNodeList->FindSignal("a", 0));
    EXPECT_EQ(232, PinNodeList->FindSignal("q", 0));
    EXPECT_TRUE(PimInputs.Contains(-232));
    EXPECT_FALSE(PimInputs.Contains(36));
    EXPECT_EQ(1, DesignGroups->SignalInGroup("q", 16));
    EXPECT_EQ("none", Equation("q", SLOT_AP));
}

// ------------------------------------------------------------------ groups and fixed signals

TEST_F(PrepareTest, GroupsForLabsTheDeviceLacksAreIgnored) {
    PlaBuilder pla("K827");
    pla.Line("#$ NODE_PINS 1 a:2").Line("#$ PINS 1 y").Line("#$ GROUP USELAB_E 1 y").Out("y", {"a"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    EXPECT_TRUE(Has(Partition(), "  Warning: Group statement USELAB_E invalid and ignored for device K827.\n"))
        << Partition();
    EXPECT_NE(nullptr, Floating("y"));
}

TEST_F(PrepareTest, AGroupForABlockHalf) {
    // LAB B of the K826: pin 32 is its macrocell 3, pin 41 its macrocell 12.
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 1 a:2").Line("#$ PINS 3 y:32 z:41 w").Line("#$ GROUP USELAB_B1 2 y z");
    pla.Line("#$ GROUP USELAB_A2 1 w");
    pla.Out("y", {"a"}).Out("z", {"/a"}).Out("w", {""});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    std::string section = Partition();
    EXPECT_TRUE(Has(section, "  Information: Assigning GROUP MC[0->7] requests to Logic Blocks.\n")) << section;
    EXPECT_TRUE(Has(section,
                    "  Warning: 'GROUP USELAB_B1' request for signal z,\n         conflicts with signal "
                    "pre-placement and is ignored.\n"))
        << section;
    int y = OBList->FindSignal("y", 0), z = OBList->FindSignal("z", 0), w = OBList->FindSignal("w", 0);
    EXPECT_TRUE(LabData[2]->lockedLow.Contains(y));
    EXPECT_TRUE(LabData[2]->LockedSignals.Contains(y));
    EXPECT_FALSE(LabData[2]->lockedLow.Contains(z));
    // The floating one moved into its LAB, locked to the half.
    EXPECT_EQ(1, GroupAssignedCount);
    EXPECT_EQ(nullptr, Floating("w"));
    EXPECT_TRUE(LabData[1]->lockedHigh.Contains(w));
}

// ------------------------------------------------------------------ global terms

TEST_F(PrepareTest, TwentyOutputsWithoutOutputEnableNeedTwoLabs) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 6 clk:1 a:2 b:3 c:4 d:5 e:24");
    std::string nodes = "#$ NODES 20";
    for (int k = 0; k < 20; ++k) nodes += " n" + std::to_string(k);
    pla.Line(nodes);
    for (int k = 0; k < 20; ++k) {
        std::string term;
        for (int b = 0; b < 5; ++b) term += std::string(k >> b & 1 ? " " : " /") + "abcde"[b];
        std::string n = "n" + std::to_string(k);
        pla.Out(n + ".d", {term}).Out(n + ".c", {"clk"});
    }
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    EXPECT_EQ(2, prep_->termCount);
    EXPECT_EQ(1, APARCombinations);
}

TEST_F(PrepareTest, ClassesWithoutAUserFixedLabTakeTheHighestFreeLabs) {
    PlaBuilder pla("K827");
    pla.Line("#$ NODE_PINS 5 clk:1 a:2 q:3 p0:4 p1:5").Line("#$ PINS 4 r0:7 r1 r2 p2:36");
    for (int k = 0; k < 3; ++k) {
        std::string r = "r" + std::to_string(k);
        pla.Out(r + ".d", {"a"}).Out(r + ".c", {"clk"}).Out(r + ".ap", {"p" + std::to_string(k)}).Out(r + ".ar", {"q"});
    }
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    std::vector<std::vector<int>> labs;
    for (GLOBAL_TERMS* t = prep_->termList; t; t = t->next) {
        labs.emplace_back();
        for (int k = 1; k <= t->labs.Count(); ++k) labs.back().push_back(t->labs[k]);
    }
    EXPECT_EQ((std::vector<std::vector<int>>{{1}, {4}, {3}}), labs);
    GLOBAL_TERMS* second = prep_->termList->next;
    EXPECT_TRUE(CheckEqualEquations(BankEquations[LabLimits[4]->apBank], second->preset));
    EXPECT_EQ(1, LabData[4]->apLocked);
    EXPECT_EQ(0, LabData[2]->apLocked);
}

TEST_F(PrepareTest, TheReportShowsTheFirstTermOfEachEquation) {
    // Two registers of one class with two OE equations, and a
    // combinatorial output.
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 7 clk:1 a:2 b:3 c:4 e0:5 e1:24 d:25").Line("#$ PINS 3 r0 r1 y");
    for (const char* r : {"r0", "r1"}) {
        std::string n = r;
        pla.Out(n + ".d", {"d"}).Out(n + ".c", {"clk"}).Out(n + ".ap", {"a /b c"});
        pla.Out(n + ".oe", {n == "r0" ? "e0" : "e1"});
    }
    pla.Out("y", {"a"});
    ASSERT_EQ(0, Prepare(pla.Text())) << Report();
    GLOBAL_TERMS* registers = prep_->termList;
    ASSERT_NE(nullptr, registers);
    if (registers->dontCare) registers = registers->next;
    ASSERT_NE(nullptr, registers);
    ASSERT_NE(nullptr, registers->oeTerms);
    ASSERT_NE(nullptr, registers->oeTerms->next);
    // Our rules give a bank one term; a preset of two shows its first.
    auto addTerm = [](::Equation* e) {
        int* second = NewIntList(1);
        second[++second[0]] = ILBList->FindSignal("d", 0);
        e->AddPT(second, 1, 1);
    };
    addTerm(registers->preset);
    for (const char* r : {"r0", "r1"}) addTerm(OBEquations->GetEquation(OBList->FindSignal(r, LT_AP)));
    prep_->UserShowGlobalTerms();
    std::string r = Report();
    std::string section = r.substr(r.find("PRESET/RESET AND OUTPUT ENABLE COMBINATIONS"));
    EXPECT_TRUE(Has(section, "PRESET: a * /b * c \nRESET : GND\nUsed by Logic Blocks: ")) << section;
    EXPECT_FALSE(Has(section, "PRESET: d")) << section;
    EXPECT_TRUE(Has(section, "count of registered equations =  2 \n")) << section;
    EXPECT_TRUE(Has(section, "==>OE: e0 \n   Used by Logic Blocks: \n   count of OE equations =  1 \n")) << section;
    EXPECT_TRUE(Has(section, "==>OE: e1 \n")) << section;
    EXPECT_TRUE(Has(section, "PRESET: NONE-COMBINATORIAL\nRESET : NONE-COMBINATORIAL\n")) << section;
    EXPECT_TRUE(Has(section, "count of combinatorial equations =  1 \n==>OE: GND or VCC\n")) << section;
}

TEST_F(PrepareTest, AProductTermAsText) {
    PlaBuilder pla("K826");
    pla.Line("#$ NODE_PINS 3 a:2 b:3 c:4").Line("#$ PINS 1 y:7").Out("y", {"a /b c"});
    ReadDesign(pla.Text());
    int* term = OBEquations->GetEquation(OBList->FindSignal("y", 0))->GetFirstPT()->literals;
    Report();
    int vcc[] = {-1};
    int gnd[] = {0};
    // A long term breaks before the item that would pass 75 characters.
    std::vector<int> longTerm = {30};
    for (int k = 0; k < 30; ++k) longTerm.push_back(k % 3 + 1);
    for (const int* t : std::vector<const int*>{term, vcc, gnd, nullptr, longTerm.data()}) PLA_IN::DisplayPT(t);
    std::string r = Report();
    EXPECT_TRUE(Has(r, "a * /b * c \nVCC\nGND\nNULL\n")) << r;
    // 19 items fit a line: "a * b * c * ... a * ", the joiner left at its end.
    std::string line;
    for (int k = 0; k < 19; ++k) line += std::string(1, "abc"[k % 3]) + " * ";
    EXPECT_TRUE(Has(r, "NULL\n" + line + "\n        b * c * a * b * c * a * b * c * a * b * c \n")) << r;
}

// ------------------------------------------------------------------ the product-term test of a LAB

// Outputs with OE equations e1..e4 in one LAB: the four OE banks hold one
// each, so the nine outputs of e1 have only the first half, eight macrocells.
TEST_F(PrepareTest, TheProductTermTestRunsOnFullOrLockedLabs) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        PlaBuilder pla("K826");
        std::string pins = "#$ PINS 12";
        for (int k = 0; k < 12; ++k) pins += " y" + std::to_string(k);
        pla.Line("#$ NODE_PINS 9 a:2 b:3 c:4 d:5 e1:24 e2:25 e3:26 e4:27 f:1").Line(pins);
        for (int k = 0; k < 12; ++k) {
            std::string y = "y" + std::to_string(k);
            std::vector<std::string> terms;
            int n = 5 + (k == 0 ? extra : 0);
            for (int t = 0; t < n; ++t) {
                int code = k * 6 + t;
                std::string term;
                for (int b = 0; b < 5; ++b) term += std::string(code >> b & 1 ? " " : " /") + "abcdf"[b];
                terms.push_back(term);
            }
            pla.Out(y, terms).Out(y + ".oe", {k < 9 ? "e1" : "e" + std::to_string(k - 7)});
        }
        ASSERT_EQ(0, Prepare(pla.Text())) << Report();
        BLK_DATA* lab = LabData[1];
        for (int k = 0; k < 12; ++k) lab->AddSignal(Floating(("y" + std::to_string(k)).c_str()), 1);
        EXPECT_EQ(extra ? 1 << BOUND_PRODUCT_TERMS : 0, lab->LAB_OutOfBounds(0, nullptr, 0));
        EXPECT_EQ(60 + extra, lab->ptCount);
        EXPECT_EQ(0, lab->CheckLabPTM(nullptr));
        // The partitioner's test of a change: the product-term trial refuses
        // the LAB whether it runs first or after the pass's own condition,
        // which reads the LAB brought up to date.
        for (bool first : {false, true}) {
            TermTrialFirst = first;
            int seen = -1;
            EXPECT_EQ(extra == 0, LabHolds(1, [&] {
                          seen = lab->ptCount;
                          return true;
                      }));
            EXPECT_EQ(first && extra ? -1 : 60 + extra, seen);
            EXPECT_FALSE(LabHolds(1, [] { return false; }));
        }
        TermTrialFirst = false;
        EXPECT_EQ(0, Errors());
        FreshDesign();
    }
}

TEST_F(PrepareTest, EightyDistinctProductTermsFitALab) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        PlaBuilder pla("K826");
        std::string nodes = "#$ NODES 16";
        for (int k = 0; k < 16; ++k) nodes += " n" + std::to_string(k);
        pla.Line("#$ NODE_PINS 7 a:2 b:3 c:4 d:5 e:24 f:25 g:26").Line(nodes);
        for (int k = 0; k < 16; ++k) {
            std::vector<std::string> terms;
            for (int t = 0; t < 5 + (k == 15 ? extra : 0); ++t) {
                int code = k * 5 + t;
                std::string term;
                for (int b = 0; b < 7; ++b) term += std::string(code >> b & 1 ? " " : " /") + "abcdefg"[b];
                terms.push_back(term);
            }
            pla.Out("n" + std::to_string(k), terms);
        }
        ASSERT_EQ(0, Prepare(pla.Text())) << Report();
        for (int k = 0; k < 16; ++k) LabData[1]->AddSignal(Floating(("n" + std::to_string(k)).c_str()), 1);
        PT_ALLOCATE allocator;
        allocator.ProcessPTM(1);
        std::string r = Report();
        bool refused = Has(r,
                           "  Error: Too many unique product terms allocated to Logic Block 1.\n"
                           "         Found = 81  ,  Maximum = 80\n");
        EXPECT_EQ(extra == 1, refused) << r;
        EXPECT_EQ(80 + extra, allocator.labPTIDs.Count());
        FreshDesign();
    }
}

}  // namespace
