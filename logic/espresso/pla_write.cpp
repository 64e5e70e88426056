// Writers of the minimizer's PLA text in every output type.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "logic/espresso/pla.h"
#include "logic/espresso/streams.h"

namespace {
// Turns the minimizer's covers into text, using the shared cube_layout to find where each
// variable's parts sit in a cube. write_pla reads the type bits: constraint reports come first and
// clear their bit, then what remains selects PLEASURE, EQNTOTT, KISS or the general form of
// header, row count and rows. KISS lines and plain rows share the helpers for the binary inputs
// and the outputs. The PLEASURE and EQNTOTT writers print to stdout and call make_labels before
// they read a label, while the others write to the given stream and cope with absent labels.
inline int parts_of(int v) { return cube_layout.part_last[v] - cube_layout.part_first[v] + 1; }

void write_header(std::ostream& out, PLA* pla, int type) {
    Cube_layout& L = cube_layout;
    // F alone is the default and gets no .type line; F and D together give ".type fd".
    if (type != F_TYPE) {
        out << ".type ";
        if (type & F_TYPE) out << 'f';
        if (type & D_TYPE) out << 'd';
        if (type & R_TYPE) out << 'r';
        out << '\n';
    }
    // The .mv line gives the number of variables, the number of binary ones, then the part count
    // of each remaining variable, output included. Three binary inputs, a 4-part variable and a
    // 2-part output give ".mv 5 3 4 2".
    if (L.mv_var_count > 1) {
        out << ".mv " << L.num_vars << ' ' << L.num_binary_vars;
        for (int v = L.num_binary_vars; v < L.num_vars; v++) out << ' ' << parts_of(v);
        out << '\n';
    } else {
        out << ".i " << L.num_binary_vars << '\n';
        if (L.output >= 0) out << ".o " << parts_of(L.output) << '\n';
    }
    if (pla->label) {
        // A part without a label in a printed line gets the made-up name, so
        // that the line still has one word per part and reads back.
        char made_up[32];
        auto name = [&](int v, int i) -> const char* {
            // The result may point into made_up, which the next call overwrites, so print it
            // before asking for another name. In a binary variable position 1 is the true form:
            // variable 2 yields v2 and v2.bar, while position 3 of multiple-valued variable 5
            // yields v5.3.
            if (pla->label[i]) return pla->label[i];
            int pos = i - L.part_first[v];
            if (v < L.num_binary_vars)
                snprintf(made_up, sizeof made_up, pos == 1 ? "v%d" : "v%d.bar", v);
            else
                snprintf(made_up, sizeof made_up, "v%d.%d", v, pos);
            return made_up;
        };
        // The label of the first input decides whether the line appears at all; gaps after it are
        // filled by name(). Part 1 of each pair carries the plain input name.
        if (L.num_binary_vars > 0 && pla->label[L.part_first[0] + 1]) {
            out << ".ilb";
            for (int v = 0; v < L.num_binary_vars; v++) out << ' ' << name(v, L.part_first[v] + 1);
            out << '\n';
        }
        if (L.output >= 0 && pla->label[L.part_first[L.output]]) {
            out << ".ob";
            for (int i = L.part_first[L.output]; i <= L.part_last[L.output]; i++) out << ' ' << name(L.output, i);
            out << '\n';
        }
        for (int v = L.num_binary_vars; v < L.num_vars; v++) {
            // The output already has its .ob line, and a variable whose first part has no label
            // gets no line.
            if (v == L.output || !pla->label[L.part_first[v]]) continue;
            out << ".label var=" << v;
            for (int i = L.part_first[v]; i <= L.part_last[v]; i++) out << ' ' << name(v, i);
            out << '\n';
        }
    }
    if (pla->phase && L.output >= 0) {
        out << "#.phase ";
        for (int i = L.part_first[L.output]; i <= L.part_last[L.output]; i++)
            out << (set_has_element(pla->phase, i) ? '1' : '0');
        out << '\n';
    }
}

void write_rows(std::ostream& out, cube_family* F, const char* map) {
    // A null family writes no rows, in step with write_pla, which adds nothing for it to the .p
    // count.
    if (!F) return;
    FAMILY_FOREACH(F, p) write_cube_row(out, p, map);
}

void write_pleasure(PLA* pla) {
    Cube_layout& L = cube_layout;
    printf(".option unmerged\n");
    make_labels(pla);
    printf(".label");
    // Starts at the width of ".label". A break comes before a label that would pass column 75: at
    // column 70 a 5-character label plus its blank makes 76, so it moves to a new line.
    int col = 6;
    for (int i = 0; i < L.size; i++) {
        int len = int(strlen(pla->label[i]));
        if (col + 1 + len > 75) {
            printf(" \\\n");
            col = 0;
        }
        printf(" %s", pla->label[i]);
        col += 1 + len;
    }
    printf("\n.group");
    col = 6;
    for (int v = 0; v < L.num_vars; v++) {
        if (v == L.output) continue;
        // The group is built whole before it is measured, so a line break falls between groups and
        // not inside one.
        std::string g = " (";
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
            if (i > L.part_first[v]) g += ' ';
            g += pla->label[i];
        }
        g += ')';
        if (col + int(g.size()) > 75) {
            printf(" \\\n");
            col = 0;
        }
        printf("%s", g.c_str());
        col += int(g.size());
    }
    printf("\n.p %d\n", pla->F ? pla->F->count : 0);
    if (pla->F) {
        FAMILY_FOREACH(pla->F, p) {
            std::string row;
            for (int v = 0; v < L.num_vars; v++) {
                if (v == L.output) continue;
                bool binary = v < L.num_binary_vars;
                for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
                    bool in = set_has_element(p, i);
                    // The two kinds of variable use opposite marks: a binary part prints 1 when
                    // present, a multiple-valued part prints 1 when missing. A binary pair holding
                    // only part 1 gives "~1"; a 3-part variable holding only part 0 gives "~11".
                    row += binary ? (in ? '1' : '~') : (in ? '~' : '1');
                }
            }
            if (L.output >= 0) {
                row += ' ';
                for (int i = L.part_first[L.output]; i <= L.part_last[L.output]; i++) {
                    // A present output prints 1, or 0 if a phase set exists and lacks that part.
                    if (!set_has_element(p, i))
                        row += '~';
                    else
                        row += (pla->phase && !set_has_element(pla->phase, i)) ? '0' : '1';
                }
            }
            printf("%s\n", row.c_str());
        }
    }
    printf(".end\n");
}

