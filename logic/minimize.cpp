// The interface to the in-process minimizer: the sum goes out as PLA text
// over its support, the minimized rows come back and replace its cubes.
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "logic/espresso/cofactor.h"
#include "logic/espresso/contain.h"
#include "logic/espresso/espresso.h"
#include "logic/logic_messages.h"
#include "logic/sum_of_cubes.h"

Minimizer_entry_function Minimizer_entry = Espresso_main;

static_assert(Sum_of_cubes::complement_cube_limit == CONTAINMENT_LIMIT,
              "the complement limit is the largest cover the minimizer takes");

namespace {
char program_name[] = "Espresso";
char so_command[] = "-Dso";
char disjoint_command[] = "-Ddisjoint";
char onset_option[] = "-eonset";
char* minimizer_arguments[] = {program_name, so_command, onset_option, nullptr};

// The minimizer's input text, written into a string reserved at its full
// size and read in place: a string stream grows by copies, and for a sum over
// thousands of variables those copies cost more than the minimizer's reading.
class Text_output : public std::streambuf {
public:
    explicit Text_output(std::string& text) : text(text) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::string& text;
};

class Text_input : public std::streambuf {
public:
    explicit Text_input(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

std::vector<int> Columns(const Set& support, int n) {
    std::vector<int> columns;
    for (int m = support.next_member(-1); m >= 0 && static_cast<int>(columns.size()) < n; m = support.next_member(m))
        columns.push_back(m);
    return columns;
}
}  // namespace

namespace {
// Where each variable of a support goes in a row, and a row of '-' as wide:
// a row is the blank with the cube's own literals set, so writing it takes
// the cube's literals, not a test of every column.  The table starts at the
// support's first variable: a small support of high-numbered variables (one
// bit of a wide vector) costs its span, not the design's size.
struct Row_layout {
    explicit Row_layout(const Set& support) {
        first = support.next_member(-1);
        for (int m = first; m >= 0; m = support.next_member(m)) {
            column.resize(static_cast<size_t>(m - first) + 1, -1);
            column[static_cast<size_t>(m - first)] = static_cast<int>(blank.size());
            blank += '-';
        }
    }
    int at(int m) const {
        return m >= first && m - first < static_cast<int>(column.size()) ? column[static_cast<size_t>(m - first)] : -1;
    }

