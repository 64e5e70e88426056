// Minimum cover of a sparse 0/1 matrix: branch and bound with essential
// columns, dominance, Gimpel's reduction, block partitioning and an
// independent-row lower bound; the heuristic form never takes the second branch.
#include <cstdio>
#include "logic/espresso/runtime.h"
#include "logic/espresso/sparse.h"
#include "logic/espresso/streams.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct cover_search_stats {
    int debug;
    int max_print_depth;
    int max_depth;
    int nodes;
    int component;
    int comp_count;
    int gimpel_count;
    int gimpel;
    int64_t start_time;
    int no_branching;
    int lower_bound;
};
cover_search_stats stats;

int col_weight(const int* weight, int col) { return weight ? weight[col] : 1; }

const char* elapsed_text() { return Time_text(Clock_ms() - stats.start_time); }

solution* min_cover(sparse_matrix* A, solution* select, const int* weight, int lb, int bound, int depth);

// Accepts the single columns of all rows of length 1 and deletes dominated
// rows and columns until nothing changes. Returns 0 when the cost reached bound.
int select_essentials(sparse_matrix* A, solution* select, const int* weight, int bound) {
    for (;;) {
        int changed = matrix_column_dominance(A, weight);
        std::vector<int> cols;
        sm_foreach_row(A, r) if (r->length == 1) cols.push_back(r->first->col_num);
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        for (int c : cols) {
            solution_accept(select, A, weight, c);
            changed++;
            if (select->cost >= bound) return 0;
        }
        changed += matrix_row_dominance(A);
        if (!changed) return 1;
    }
}

// Gimpel's reduction for a row {c1, c2} whose column c1 has exactly two rows.
solution* gimpel_reduce(sparse_matrix* A, solution* select, const int* weight, int lb, int bound, int depth,
                        int* applied) {
    *applied = 0;
    matrix_row* prow = nullptr;
    int c1 = -1, c2 = -1;
    sm_foreach_row(A, r) {
        if (r->length != 2) continue;
        int a = r->first->col_num, b = r->last->col_num;
        if (A->cols[a]->length == 2) {
            c1 = a;
            c2 = b;
        } else if (A->cols[b]->length == 2) {
            c1 = b;
            c2 = a;
        } else {
            continue;
        }
        prow = r;
        break;
    }
    if (!prow) return nullptr;
    *applied = 1;
    matrix_column* col1 = A->cols[c1];
    int primary = prow->num;
    int secondary = col1->first->row_num == primary ? col1->last->row_num : col1->first->row_num;
    matrix_row* save_sec = matrix_row_duplicate(A->rows[secondary]);
    matrix_row_remove(save_sec, c1);
    std::vector<int> c2_rows;
    sm_foreach_col_element(A->cols[c2], e) if (e->row_num != primary) c2_rows.push_back(e->row_num);
    for (int r : c2_rows) sm_foreach_row_element(save_sec, e) matrix_insert(A, r, e->col_num);
    matrix_delete_column(A, c1);
    matrix_delete_column(A, c2);
    matrix_delete_row(A, primary);
    matrix_delete_row(A, secondary);
    stats.gimpel_count++;
    stats.gimpel++;
    solution* best = min_cover(A, select, weight, lb - 1, bound - 1, depth);
    stats.gimpel--;
    if (best) {
        if (matrix_rows_intersect(best->row, save_sec))
            solution_add(best, weight, c2);
        else
            solution_add(best, weight, c1);
    }
    matrix_row_free(save_sec);
    return best;
}

