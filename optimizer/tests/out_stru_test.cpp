// The PLA writer: the blocks by minimization class with their polarities and
// COMMAND lines, XOR operands, dropped output enables, ESPRESSO_SO sections
// and the internal error of an XOR on a control slot. The passes that set the
// classes do not exist in these tests: the classes are set by hand on the
// records that the reader built.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "optimizer/out_stru.h"
#include "plamodel/lookup.h"
#include "plamodel/tests/pla_fixture.h"

namespace {

class OutStruTest : public PlaTest {
protected:
    void SetUp() override {
        PlaTest::SetUp();
        CommandTable.clear();
        CommandCount = 0;
    }
    // The LogicRec of a fixed signal's output slot.
    static LogicRec* LR(const char* name, int slot) {
        int n = PinNodeList->FindSignal(name, 0);
        SignalRec* out = n ? GetOutputSRP(PinNodeSRP[static_cast<size_t>(n)]) : nullptr;
        return out && out->FRptr ? out->FRptr->LRptr[slot] : nullptr;
    }
    std::string WriteDesign(int messages = 0) {
        std::string path = dir_ + "/out.pla";
        OUT_STRU writer;
        writer.OUTPUT_PLA(path.c_str(), messages);
        return Read_file(path);
    }
    // The lines of text from the first line that begins with `from` up to the
    // next ".e".
    static std::string Section(const std::string& text, const std::string& from) {
        size_t at = text.find("\n" + from);
        if (at == std::string::npos) return "";
        size_t end = text.find(".e\n", at);
        return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
};

const char* const Header =
    "#$ DEVICE K810\n"
    "#$ NODE_PINS 6 a:2  b:3  w:12  x:13  y:14  z:15\n";

TEST_F(OutStruTest, BlocksCarryTheirPolarityAndCommand) {
    ReadText(std::string(Header) +
             ".i 2\n.o 4\n.ilb a b\n.ob w x y z\n.phase 1111\n.type f\n.p 2\n"
             "11 1111\n00 1111\n.e\n");
    ASSERT_EQ(Errors(), 0);
    BuildRecords();
    LR("w", SLOT_COMB)->Espresso = 0;
    LR("x", SLOT_COMB)->Espresso = 1;  // active low wanted, written active high: phase 0
    LR("y", SLOT_COMB)->Espresso = 2;
    LR("y", SLOT_COMB)->LHSpol = 0;  // active high wanted, written active low: phase 0
    LR("z", SLOT_COMB)->Espresso = 3;
    std::string text = WriteDesign(1);
    EXPECT_EQ(Errors(), 0);
    EXPECT_NE(Section(text, ".ob w ").find(".phase 1\n"), std::string::npos) << text;
    EXPECT_NE(Section(text, ".ob x ").find(".phase 0\n"), std::string::npos) << text;
    EXPECT_NE(Section(text, ".ob y- ").find(".phase 0\n"), std::string::npos) << text;
    EXPECT_NE(Section(text, ".ob z ").find(".phase 1\n"), std::string::npos) << text;
    // Block order 0, 1, 2, 3; the best-polarity block after its COMMAND.
    EXPECT_LT(text.find(".ob w "), text.find(".ob x "));
    EXPECT_LT(text.find(".ob x "), text.find(".ob y- "));
    EXPECT_LT(text.find(".ob y- "), text.find("#VNT COMMAND ESPRESSO 1 -Dso_both\n.type f\n"));
    EXPECT_LT(text.find("#VNT COMMAND ESPRESSO 1 -Dso_both"), text.find(".ob z "));
    std::string report = Report();
    EXPECT_NE(report.find("Optimizing logic and selecting Active Low output for signals:\n         x\n\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Optimizing logic using best output polarity for signals:\n         z\n"), std::string::npos);
}

TEST_F(OutStruTest, XorOperandsAndDroppedOutputEnable) {
    ReadText(std::string(Header) +
             ".i 2\n.o 3\n.ilb a b\n.ob w x x.oe\n.phase 111\n.type f\n.p 2\n"
             "1- 110\n-1 001\n.e\n");
    ASSERT_EQ(Errors(), 0);
    BuildRecords();
    // w becomes a xor b; x loses its logic, so its output enable goes too.
    LogicRec* w = LR("w", SLOT_COMB);
    Equation* second = new Equation;
    int* term = NewIntList(1);
    term[0] = 1;
    term[1] = 2;
    second->AddPT(term, 1, 0);
    w->x2ptr = second;
    int n = PinNodeList->FindSignal("x", 0);
    FunctionRec* fx = GetOutputSRP(PinNodeSRP[static_cast<size_t>(n)])->FRptr;
    delete fx->LRptr[SLOT_COMB];
    fx->LRptr[SLOT_COMB] = nullptr;
    std::string text = WriteDesign();
    EXPECT_NE(text.find(".ob w.X2 w.X1 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("  -1    10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  1-    01\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("x.OE"), std::string::npos) << text;
    EXPECT_EQ(text.find(".ob x"), std::string::npos) << text;
    EXPECT_EQ(fx->LRptr[SLOT_OE], nullptr);
}

TEST_F(OutStruTest, EspressoSoGivesOneOutputPerSection) {
    ReadText(std::string(Header) + "#$ COMMAND ESPRESSO_SO\n" +
             ".i 2\n.o 3\n.ilb a b\n.ob w x y\n.phase 111\n.type f\n.p 2\n"
             "11 011\n00 011\n.e\n");
    ASSERT_EQ(Errors(), 0);
    BuildRecords();
    for (const char* s : {"w", "x", "y"}) LR(s, SLOT_COMB)->Espresso = 0;
    std::string text = WriteDesign();
    // w has no rows (GND) and joins x's section; y has its own.
    EXPECT_NE(text.find(".o 2\n.ilb a b \n.ob w x \n"), std::string::npos) << text;
    EXPECT_NE(text.find(".o 1\n.ilb a b \n.ob y \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("ESPRESSO_SO"), std::string::npos);
    EXPECT_EQ(text.find("#VNT PINS"), text.rfind("#VNT PINS"));
}

TEST_F(OutStruTest, XorOnAControlSlotIsAnInternalError) {
    ReadText(std::string(Header) +
             ".i 2\n.o 2\n.ilb a b\n.ob x.d x.ar\n.phase 11\n.type f\n.p 2\n"
             "1- 10\n-1 01\n.e\n");
    ASSERT_EQ(Errors(), 0);
    BuildRecords();
    LogicRec* ar = LR("x", SLOT_AR);
    ASSERT_NE(ar, nullptr);
    ar->x2ptr = newVCC();
    std::string text = WriteDesign();
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Report().find("Internal Error: OUT_STRU Procedure = UpdateOB"), std::string::npos);
    // The error passes over the block that met it (and every later one).
    EXPECT_EQ(text.find(".type"), std::string::npos) << text;
}

// A section's rows are found through an index of their literal sets once the
// section is long enough. Written once with every search walking the rows and
// once with every section indexed, a design whose sums repeat terms (in other
// orders, with repeated literals) gives the same file, and its terms keep the
// same literals: each search clears the rows it passes of their repeats.
TEST_F(OutStruTest, RowsFoundThroughTheIndexAsTheWalkFindsThem) {
    const char* outputs[] = {"w", "x", "y", "z"};
    std::string texts[2], terms[2];
    const int from[] = {INT_MAX, 0};
    for (int v = 0; v < 2; ++v) {
        if (v) TearDown(), SetUp();
        Lookup().termIndexFrom = from[v];
        ReadText(
            "#$ DEVICE K810\n#$ NODE_PINS 8 a:2  b:3  c:4  d:5  w:12  x:13  y:14  z:15\n"
            ".i 4\n.o 4\n.ilb a b c d\n.ob w x y z\n.phase 1111\n.type f\n.p 1\n1111 1111\n.e\n");
        ASSERT_EQ(Errors(), 0);
        BuildRecords();
        std::mt19937 rng(12);
        auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::vector<std::vector<int>> pool = {{1, 1, 3}, {-3, 2, -3}};
        for (int k = 2; k < 12; ++k) {
            std::vector<int> t;
            for (int n = draw(4) + 1; n > 0; --n) t.push_back((draw(2) ? 1 : -1) * (1 + draw(4)));
            pool.push_back(t);
        }
        std::vector<Equation*> sums;
        for (const char* o : outputs) {
            LogicRec* lr = LR(o, SLOT_COMB);
            ASSERT_NE(lr, nullptr);
            lr->Espresso = 0;
            Equation* e = lr->eptr;
            sums.push_back(e);
            for (ORterm* t = e->first; t; t = t->next) FreeIntList(t->literals);
            e->DeleteORstruct();
            for (int n = 0; n < 24; ++n) {
                std::vector<int> t = pool[static_cast<size_t>(draw(12))];
                if (draw(3) == 0) std::swap(t.front(), t.back());
                int* term = NewIntList(static_cast<int>(t.size()));
                for (int l : t) term[++term[0]] = l;
                e->AddPT(term, 1, 1);
            }
        }
        // The last row of the last section: no search passes it.
        int* last = NewIntList(3);
        last[0] = 3, last[1] = 2, last[2] = 2, last[3] = 4;
        sums.back()->AddPT(last, 1, 1);
        texts[v] = WriteDesign();
        for (Equation* e : sums) terms[v] += Eq(e) + "\n";
    }
    ResetLookupSizes();
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(terms[1], terms[0]);
    EXPECT_NE(terms[0].find("b*b*d\n"), std::string::npos) << terms[0];
}

TEST_F(OutStruTest, NoOutputIsError34) {
    ReadText(std::string(Header) + ".i 2\n.o 1\n.ilb a b\n.ob w\n.phase 1\n.type f\n.p 1\n11 1\n.e\n");
    ASSERT_EQ(Errors(), 0);
    // No records built: nothing to write.
    std::string text = WriteDesign();
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Report().find("Zero output equations detected."), std::string::npos);
    EXPECT_EQ(text.find(".type"), std::string::npos);
}

}  // namespace
