// Sparse 0/1 matrices: every element sits in a doubly linked row list and a
// doubly linked column list, both kept sorted; headers are found through
// tables indexed by number and linked in sorted order.
#include "logic/espresso/sparse.h"
#include "logic/espresso/runtime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The zero fill gives null links and zero lengths and flags, which the list code below takes as an
// empty state. It suits plain structs only, as no constructor runs.
template <class T>
T* zalloc() {
    T* p = static_cast<T*>(minimizer_alloc(sizeof(T)));
    std::memset(p, 0, sizeof(T));
    return p;
}

matrix_line* line_alloc(int num) {
    matrix_line* l = zalloc<matrix_line>();
    l->num = num;
    return l;
}

// need is an index, not a count. The table grows to need + 1 or to twice its size, whichever is
// larger: from size 8, index 8 gives 16 slots and index 40 gives 41.
void grow_table(matrix_line*** table, int* size, int need) {
    if (need < *size) return;
    int n = need + 1;
    if (2 * *size > n) n = 2 * *size;
    matrix_line** t = static_cast<matrix_line**>(minimizer_realloc(*table, sizeof(matrix_line*) * n));
    // Null means "no such line" to matrix_insert and the lookups, so new slots must not keep what
    // realloc left in them.
    for (int i = *size; i < n; i++) t[i] = nullptr;
    *table = t;
    *size = n;
}

// Insert header h into the sorted header list (first,last).
void link_header(matrix_line** first, matrix_line** last, matrix_line* h) {
    // Walks back to the last header with a smaller number: 7 goes after 5 in 2, 5, 9. Null means h
    // goes first. Callers link a number only when its table slot is empty, so no number occurs
    // twice.
    matrix_line* p = *last;
    while (p && p->num > h->num) p = p->prev;
    h->prev = p;
    h->next = p ? p->next : *first;
    if (h->next)
        h->next->prev = h;
    else
        *last = h;
    if (p)
        p->next = h;
    else
        *first = h;
}

// Only the neighbours and list ends change; the table slot, the count and the memory are left to
// the drop functions.
void unlink_header(matrix_line** first, matrix_line** last, matrix_line* h) {
    if (h->prev)
        h->prev->next = h->next;
    else
        *first = h->next;
    if (h->next)
        h->next->prev = h->prev;
    else
        *last = h->prev;
}

// Element lists: a row orders by column (next_in_row), a column by row (next_in_col).
// Tables are mostly filled in increasing order, so a place is sought from the
// end: an element that goes last is appended without a walk.
matrix_entry* row_place(const matrix_line* r, int col) {
    // Gives the last element whose column is at most col, or null. In 1, 4, 7, column 5 gives 4
    // and column 4 gives 4 itself, so callers compare the result with col to detect a duplicate.
    matrix_entry* p = r->last;
    while (p && p->col_num > col) p = p->prev_in_row;
    return p;
}

// Links e after p (first when p is null).
void row_link_after(matrix_line* r, matrix_entry* p, matrix_entry* e) {
    e->prev_in_row = p;
    // The old successor must be read before p is pointed at e below.
    e->next_in_row = p ? p->next_in_row : r->first;
    if (e->next_in_row)
        e->next_in_row->prev_in_row = e;
    else
        r->last = e;
    if (p)
        p->next_in_row = e;
    else
        r->first = e;
    r->length++;
}

// The counterpart of row_place, ordered by row number.
matrix_entry* col_place(const matrix_line* c, int row) {
    matrix_entry* p = c->last;
    while (p && p->row_num > row) p = p->prev_in_col;
    return p;
}

void col_link_after(matrix_line* c, matrix_entry* p, matrix_entry* e) {
    e->prev_in_col = p;
    e->next_in_col = p ? p->next_in_col : c->first;
    if (e->next_in_col)
        e->next_in_col->prev_in_col = e;
    else
        c->last = e;
    if (p)
        p->next_in_col = e;
    else
        c->first = e;
    c->length++;
}

// Takes e out of its row only. Inside a matrix it still hangs in its column, so that list needs
// its own unlink before e is freed, unless the whole column is going.
void row_unlink(matrix_line* r, matrix_entry* e) {
    if (e->prev_in_row)
        e->prev_in_row->next_in_row = e->next_in_row;
    else
        r->first = e->next_in_row;
    if (e->next_in_row)
        e->next_in_row->prev_in_row = e->prev_in_row;
    else
        r->last = e->prev_in_row;
    r->length--;
}