// Prints one sum-of-products equation per output, rescanning F for the cubes that contain that
// output. A cube with inputs 0-1 over a, b, c becomes "(!a&c)".
void write_eqntott(PLA* pla) {
    Cube_layout& L = cube_layout;
    if (L.output < 0) minimizer_fatal("Cannot have no-output function for EQNTOTT output mode");
    // The literal loop reads parts i and i + 1 of each input, which holds only if every variable
    // except the output is binary.
    if (L.num_binary_vars != L.num_vars - 1)
        minimizer_fatal("Must have binary-valued function for EQNTOTT output mode");
    make_labels(pla);
    for (int o = L.part_first[L.output]; o <= L.part_last[L.output]; o++) {
        std::string head = std::string(pla->label[o]) + " = ";
        printf("%s", head.c_str());
        int col = int(head.size());
        bool first = true;
        // Tokens are never split: one that would pass column 72 starts a continuation line
        // indented by 4, and col restarts at that indent.
        auto put = [&](const std::string& tok) {
            if (col + int(tok.size()) > 72) {
                printf("\n    ");
                col = 4;
            }
            printf("%s", tok.c_str());
            col += int(tok.size());
        };
        if (pla->F) {
            FAMILY_FOREACH(pla->F, p) {
                if (!set_has_element(p, o)) continue;
                put(first ? "(" : " | (");
                first = false;
                bool first_lit = true;
                for (int v = 0; v < L.num_binary_vars; v++) {
                    int i = L.part_first[v];
                    bool zero = set_has_element(p, i), one = set_has_element(p, i + 1);
                    // Equal bits add no literal, as for a free input with both parts present. Part
                    // 0 alone gives the negated name, part 1 alone the plain one.
                    if (zero == one) continue;
                    std::string lit = first_lit ? "" : "&";
                    if (zero) lit += "!";
                    lit += pla->label[i + 1];
                    put(lit);
                    first_lit = false;
                }
                put(")");
            }
        }
        printf(";\n\n");
    }
}