// The column to branch on: the highest sum of 100000 div (row length - 1)
// over its rows, divided by its weight; candidates are the columns of the
// independent rows.
int select_column(sparse_matrix* A, const int* weight, const solution* indep) {
    std::vector<char> cand(A->cols_size, 1);
    if (indep && indep->row->length > 0) {
        cand.assign(A->cols_size, 0);
        sm_foreach_row_element(indep->row, e) {
            matrix_row* r = matrix_get_row(A, e->col_num);
            if (r) sm_foreach_row_element(r, f) cand[f->col_num] = 1;
        }
    }
    int best_col = -1;
    long best_value = -1;
    sm_foreach_col(A, c) {
        if (!cand[c->num]) continue;
        long value = 0;
        sm_foreach_col_element(c, f) {
            int len = A->rows[f->row_num]->length;
            value += len > 1 ? 100000 / (len - 1) : 100000;
        }
        value /= col_weight(weight, c->num);
        if (value > best_value) {
            best_value = value;
            best_col = c->num;
        }
    }
    return best_col;
}

solution* min_cover(sparse_matrix* A, solution* select, const int* weight, int lb, int bound, int depth) {
    stats.nodes++;
    if (depth > stats.max_depth) stats.max_depth = depth;
    int debug = stats.debug && depth <= stats.max_print_depth;

    if (!select_essentials(A, select, weight, bound)) {
        matrix_free(A);
        solution_free(select);
        return nullptr;
    }
    if (!weight) {
        int applied;
        solution* g = gimpel_reduce(A, select, weight, lb, bound, depth, &applied);
        if (applied) return g;
    }

    solution* indep = matrix_independent_rows(A, weight);
    int lb_new = select->cost + indep->cost;
    if (lb > lb_new) lb_new = lb;
    int pick = select_column(A, weight, indep);
    solution_free(indep);
    if (depth == 0) stats.lower_bound = lb_new + stats.gimpel;

    if (debug) {
        std::printf("ABSMIN[%2d]%s", depth, stats.component ? "*" : " ");
        std::printf(" %3dx%3d sel=%3d bnd=%3d lb=%3d %12s ", A->nrows, A->ncols, select->cost + stats.gimpel,
                    bound + stats.gimpel, lb_new + stats.gimpel, elapsed_text());
    }
    if (lb_new >= bound) {
        if (debug) std::printf("bounded\n");
        matrix_free(A);
        solution_free(select);
        return nullptr;
    }
    if (A->nrows == 0) {
        if (debug) std::printf("BEST\n");
        if (stats.debug && stats.component == 0)
            std::printf("new 'best' solution %d at level %d (time is %s)\n", select->cost + stats.gimpel, depth,
                        elapsed_text());
        matrix_free(A);
        return select;
    }

    sparse_matrix *L, *R;
    if (matrix_block_partition(A, &L, &R)) {
        if (R->ncols < L->ncols) std::swap(L, R);
        if (debug) std::printf("comp %d %d\n", L->nrows, R->nrows);
        matrix_free(A);
        stats.comp_count++;
        stats.component++;
        solution* part = min_cover(L, solution_alloc(), weight, 0, bound - select->cost, depth + 1);
        stats.component--;
        if (!part) {
            matrix_free(R);
            solution_free(select);
            return nullptr;
        }
        sm_foreach_row_element(part->row, e) solution_add(select, weight, e->col_num);
        solution_free(part);
        return min_cover(R, select, weight, lb_new, bound, depth + 1);
    }

    if (debug) std::printf("pick=%d\n", pick);
    sparse_matrix* A1 = matrix_duplicate(A);
    solution* s1 = solution_dup(select);
    solution_accept(s1, A1, weight, pick);
    solution* best1 = min_cover(A1, s1, weight, lb_new, bound, depth + 1);
    if (best1 && best1->cost < bound) bound = best1->cost;
    if (stats.no_branching || (best1 && best1->cost == lb_new)) {
        matrix_free(A);
        solution_free(select);
        return best1;
    }
    solution_reject(select, A, weight, pick);
    solution* best2 = min_cover(A, select, weight, lb_new, bound, depth + 1);
    if (!best1) return best2;
    if (!best2) return best1;
    if (best2->cost < best1->cost) {
        solution_free(best1);
        return best2;
    }
    solution_free(best2);
    return best1;
}

}  // namespace