void col_unlink(matrix_line* c, matrix_entry* e) {
    if (e->prev_in_col)
        e->prev_in_col->next_in_col = e->next_in_col;
    else
        c->first = e->next_in_col;
    if (e->next_in_col)
        e->next_in_col->prev_in_col = e->prev_in_col;
    else
        c->last = e->prev_in_col;
    c->length--;
}

// Frees the header but not its elements, which must already be gone. The cleared slot makes later
// lookups report the row as absent.
void drop_row_header(sparse_matrix* A, matrix_row* r) {
    unlink_header(&A->first_row, &A->last_row, r);
    A->rows[r->num] = nullptr;
    A->nrows--;
    minimizer_free(r);
}

void drop_col_header(sparse_matrix* A, matrix_column* c) {
    unlink_header(&A->first_col, &A->last_col, c);
    A->cols[c->num] = nullptr;
    A->ncols--;
    minimizer_free(c);
}

}  // namespace

// All zeros is a valid empty matrix: both tables have size 0, so lookups give null and the first
// insert allocates them.
sparse_matrix* matrix_alloc() {
    check_time_limit();
    return zalloc<sparse_matrix>();
}

void matrix_free(sparse_matrix* A) {
    if (!A) return;
    check_time_limit();
    // Each element sits in exactly one row, so the row walk frees them all and the column walk
    // below may touch headers only.
    for (matrix_row* r = A->first_row; r;) {
        for (matrix_entry* e = r->first; e;) {
            matrix_entry* n = e->next_in_row;
            minimizer_free(e);
            e = n;
        }
        matrix_row* n = r->next;
        minimizer_free(r);
        r = n;
    }
    for (matrix_column* c = A->first_col; c;) {
        matrix_column* n = c->next;
        minimizer_free(c);
        c = n;
    }
    minimizer_free(A->rows);
    minimizer_free(A->cols);
    minimizer_free(A);
}

// Copies positions only; flags and user_word start at zero in the copy. Sizing the tables first
// spares regrowth, and visiting rows and columns in increasing order means each element is
// appended to its lists.
sparse_matrix* matrix_duplicate(const sparse_matrix* A) {
    sparse_matrix* B = matrix_alloc();
    if (A->last_row) matrix_resize(B, A->last_row->num, A->last_col ? A->last_col->num : 0);
    sm_foreach_row(A, r) sm_foreach_row_element(r, e) matrix_insert(B, e->row_num, e->col_num);
    return B;
}

// row and col are the largest numbers to be held, not counts. Tables never shrink.
void matrix_resize(sparse_matrix* A, int row, int col) {
    grow_table(&A->rows, &A->rows_size, row);
    grow_table(&A->cols, &A->cols_size, col);
}

// Returns the element at (row, col), creating it and any missing header. Both numbers must be zero
// or more, as they index the tables directly.
matrix_entry* matrix_insert(sparse_matrix* A, int row, int col) {
    check_time_limit();
    matrix_resize(A, row, col);
    matrix_row* r = A->rows[row];
    if (!r) {
        r = A->rows[row] = line_alloc(row);
        link_header(&A->first_row, &A->last_row, r);
        A->nrows++;
    }
    matrix_entry* before = row_place(r, col);
    // An existing element is returned unchanged, before anything is added to the column, so
    // inserting twice is harmless.
    if (before && before->col_num == col) return before;
    matrix_column* c = A->cols[col];
    if (!c) {
        c = A->cols[col] = line_alloc(col);
        link_header(&A->first_col, &A->last_col, c);
        A->ncols++;
    }
    matrix_entry* e = zalloc<matrix_entry>();
    e->row_num = row;
    e->col_num = col;
    row_link_after(r, before, e);
    col_link_after(c, col_place(c, row), e);
    return e;
}

// Searches the shorter of the two lists: with 3 elements in the row and 50 in the column, it walks
// the row. Numbers outside the tables give null.
matrix_entry* matrix_find(const sparse_matrix* A, int row, int col) {
    matrix_row* r = matrix_get_row(A, row);
    matrix_column* c = matrix_get_col(A, col);
    if (!r || !c) return nullptr;
    return r->length <= c->length ? matrix_row_find(r, col) : matrix_column_find(c, row);
}

