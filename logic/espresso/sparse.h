// Sparse 0/1 matrices for the minimizer's covering problems, and the
// branch-and-bound minimum cover that solves them.
#pragma once

#include <cstdio>
#include <string>

struct matrix_entry {
    int row_num;
    int col_num;
    matrix_entry *next_in_col, *prev_in_col;  // neighbours in the same column
    matrix_entry *next_in_row, *prev_in_row;  // neighbours in the same row
    int user_word;
};

// Row and column headers share one layout. A row links its elements through
// next_in_row in increasing column order; a column links them through
// next_in_col in increasing row order.
struct matrix_line {
    int num;
    int length;
    int flag;
    matrix_entry *first, *last;
    matrix_line *next, *prev;
    int user_word;
};
typedef matrix_line matrix_row;
typedef matrix_line matrix_column;

struct sparse_matrix {
    matrix_row** rows;
    int rows_size;
    matrix_column** cols;
    int cols_size;
    matrix_row *first_row, *last_row;
    int nrows;
    matrix_column *first_col, *last_col;
    int ncols;
    int user_word;
};

struct solution {
    matrix_row* row;  // chosen columns, as a free-standing row
    int cost;
};

sparse_matrix* matrix_alloc();
void matrix_free(sparse_matrix* A);
sparse_matrix* matrix_duplicate(const sparse_matrix* A);
void matrix_resize(sparse_matrix* A, int row, int col);
matrix_entry* matrix_insert(sparse_matrix* A, int row, int col);
matrix_entry* matrix_find(const sparse_matrix* A, int row, int col);
void matrix_remove_entry(sparse_matrix* A, matrix_entry* e);
void matrix_delete_row(sparse_matrix* A, int row);
void matrix_delete_column(sparse_matrix* A, int col);
inline matrix_row* matrix_get_row(const sparse_matrix* A, int r) {
    return (r >= 0 && r < A->rows_size) ? A->rows[r] : nullptr;
}
inline matrix_column* matrix_get_col(const sparse_matrix* A, int c) {
    return (c >= 0 && c < A->cols_size) ? A->cols[c] : nullptr;
}

// Free-standing rows and columns used as sorted sets of numbers.
matrix_row* matrix_row_alloc();
void matrix_row_free(matrix_row* r);
matrix_row* matrix_row_duplicate(const matrix_row* r);
matrix_entry* matrix_row_insert(matrix_row* r, int col);
void matrix_row_remove(matrix_row* r, int col);
matrix_entry* matrix_row_find(const matrix_row* r, int col);
int matrix_row_contains(const matrix_row* r1, const matrix_row* r2);
int matrix_rows_intersect(const matrix_row* r1, const matrix_row* r2);
matrix_column* matrix_column_alloc();
void matrix_column_free(matrix_column* c);
matrix_entry* matrix_column_insert(matrix_column* c, int row);
matrix_entry* matrix_column_find(const matrix_column* c, int row);
int matrix_column_contains(const matrix_column* c1, const matrix_column* c2);

void matrix_write(FILE* fp, const sparse_matrix* A);
std::string matrix_print_text(const sparse_matrix* A);
int matrix_block_partition(sparse_matrix* A, sparse_matrix** L, sparse_matrix** R);

// The minimum cover, its partial solutions and the dominance reductions are
// in mincov.cpp.
solution* solution_alloc();
void solution_free(solution* s);
solution* solution_dup(const solution* s);
void solution_accept(solution* s, sparse_matrix* A, const int* weight, int col);
void solution_reject(solution* s, sparse_matrix* A, const int* weight, int col);
void solution_add(solution* s, const int* weight, int col);

matrix_row* matrix_minimum_cover(sparse_matrix* A, const int* weights, int heuristic, int trace_depth);
solution* matrix_independent_rows(sparse_matrix* A, const int* weights);

// Row and column dominance of a covering table.
int matrix_row_dominance(sparse_matrix* A);
int matrix_column_dominance(sparse_matrix* A, const int* weights);

// Iteration helpers.
#define sm_foreach_row(A, r) for (matrix_row* r = (A)->first_row; r; r = r->next)
#define sm_foreach_col(A, c) for (matrix_column* c = (A)->first_col; c; c = c->next)
#define sm_foreach_row_element(r, e) for (matrix_entry* e = (r)->first; e; e = e->next_in_row)
#define sm_foreach_col_element(c, e) for (matrix_entry* e = (c)->first; e; e = e->next_in_col)