solution* solution_alloc() {
    solution* s = static_cast<solution*>(minimizer_alloc(sizeof(solution)));
    s->row = matrix_row_alloc();
    s->cost = 0;
    return s;
}

void solution_free(solution* s) {
    if (!s) return;
    matrix_row_free(s->row);
    minimizer_free(s);
}

solution* solution_dup(const solution* s) {
    solution* d = static_cast<solution*>(minimizer_alloc(sizeof(solution)));
    d->row = matrix_row_duplicate(s->row);
    d->cost = s->cost;
    return d;
}

void solution_add(solution* s, const int* weight, int col) {
    if (matrix_row_find(s->row, col)) return;
    matrix_row_insert(s->row, col);
    s->cost += col_weight(weight, col);
}

void solution_accept(solution* s, sparse_matrix* A, const int* weight, int col) {
    solution_add(s, weight, col);
    matrix_column* c = matrix_get_col(A, col);
    if (!c) return;
    std::vector<int> rows;
    sm_foreach_col_element(c, e) rows.push_back(e->row_num);
    for (int r : rows) matrix_delete_row(A, r);
}

void solution_reject(solution* s, sparse_matrix* A, const int* weight, int col) { matrix_delete_column(A, col); }

namespace {

// The rows of a table as bit sets over its columns' rows: the rows that share
// a column with a row (its neighbours, itself included) are the union of its
// columns' sets, found in a pass over its elements instead of a pass over
// every other row.
struct Column_bits {
    std::vector<matrix_row*> rows;  // by dense index, in row order
    std::vector<int> index;         // row number -> dense index
    std::vector<int> col_index;     // column number -> dense index
    size_t words = 0;
    std::vector<uint64_t> bits;  // words per column

    explicit Column_bits(const sparse_matrix* A)
        : index(A->rows_size, -1), col_index(A->cols_size, -1), words((A->nrows + 63) / 64) {
        sm_foreach_row(A, r) {
            index[r->num] = int(rows.size());
            rows.push_back(r);
        }
        int n = 0;
        sm_foreach_col(A, c) col_index[c->num] = n++;
        bits.assign(size_t(n) * words, 0);
        sm_foreach_col(A, c) {
            uint64_t* b = column(c->num);
            sm_foreach_col_element(c, e) {
                int i = index[e->row_num];
                b[i / 64] |= uint64_t(1) << (i % 64);
            }
        }
    }
    uint64_t* column(int col) { return &bits[size_t(col_index[col]) * words]; }
    // into = the rows sharing a column with r, restricted to mask when given.
    void neighbours(const matrix_row* r, const uint64_t* mask, std::vector<uint64_t>& into) {
        into.assign(words, 0);
        sm_foreach_row_element(r, e) {
            const uint64_t* b = column(e->col_num);
            for (size_t w = 0; w < words; w++) into[w] |= b[w];
        }
        if (mask)
            for (size_t w = 0; w < words; w++) into[w] &= mask[w];
        check_time_limit();
    }
};

// The bit sets pay where the table is dense. Where they would take more
// words than the table has elements (many columns of few rows each), the
// rows' own lists are walked instead, with the same results.
bool dense(const sparse_matrix* A) {
    size_t elements = 0;
    sm_foreach_row(A, r) elements += size_t(r->length);
    return size_t(A->ncols) * ((size_t(A->nrows) + 63) / 64) <= elements;
}

template <class F>
void for_each_bit(const std::vector<uint64_t>& set, F f) {
    for (size_t w = 0; w < set.size(); w++)
        for (uint64_t b = set[w]; b; b &= b - 1) f(int(w * 64 + __builtin_ctzll(b)));
}

// The rows that share a column with a row (itself included) among the rows
// left: from the columns' bit sets where the table is dense, else from the
// rows' and columns' lists (a stamp per walk keeps each row once).
struct Neighbours {
    explicit Neighbours(sparse_matrix* A) : A(A), index(A->rows_size, -1) {
        sm_foreach_row(A, r) {
            index[r->num] = int(rows.size());
            rows.push_back(r);
        }
        left.assign(rows.size(), 1);
        if (dense(A)) {
            table.reset(new Column_bits(A));
            left_bits.assign(table->words, 0);
            for (size_t i = 0; i < rows.size(); i++) left_bits[i / 64] |= uint64_t(1) << (i % 64);
        } else {
            seen.assign(rows.size(), 0);
        }
    }
    int count(int i) {
        if (!table) {
            int k = 0;
            each(i, [&](int) { k++; });
            return k;
        }
        table->neighbours(rows[size_t(i)], left_bits.data(), near);
        int k = 0;
        for (uint64_t w : near) k += __builtin_popcountll(w);
        return k;
    }
    template <class F>
    void each(int i, F f) {
        if (table) {
            table->neighbours(rows[size_t(i)], left_bits.data(), near);
            for_each_bit(near, f);
            return;
        }
        stamp++;
        sm_foreach_row_element(rows[size_t(i)], e) sm_foreach_col_element(A->cols[e->col_num], g) {
            int j = index[size_t(g->row_num)];
            if (left[size_t(j)] && seen[size_t(j)] != stamp) {
                seen[size_t(j)] = stamp;
                f(j);
            }
        }
        check_time_limit();
    }
    void drop(int k) {
        left[size_t(k)] = 0;
        if (table) left_bits[size_t(k) / 64] &= ~(uint64_t(1) << (k % 64));
    }