// e must belong to A and is invalid afterwards. The headers are looked up first because their
// numbers are read from e.
void matrix_remove_entry(sparse_matrix* A, matrix_entry* e) {
    matrix_row* r = A->rows[e->row_num];
    matrix_column* c = A->cols[e->col_num];
    row_unlink(r, e);
    col_unlink(c, e);
    minimizer_free(e);
    // A line that loses its last element leaves the matrix, so headers linked in a matrix always
    // have elements.
    if (r->length == 0) drop_row_header(A, r);
    if (c->length == 0) drop_col_header(A, c);
}

void matrix_delete_row(sparse_matrix* A, int row) {
    matrix_row* r = matrix_get_row(A, row);
    if (!r) return;
    for (matrix_entry* e = r->first; e;) {
        matrix_entry* n = e->next_in_row;
        matrix_column* c = A->cols[e->col_num];
        // Only the column needs unlinking, since the whole row disappears. The successor was saved
        // above because e is freed next.
        col_unlink(c, e);
        minimizer_free(e);
        if (c->length == 0) drop_col_header(A, c);
        e = n;
    }
    drop_row_header(A, r);
}

// Mirrors matrix_delete_row: rows left without elements vanish along with the column.
void matrix_delete_column(sparse_matrix* A, int col) {
    matrix_column* c = matrix_get_col(A, col);
    if (!c) return;
    for (matrix_entry* e = c->first; e;) {
        matrix_entry* n = e->next_in_col;
        matrix_row* r = A->rows[e->row_num];
        row_unlink(r, e);
        minimizer_free(e);
        if (r->length == 0) drop_row_header(A, r);
        e = n;
    }
    drop_col_header(A, c);
}

matrix_row* matrix_row_alloc() { return line_alloc(0); }

// For free-standing rows only: elements of a matrix row are also linked into columns, which would
// keep pointers to freed memory.
void matrix_row_free(matrix_row* r) {
    if (!r) return;
    for (matrix_entry* e = r->first; e;) {
        matrix_entry* n = e->next_in_row;
        minimizer_free(e);
        e = n;
    }
    minimizer_free(r);
}

matrix_row* matrix_row_duplicate(const matrix_row* r) {
    matrix_row* d = matrix_row_alloc();
    // The number must be set before the inserts, which copy it into each element's row_num.
    d->num = r->num;
    sm_foreach_row_element(r, e) matrix_row_insert(d, e->col_num);
    return d;
}

matrix_entry* matrix_row_find(const matrix_row* r, int col) {
    // The list is sorted, so the search can stop at the first larger column.
    for (matrix_entry* e = r->first; e && e->col_num <= col; e = e->next_in_row)
        if (e->col_num == col) return e;
    return nullptr;
}

// Links the element into the row alone, with null column links, so it must not be used on a row
// inside a matrix.
matrix_entry* matrix_row_insert(matrix_row* r, int col) {
    matrix_entry* before = row_place(r, col);
    if (before && before->col_num == col) return before;
    matrix_entry* e = zalloc<matrix_entry>();
    e->row_num = r->num;
    e->col_num = col;
    row_link_after(r, before, e);
    return e;
}

void matrix_row_remove(matrix_row* r, int col) {
    matrix_entry* e = matrix_row_find(r, col);
    if (!e) return;
    row_unlink(r, e);
    minimizer_free(e);
}

// Tests whether r2 holds every column of r1, not the reverse: {2, 5} against {1, 2, 4, 5} gives 1,
// the other way round 0. An empty r1 gives 1. Both lists are sorted, so one pass is enough.
int matrix_row_contains(const matrix_row* r1, const matrix_row* r2) {
    check_time_limit();
    const matrix_entry* q = r2->first;
    for (const matrix_entry* p = r1->first; p; p = p->next_in_row) {
        while (q && q->col_num < p->col_num) q = q->next_in_row;
        if (!q || q->col_num != p->col_num) return 0;
    }
    return 1;
}

int matrix_rows_intersect(const matrix_row* r1, const matrix_row* r2) {
    const matrix_entry *p = r1->first, *q = r2->first;
    // Advances whichever side has the smaller column: for {1, 4} and {2, 4}, p moves to 4, then q
    // does, and they match. An empty row meets nothing.
    while (p && q) {
        if (p->col_num == q->col_num) return 1;
        if (p->col_num < q->col_num)
            p = p->next_in_row;
        else
            q = q->next_in_row;
    }
    return 0;
}

matrix_column* matrix_column_alloc() { return line_alloc(0); }

void matrix_column_free(matrix_column* c) {
    if (!c) return;
    for (matrix_entry* e = c->first; e;) {
        matrix_entry* n = e->next_in_col;
        minimizer_free(e);
        e = n;
    }
    minimizer_free(c);
}