    int first = -1;
    std::vector<int> column;
    std::string blank;
};

void Write_row(const Cubic_term* c, std::ostream& os, const Row_layout& layout, int dont_care, std::string& row) {
    // A row goes out in one write: the stream's work for each character was a
    // large part of minimizing a sum over thousands of variables.
    row.assign(layout.blank);
    // A variable in both sets of a cube stays '-'.
    for (int m = c->positive.next_member(-1); m >= 0; m = c->positive.next_member(m))
        if (int k = layout.at(m); k >= 0 && !c->negative.contains(m)) row[static_cast<size_t>(k)] = '1';
    for (int m = c->negative.next_member(-1); m >= 0; m = c->negative.next_member(m))
        if (int k = layout.at(m); k >= 0 && !c->positive.contains(m)) row[static_cast<size_t>(k)] = '0';
    row += c->is_zero() ? " 0\n" : dont_care ? " -\n" : " 1\n";
    os.write(row.data(), static_cast<std::streamsize>(row.size()));
}
}  // namespace

void Write_espresso_row(const Cubic_term* c, std::ostream& os, const Set& support, int dont_care) {
    std::string row;
    Write_row(c, os, Row_layout(support), dont_care, row);
}

void Sum_of_cubes::write_espresso_rows(std::ostream& os, const Set& support, int dont_care) const {
    Row_layout layout(support);
    std::string row;
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) Write_row(c, os, layout, dont_care, row);
}

void Sum_of_cubes::write_espresso_input(std::ostream& os, const Set& support, int n, const Sum_of_cubes* dc_sum,
                                        const Dont_care_ptrgslist* taken) const {
    os << ".mv " << n + 1 << ' ' << n << " 1\n";
    write_espresso_rows(os, support, 0);
    if (dc_sum) dc_sum->write_espresso_rows(os, support, 1);
    if (taken) {
        gslist_iterator<Dont_care> it(*taken);
        while (Dont_care* d = it.next()) {
            static_cast<const Sum_of_cubes*>(d->expression())->write_espresso_rows(os, support, 1);
            d->unpacked_done();
        }
    }
    os << ".end\n";
}

void Sum_of_cubes::read_espresso_output(std::istream& is, const Set& support, int n) {
    std::vector<int> columns = Columns(support, n);
    remove_all();
    // Lines are read whole: a wide row must not be cut at a buffer's length.
    std::string line;
    bool rows = false;
    while (std::getline(is, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first;
        if (!rows) {
            if (first == ".e") break;
            if (first == ".p") rows = true;
            continue;
        }
        if (!first.empty() && first[0] == '.') break;
        if (!(words >> second)) continue;
        if (first[0] != '1' && first[0] != '0' && first[0] != '-') continue;
        Cubic_term* c = new Cubic_term;
        for (size_t k = 0; k < first.size() && k < columns.size(); ++k) {
            if (first[k] == '1') c->positive.add(columns[k]);
            if (first[k] == '0') c->negative.add(columns[k]);
        }
        append_cube(c);
    }
}

namespace {
// Whether the minimizer's call on the sum alone, in its default mode, is
// known to end without a result before it is made. Its reading of the text
// begins with the complement of the cover; the complement of a unate cover is
// built whole (every prime) and goes through the containment step, which
// takes no more than complement_cube_limit cubes. So a unate cover whose
// complement is known to need more cubes (a wide OR of unrelated products:
// 2^n of them) ends the call there, whatever the rest would do. Writing and
// reading that cover as text (rows times columns, quadratic in a wide OR) is
// then spared; the failure is the same.
//
// A binate cover's complement is built by splitting, and every merge of two
// halves whose sizes' highest bits add up to more than MERGE_EXPONENT_LIMIT
// ends the call. So no complement it finishes holds 2^(limit + 2) cubes or
// more, beyond the at most one cube per variable that the split-off common
// cube adds (the other steps give fewer); a cover whose complement is known
// to need more (an OR of n XORs over pairs of their own: 2^n) ends there
// too, after some thousands of splits that each walk the whole cover.
bool Minimizer_refuses(const Sum_of_cubes* f, int variables) {
    Set positive, negative;
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        if (!c || c->is_zero() || c->positive.fill_byte || c->negative.fill_byte) return false;
        positive.union_with(c->positive);
        negative.union_with(c->negative);
    }
    if (!positive.intersects(negative))
        return Sum_of_cubes::complement_lower_bound(f, Sum_of_cubes::complement_cube_limit) >
               Sum_of_cubes::complement_cube_limit;
    // The minimizer's variables: the cover's and the output.
    const long most_finished = (1L << (MERGE_EXPONENT_LIMIT + 2)) + variables + 1;
    return Sum_of_cubes::complement_lower_bound(f, most_finished) > most_finished;
}
}  // namespace

int Sum_of_cubes::minimize(const Sum_of_cubes* dc_sum, const Dont_care_list* dc_list, int disjoint) {
    if (is_zero()) return 1;
    if (is_one()) {
        remove_all();
        append_cube(new Cubic_term(0, 1));
        return 1;
    }
    Set v;
    add_support(&v);
    if (dc_sum) dc_sum->add_support(&v);
    Dont_care_ptrgslist taken;
    if (dc_list) dc_list->take_meeting(v, taken);
    int n = v.count();
    if (!disjoint && (!dc_sum || dc_sum->cube_count() == 0) && taken.is_empty() && Minimizer_refuses(this, n)) return 0;
    size_t rows = static_cast<size_t>(cube_count() + (dc_sum ? dc_sum->cube_count() : 0));
    gslist_iterator<Dont_care> counted(taken);
    while (Dont_care* d = counted.next()) rows += static_cast<size_t>(d->cube_count());
    std::string text;
    text.reserve(rows * (static_cast<size_t>(n) + 3) + 64);
    Text_output written(text);
    std::ostream to_text(&written);
    write_espresso_input(to_text, v, n, dc_sum, &taken);
    Text_input reading(text);
    std::istream in(&reading);
    std::stringstream out;
    minimizer_arguments[1] = disjoint ? disjoint_command : so_command;
    int status = Minimizer_entry(3, minimizer_arguments, in, out);
    taken.slist::clear(0);
    if (status != 0) return 0;
    out.seekg(0);
    read_espresso_output(out, v, n);
    return 1;
}

int Sum_of_cubes::minimize_equation(Sum_of_cubes* sum, const char* signal, const Sum_of_cubes* dc_sum,
                                    const Dont_care_list* dc_list) {
    if (sum->minimize(dc_sum, dc_list, 0)) return 1;
    Tree_node::warning(sum, Logic_W1715, LOGIC_W1715_TEXT, signal ? signal : "");
    sum->rebuild();
    return 0;
}

void Write_pla_row(const Cubic_term* c, std::ostream& os, const Symbol_map* table, const char* first,
                   const char* second) {
    int n = table ? static_cast<int>(table->count()) : 0;
    for (int m = 0; m < n; ++m) {
        int p = c->positive.contains(m), q = c->negative.contains(m);
        os << (p && !q ? '1' : q && !p ? '0' : '-');
    }
    if (first && second)
        os << '\t' << first << " \t" << second << " \t 0\n";
    else
        os << (c->is_zero() ? " 0\n" : " 1\n");
}

void Sum_of_cubes::write_pla_rows(std::ostream& os, const Symbol_map* t, const char* first, const char* second) const {
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) Write_pla_row(c, os, t, first, second);
}