// One character a binary input: '0', '1', '-' or '?' for the empty pair.
void append_binary_inputs(std::string& s, const set_word* c) {
    const Cube_layout& L = cube_layout;
    for (int v = 0; v < L.num_binary_vars; v++) {
        int i = L.part_first[v];
        // Part 0 is bit 0 of the index and part 1 is bit 1, so a pair with only part 1 gives index
        // 2 and prints '1', and a full pair gives 3 and prints '-'.
        s += "?01-"[set_has_element(c, i) | (set_has_element(c, i + 1) << 1)];
    }
}

// The output part after a blank, map[1] for a part present, map[0] else.
void append_outputs(std::string& s, const set_word* c, const char* map) {
    const Cube_layout& L = cube_layout;
    if (L.output >= 0) {
        s += ' ';
        for (int i = L.part_first[L.output]; i <= L.part_last[L.output]; i++)
            s += set_has_element(c, i) ? map[1] : map[0];
    }
}

// One distinct set of parts, numbered from the variable's first part in rising order, with the
// number of cubes that share it.
struct Constraint_row {
    std::vector<int> parts;
    int weight;
};
}  // namespace

void write_cube_row(std::ostream& out, const set_word* c, const char* map) {
    Cube_layout& L = cube_layout;
    std::string s;
    append_binary_inputs(s, c);
    for (int v = L.num_binary_vars; v < L.num_vars; v++) {
        if (v == L.output) continue;
        s += ' ';
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) s += set_has_element(c, i) ? '1' : '0';
    }
    append_outputs(s, c, map);
    s += '\n';
    out << s;
}

// Writes each multiple-valued variable as a single symbol, so it must hold no part, one part or
// all parts. The text is collected first, so a fatal exit leaves no half-written line in the
// stream.
void kiss_line(std::ostream& out, const set_word* c, const char* map, PLA* pla) {
    Cube_layout& L = cube_layout;
    std::string s;
    append_binary_inputs(s, c);
    for (int v = L.num_binary_vars; v < L.num_vars; v++) {
        if (v == L.output) continue;
        s += ' ';
        int n = 0, which = -1;
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++)
            if (set_has_element(c, i)) n++, which = i;
        // Fullness is tested before n == 1, so a variable that has just one part prints '-' when
        // present. After that, n == 1 makes "which" the only part found.
        if (n == parts_of(v))
            s += '-';
        else if (n == 0)
            s += '~';
        else if (n == 1)
            s += (pla->label && pla->label[which]) ? pla->label[which] : "";
        else
            minimizer_fatal("more than 1 part in a symbolic variable\n");
    }
    append_outputs(s, c, map);
    s += '\n';
    out << s;
}

