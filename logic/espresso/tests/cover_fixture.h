// Shared helpers of the minimizer tests: a cube layout of binary inputs and
// one output variable, covers written as PLA rows, and truth tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logic/espresso/cofactor.h"
#include "logic/espresso/contain.h"
#include "logic/espresso/sets.h"
#include "logic/espresso/streams.h"

// The status a call ends the minimizer with, -1 when it returns.
template <class Call>
int Abort_status(Call call) {
    try {
        call();
    } catch (const Minimizer_abort& a) {
        return a.status;
    }
    return -1;
}

struct CoverTest : ::testing::Test {
    // Direct calls run outside the entry: start the run-time limit's clock here.
    void SetUp() override { time_limit_state.start_ms = Clock_ms(); }
    void TearDown() override { minimizer_release_all(); }

    // inputs binary variables and, when outputs > 0, one output variable.
    static void layout(int inputs, int outputs) {
        cube_layout.num_binary_vars = inputs;
        cube_layout.num_vars = inputs + (outputs > 0 ? 1 : 0);
        cube_layout.var_part_count = minimizer_new_array<int>(size_t(cube_layout.num_vars) + 1);
        if (outputs > 0) cube_layout.var_part_count[inputs] = outputs;
        layout_setup();
    }

    // A cube from a row such as "1-0 10" (inputs, blank, outputs).
    static set cube(const std::string& row) {
        set c = cube_new();
        int v = 0;
        size_t k = 0;
        for (; k < row.size() && row[k] != ' '; k++, v++) {
            int i = cube_layout.part_first[v];
            if (row[k] == '0' || row[k] == '-') set_insert(c, i);
            if (row[k] == '1' || row[k] == '-') set_insert(c, i + 1);
        }
        if (cube_layout.output >= 0) {
            int i = cube_layout.part_first[cube_layout.output];
            for (k++; k < row.size(); k++, i++)
                if (row[k] == '1') set_insert(c, i);
        }
        return c;
    }

    static cube_family* cover(const std::vector<std::string>& rows) {
        cube_family* F = family_new(int(rows.size()), cube_layout.size);
        for (auto& r : rows) family_add_set(F, cube(r));
        return F;
    }

    // Whether minterm m (bit v = value of input v) of output o lies in F.
    static bool covers(const cube_family* F, uint32_t m, int o) {
        FAMILY_FOREACH(F, p) {
            bool in = true;
            for (int v = 0; v < cube_layout.num_binary_vars && in; v++)
                in = set_has_element(p, cube_layout.part_first[v] + ((m >> v) & 1));
            if (in && cube_layout.output >= 0) in = set_has_element(p, cube_layout.part_first[cube_layout.output] + o);
            if (in) return true;
        }
        return false;
    }

    static int outputs() {
        return cube_layout.output >= 0
                   ? cube_layout.part_last[cube_layout.output] - cube_layout.part_first[cube_layout.output] + 1
                   : 1;
    }

    // Random cover of n cubes with literals dropped at the given rate.
    static cube_family* random_cover(uint32_t& seed, int n, int dash_percent) {
        auto rnd = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        std::vector<std::string> rows;
        for (int k = 0; k < n; k++) {
            std::string r;
            for (int v = 0; v < cube_layout.num_binary_vars; v++)
                r += int(rnd() % 100) < dash_percent ? '-' : (rnd() & 1 ? '1' : '0');
            if (cube_layout.output >= 0) {
                r += ' ';
                std::string o;
                for (int i = 0; i < outputs(); i++) o += rnd() & 1 ? '1' : '0';
                if (o.find('1') == std::string::npos) o[0] = '1';
                r += o;
            }
            rows.push_back(r);
        }
        return cover(rows);
    }
};