    sparse_matrix* A;
    std::vector<matrix_row*> rows;  // in row order
    std::vector<int> index;         // row number -> place in rows
    std::vector<char> left;
    std::unique_ptr<Column_bits> table;
    std::vector<uint64_t> left_bits, near;
    std::vector<unsigned> seen;
    unsigned stamp = 0;
};

}  // namespace

solution* matrix_independent_rows(sparse_matrix* A, const int* weight) {
    // Greedy: take the row with the fewest neighbours left (the first in row
    // order on ties) and drop it with its neighbours. The counts are kept as
    // rows go, not in a row-by-row intersection matrix, whose size is the
    // square of the table's rows.
    solution* indep = solution_alloc();
    if (A->nrows == 0) return indep;
    Neighbours near(A);
    const int n = int(near.rows.size());
    std::vector<int> count(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) count[size_t(i)] = near.count(i);
    std::vector<int> gone;
    for (;;) {
        int pick = -1;
        for (int i = 0; i < n; i++)
            if (near.left[size_t(i)] && (pick < 0 || count[size_t(i)] < count[size_t(pick)])) pick = i;
        if (pick < 0) break;
        matrix_row* row = near.rows[size_t(pick)];
        int cost = 1;
        if (weight) {
            cost = INT_MAX;
            sm_foreach_row_element(row, e) if (weight[e->col_num] < cost) cost = weight[e->col_num];
        }
        matrix_row_insert(indep->row, row->num);
        indep->cost += cost;
        gone.clear();
        near.each(pick, [&](int k) { gone.push_back(k); });
        for (int k : gone) near.drop(k);
        for (int k : gone) near.each(k, [&](int j) { count[size_t(j)]--; });
    }
    return indep;
}