void write_symbolic_constraints(std::ostream& out, PLA* pla, int symbolic_form) {
    Cube_layout& L = cube_layout;
    if (L.mv_var_count < 2 || !pla->F) return;
    // Stops before the last variable, so that one gets no report.
    for (int v = L.num_binary_vars; v < L.num_vars - 1; v++) {
        int n = parts_of(v), unconstrained = 0;
        std::vector<Constraint_row> rows;
        std::map<std::vector<int>, size_t> index;
        FAMILY_FOREACH(pla->F, p) {
            std::vector<int> parts;
            for (int i = 0; i < n; i++)
                if (set_has_element(p, L.part_first[v] + i)) parts.push_back(i);
            // A single part or the full set puts no grouping on the codes, so such cubes are only
            // counted.
            if (parts.size() == 1 || int(parts.size()) == n) {
                unconstrained++;
                continue;
            }
            auto it = index.find(parts);
            // The map only finds a row again; the rows themselves stay in order of first
            // appearance. For a 3-part variable, cubes with parts {0,2}, {1}, {0,2} give one row
            // of weight 2 and an unconstrained weight of 1.
            if (it == index.end()) {
                index[parts] = rows.size();
                rows.push_back({parts, 1});
            } else {
                rows[it->second].weight++;
            }
        }
        if (!symbolic_form) {
            Stream_printf(out, "# Symbolic constraints for variable %d (Numeric form)\n", v);
            Stream_printf(out, "# unconstrained weight = %d\n", unconstrained);
            Stream_printf(out, "num_codes=%d\n", n);
            for (auto& r : rows) {
                Stream_printf(out, "weight=%d: ", r.weight);
                for (int i : r.parts) Stream_printf(out, " %d", i);
                out << '\n';
            }
        } else {
            Stream_printf(out, "# Symbolic constraints for variable %d (Symbolic form)\n", v);
            for (auto& r : rows) {
                Stream_printf(out, "#   w=%d: (", r.weight);
                for (int i : r.parts) {
                    const char* l = pla->label ? pla->label[L.part_first[v] + i] : nullptr;
                    out << ' ' << (l ? l : "");
                }
                out << " )\n";
            }
        }
    }
}

void write_pla(std::ostream& out, PLA* pla, int type) {
    if (type & CONSTRAINTS_TYPE) {
        write_symbolic_constraints(out, pla, 0);
        type &= ~CONSTRAINTS_TYPE;
        // Stops if constraints were all that was asked for; otherwise the remaining bits choose a
        // further form.
        if (type == 0) return;
    }
    if (type & SYMBOLIC_CONSTRAINTS_TYPE) {
        write_symbolic_constraints(out, pla, 1);
        type &= ~SYMBOLIC_CONSTRAINTS_TYPE;
        if (type == 0) return;
    }
    // These tests need an exact match, so a special form combined with other bits ends in the
    // general branch.
    if (type == PLEASURE_TYPE) {
        write_pleasure(pla);
    } else if (type == EQNTOTT_TYPE) {
        write_eqntott(pla);
    } else if (type == KISS_TYPE) {
        if (pla->F) FAMILY_FOREACH(pla->F, p) kiss_line(out, p, "~1", pla);
        if (pla->D) FAMILY_FOREACH(pla->D, p) kiss_line(out, p, "~2", pla);
    } else {
        write_header(out, pla, type);
        // The conditions must mirror the write_rows calls below, or the .p count would disagree
        // with the rows.
        int n = 0;
        if ((type & F_TYPE) && pla->F) n += pla->F->count;
        if ((type & D_TYPE) && pla->D) n += pla->D->count;
        if ((type & R_TYPE) && pla->R) n += pla->R->count;
        out << ".p " << n << '\n';
        // Plain F marks an absent output with 0. The mixed types use '~' instead, because there 1,
        // 2 and 0 tell F, D and R rows apart.
        if (type == F_TYPE) {
            write_rows(out, pla->F, "01");
            out << ".e\n";
        } else {
            if (type & F_TYPE) write_rows(out, pla->F, "~1");
            if (type & D_TYPE) write_rows(out, pla->D, "~2");
            if (type & R_TYPE) write_rows(out, pla->R, "~0");
            out << ".end\n";
        }
    }
    out.flush();
}
