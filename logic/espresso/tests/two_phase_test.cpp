// The two-phase minimization (-Dso_both): each output keeps the smaller of
// its ON and OFF covers, the ON cover on a tie, and the last output's OFF
// phase is left out where its cover cannot be the smaller one.
#include "cover_fixture.h"
#include "run_fixture.h"

#include <set>
#include <string>

#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

namespace {

std::set<std::string> rows_of(const cube_family* F) {
    std::set<std::string> rows;
    FAMILY_FOREACH(F, p) {
        std::string r;
        for (int e = 0; e < F->sf_size; e++) r += set_has_element(p, e) ? '1' : '0';
        rows.insert(r);
    }
    return rows;
}

struct TwoPhaseTest : CoverTest {
    void SetUp() override {
        CoverTest::SetUp();
        reset_settings();
    }
};

// Random single-output functions, some with don't-cares, some of a few
// minterms over many inputs: the choice and the cover are those of
// minimizing both phases, whether or not the OFF phase ran. Both ways occur.
TEST_F(TwoPhaseTest, ChoosesAsIfBothPhasesWereMinimized) {
    uint32_t seed = 7;
    int off_chosen = 0, off_left_out = 0;
    struct Shape {
        int inputs, cubes, dashes;
        bool dont_cares;
    } shapes[] = {{3, 3, 40, false}, {4, 5, 50, false}, {5, 4, 30, true},  {6, 8, 60, false},
                  {6, 3, 70, true},  {10, 6, 0, false}, {12, 3, 10, false}};
    for (const Shape& s : shapes) {
        for (int k = 0; k < 25; k++) {
            layout(s.inputs, 1);
            cube_family* F = random_cover(seed, s.cubes, s.dashes);
            cube_family* D = s.dont_cares ? random_cover(seed, 2, s.dashes) : family_new(0, cube_layout.size);
            cube_family* FD = sf_join(F, D);
            cube_family* R = complement(make_pointer_list(FD));

            // Both phases, as the step minimizes each.
            esp_settings.skip_make_sparse_flag = 1;
            cube_family* on = espresso(family_save(F), D, R);
            cube_family* off = espresso(family_save(R), D, on);
            bool take_off = off->count < on->count;

            reset_settings();
            esp_settings.summary = 1;
            PLA* pla = PLA_new();
            pla->F = family_save(F);
            pla->D = family_save(D);
            pla->R = family_save(R);
            testing::internal::CaptureStdout();
            so_both_minimize(pla, 0);
            bool off_ran = testing::internal::GetCapturedStdout().find("ESPRESSO-NEG(0)") != std::string::npos;
            reset_settings();

            SCOPED_TRACE("shape " + std::to_string(s.inputs) + " inputs, case " + std::to_string(k));
            EXPECT_EQ(set_has_element(pla->phase, cube_layout.part_first[cube_layout.output]), !take_off);
            EXPECT_EQ(rows_of(pla->F), rows_of(take_off ? off : on));
            if (take_off) {
                EXPECT_TRUE(off_ran);
            }
            off_chosen += take_off;
            off_left_out += !off_ran;
            PLA_free(pla);
            minimizer_release_all();
        }
    }
    EXPECT_GT(off_chosen, 0);
    EXPECT_GT(off_left_out, 0);
}

// Whole runs: which outputs' OFF phases ran ("1" each). A node section of a
// 20-bit compare (its ON cover 16 cubes, its OFF cover hundreds) keeps its ON
// cover without the OFF phase; XOR ties and keeps its ON cover; an OR of
// literals takes its one-cube OFF cover. Of two outputs, the first one's OFF
// phase runs although it ties (the reduction order it leaves decides the
// second's cover); the second, without ON points, stays empty without it.
TEST(TwoPhaseRuns, OffPhaseRunsOnlyWhereItCanWin) {
    const std::string compare_section =
        ".i 22\n.o 1\n.p 16\n"
        "---0----0--11111-1---- 1\n0111111001111100111111 1\n0110111001011100111111 1\n"
        "0111011001101100111111 1\n0110011001001100111111 1\n0111101001110100111111 1\n"
        "0110101001010100111111 1\n0111001001100100111111 1\n0110001001000100111111 1\n"
        "0111110001111000111111 1\n0110110001011000111111 1\n0111010001101000111111 1\n"
        "0110010001001000111111 1\n0111100001110000111111 1\n0110100001010000111111 1\n"
        "0111000001100000111111 1\n.e\n";
    struct {
        const char* name;
        std::string pla;
        const char* off_ran;
        const char* phase;
        int rows;
    } cases[] = {
        {"compare section", compare_section, "0", "1", 16},
        {"xor", ".i 2\n.o 1\n01 1\n10 1\n.e\n", "0", "1", 2},
        {"or of literals", ".i 4\n.o 1\n1--- 1\n-1-- 1\n--1- 1\n---1 1\n.e\n", "1", "0", 1},
        {"two outputs", ".i 3\n.o 2\n1-- 10\n.e\n", "10", "11", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run_result r = run_minimizer({"-Dso_both", "-s"}, c.pla);
        ASSERT_EQ(r.status, 0) << r.stderr_text;
        std::string ran;
        for (size_t i = 0; i < std::string(c.phase).size(); i++)
            ran += r.stdout_text.find("ESPRESSO-NEG(" + std::to_string(i) + ")") != std::string::npos ? '1' : '0';
        EXPECT_EQ(ran, c.off_ran) << r.stdout_text;
        EXPECT_NE(r.out.find(std::string("#.phase ") + c.phase + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(".p " + std::to_string(c.rows) + "\n"), std::string::npos) << r.out;
    }
}

}  // namespace