int matrix_row_dominance(sparse_matrix* A) {
    // A row goes when another row's columns are all among its own (the shorter
    // row stays; of two equal rows the first). The rows holding all of a
    // row's columns are the intersection of its columns' sets. Rows only go,
    // so the rows left are those that no other row dominates, whatever the
    // order in which they are found.
    int before = A->nrows;
    if (before < 2) return 0;
    if (!dense(A)) {
        // Each row against the rows of its shortest column.
        for (matrix_row* r = A->first_row; r; r = r->next) {
            matrix_column* least = nullptr;
            sm_foreach_row_element(r, e) {
                matrix_column* c = A->cols[e->col_num];
                if (!least || c->length < least->length) least = c;
            }
            for (matrix_entry* e = least->first; e;) {
                matrix_entry* next = e->next_in_col;
                matrix_row* s = A->rows[e->row_num];
                if (s != r && (s->length > r->length || (s->length == r->length && s->num > r->num)) &&
                    matrix_row_contains(r, s))
                    matrix_delete_row(A, s->num);
                e = next;
            }
        }
        return before - A->nrows;
    }
    Column_bits table(A);
    const int n = int(table.rows.size());
    std::vector<uint64_t> left(table.words, 0), holding(table.words);
    for (int i = 0; i < n; i++) left[i / 64] |= uint64_t(1) << (i % 64);
    for (int i = 0; i < n; i++) {
        if (!(left[i / 64] >> (i % 64) & 1)) continue;
        matrix_row* r = table.rows[i];
        holding = left;
        sm_foreach_row_element(r, e) {
            const uint64_t* b = table.column(e->col_num);
            for (size_t w = 0; w < table.words; w++) holding[w] &= b[w];
        }
        check_time_limit();
        for_each_bit(holding, [&](int k) {
            matrix_row* s = table.rows[k];
            if (k != i && (s->length > r->length || (s->length == r->length && s->num > r->num))) {
                left[k / 64] &= ~(uint64_t(1) << (k % 64));
                matrix_delete_row(A, s->num);
            }
        });
    }
    return before - A->nrows;
}

int matrix_column_dominance(sparse_matrix* A, const int* weight) {
    int before = A->ncols;
    for (matrix_column* c = A->first_col; c;) {
        matrix_column* next = c->next;
        matrix_row* least = nullptr;
        sm_foreach_col_element(c, e) {
            matrix_row* r = A->rows[e->row_num];
            if (!least || r->length < least->length) least = r;
        }
        sm_foreach_row_element(least, e) {
            matrix_column* k = A->cols[e->col_num];
            if (k == c) continue;
            if (weight && weight[c->num] < weight[k->num]) continue;
            if (!(c->length < k->length || (c->length == k->length && c->num < k->num))) continue;
            if (!matrix_column_contains(c, k)) continue;
            matrix_delete_column(A, c->num);
            break;
        }
        c = next;
    }
    return before - A->ncols;
}

matrix_row* matrix_minimum_cover(sparse_matrix* A, const int* weight, int heuristic, int trace_depth) {
    if (A->nrows == 0) return matrix_row_alloc();
    stats = cover_search_stats();
    stats.debug = trace_depth > 0;
    stats.max_print_depth = trace_depth;
    stats.max_depth = -1;
    stats.start_time = Clock_ms();
    stats.no_branching = heuristic;
    stats.lower_bound = -1;

    int bound = 1;
    sm_foreach_col(A, c) bound += col_weight(weight, c->num);
    solution* best = min_cover(matrix_duplicate(A), solution_alloc(), weight, 0, bound, 0);

    if (stats.debug) {
        if (stats.no_branching) {
            std::printf("**** heuristic covering ...\n");
            std::printf("lower bound = %d\n", stats.lower_bound);
        }
        std::printf("cover size = %d elements\n", best ? best->row->length : 0);
        std::printf("cover cost = %d\n", best ? best->cost : 0);
        std::printf("time       = %s\n", elapsed_text());
        std::printf("components = %d\n", stats.comp_count);
        std::printf("gimpel     = %d\n", stats.gimpel_count);
        std::printf("nodes      = %d\n", stats.nodes);
        std::printf("max_depth  = %d\n", stats.max_depth);
    }

    matrix_row* result = best ? matrix_row_duplicate(best->row) : matrix_row_alloc();
    solution_free(best);
    // A row the result does not meet means the search itself went wrong:
    // end this minimizer call, not the program.
    sm_foreach_row(A, r) {
        if (!matrix_rows_intersect(r, result)) {
            std::fprintf(stderr, "Fatal error: file %s, line %d\n%s\n", "mincov", 82,
                         "mincov: internal error -- cover verification failed\n");
            minimizer_abort(1);
        }
    }
    return result;
}