matrix_entry* matrix_column_find(const matrix_column* c, int row) {
    for (matrix_entry* e = c->first; e && e->row_num <= row; e = e->next_in_col)
        if (e->row_num == row) return e;
    return nullptr;
}

// Column counterpart of matrix_row_insert: c->num becomes the element's col_num, and no row list
// is touched.
matrix_entry* matrix_column_insert(matrix_column* c, int row) {
    matrix_entry* before = col_place(c, row);
    if (before && before->row_num == row) return before;
    matrix_entry* e = zalloc<matrix_entry>();
    e->row_num = row;
    e->col_num = c->num;
    col_link_after(c, before, e);
    return e;
}

// As matrix_row_contains: 1 when every row of c1 is also in c2.
int matrix_column_contains(const matrix_column* c1, const matrix_column* c2) {
    check_time_limit();
    const matrix_entry* q = c2->first;
    for (const matrix_entry* p = c1->first; p; p = p->next_in_col) {
        while (q && q->row_num < p->row_num) q = q->next_in_col;
        if (!q || q->row_num != p->row_num) return 0;
    }
    return 1;
}

void matrix_write(FILE* fp, const sparse_matrix* A) {
    sm_foreach_row(A, r) sm_foreach_row_element(r, e) std::fprintf(fp, "%d %d\n", e->row_num, e->col_num);
}

std::string matrix_print_text(const sparse_matrix* A) {
    std::string s;
    int last = A->last_col ? A->last_col->num : -1;
    // Adds one header line with a single decimal digit of each column number: column 57 shows 5
    // for div 10 and 7 for div 1. The four spaces match the width of the "%3d:" row labels.
    auto digits = [&](int div) {
        s += "    ";
        for (int c = 0; c <= last; c++) s += char('0' + (c / div) % 10);
        s += "\n";
    };
    if (last >= 100) digits(100);
    if (last >= 10) digits(10);
    digits(1);
    s += "    ";
    for (int c = 0; c <= last; c++) s += "-";
    s += "\n";
    sm_foreach_row(A, r) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d:", r->num);
        s += buf;
        const matrix_entry* e = r->first;
        for (int c = 0; c <= last; c++) {
            // e moves on only when its column is printed, which works because the row is sorted.
            if (e && e->col_num == c) {
                s += "1";
                e = e->next_in_row;
            } else {
                s += ".";
            }
        }
        s += "\n";
    }
    return s;
}

// Splits A when its rows fall into groups sharing no column. L receives the group of the first row
// and R all the rest, which may hold several groups. Rows {0,1}, {1,2}, {5} put the first two in
// L. On 1 the caller owns both copies; on 0 both are null. A keeps its elements, but its flags are
// overwritten.
int matrix_block_partition(sparse_matrix* A, sparse_matrix** L, sparse_matrix** R) {
    *L = *R = nullptr;
    if (A->nrows == 0) return 0;
    sm_foreach_row(A, r) r->flag = 0;
    sm_foreach_col(A, c) c->flag = 0;
    int rows_seen = 0, cols_seen = 0;
    // Depth-first walk alternating between rows and their columns.
    std::vector<std::pair<bool, matrix_line*>> stack;
    A->first_row->flag = 1;
    rows_seen++;
    stack.push_back({true, A->first_row});
    while (!stack.empty()) {
        auto top = stack.back();
        stack.pop_back();
        if (top.first) {
            sm_foreach_row_element(top.second, e) {
                matrix_column* c = A->cols[e->col_num];
                if (!c->flag) {
                    // Marking at the push, not at the pop, keeps a line from being stacked twice.
                    c->flag = 1;
                    cols_seen++;
                    stack.push_back({false, c});
                }
            }
        } else {
            sm_foreach_col_element(top.second, e) {
                matrix_row* r = A->rows[e->row_num];
                if (!r->flag) {
                    r->flag = 1;
                    rows_seen++;
                    stack.push_back({true, r});
                }
            }
        }
    }
    // Every row or column was reached from the first row, so there is only one block.
    if (rows_seen == A->nrows || cols_seen == A->ncols) return 0;
    *L = matrix_alloc();
    *R = matrix_alloc();
    sm_foreach_row(A, r) {
        sparse_matrix* M = r->flag ? *L : *R;
        sm_foreach_row_element(r, e) matrix_insert(M, e->row_num, e->col_num);
    }
    return 1;
}
