/*
 * Gives a design's FILE objects their streams: each object keeps an expression for the external
 * name and opens a stream from it when asked. Opening goes from open() through Open_stream to
 * Resolve_file_name, which evaluates a copy of the expression to a string; the result then selects
 * a standard stream or a path in the one directory that the objects of both classes share. That
 * directory is read at each opening, so changing it leaves streams that are already open alone.
 * close(), initialize() and the destructors all end in the closed state, from which open() can
 * start again.
 */
#include "design/vhdl_files.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "design/aggregate_expr.h"
#include "design/expr_node.h"
#include "design/node_reading.h"
#include "design/tokens.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_registration.h"

Text_msg File_E750("E750", FILE_E750_TEXT);
Text_msg File_E751("E751", FILE_E751_TEXT);
Text_msg File_E753("E753", FILE_E753_TEXT);

Metaclass VHDL_outfile::class_record;
Metaclass VHDL_infile::class_record;

namespace {

struct Vhdl_file_state {
    std::string directory;  // empty: the current directory
};
Vhdl_file_state file_state;

// The path of a plain file name in the run's output directory; 0 for a name
// that would leave it.
int Path_in_directory(const char* name, std::string& path) {
    // Refuses an empty name, one containing a slash, and the two dot names. With directory "out",
    // "a.txt" gives "out/a.txt", while "sub/a.txt" and ".." give 0 and leave path unchanged.
    if (!*name || std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return 0;
    path = file_state.directory.empty() ? std::string(name) : file_state.directory + "/" + name;
    return 1;
}

void Print_file_name(std::ostream& os, const Expr_node* file_name) {
    // Nothing is printed for a name expression that is null or still pending in the store, since
    // neither can be called. The 1 asks for the bare text, because the declaration supplies its
    // own quotes.
    if (file_name && !Poly_read::is_pending(file_name)) file_name->print_vhdl(os, 1);
}

void Print_file_declaration(std::ostream& os, const Vsymbol* file, const char* mode, const Expr_node* file_name) {
    os << "FILE " << (file->name() ? file->name() : "") << ":"
       << (file->type && file->type->name() ? file->type->name() : "") << mode << '"';
    Print_file_name(os, file_name);
    os << '"' << ";\n";
}

// A copy of the expression, evaluated without a handler (one reference).
Expr_node* Evaluated_copy(const Expr_node* expr) {
    // The clone keeps the design's own expression unchanged by the evaluation. evaluate() may
    // return the clone itself or another node; the clone is released only in the second case, so
    // the caller has exactly one reference to release.
    Expr_node* copy = expr->clone();
    Expr_node* evaluated = copy->evaluate(nullptr, 0);
    if (evaluated != copy) copy->release();
    return evaluated;
}

// Opens the named file (File: the file stream class) or selects the standard
// stream; 0 with an error when the name cannot be resolved or opened.
template <class File, class Stream>
int Open_stream(Expr_node* file_name, char*& resolved_name, Stream*& stream, const char* standard_name,
                Stream* standard, std::ios::openmode mode) {
    // An open stream is kept as it is, so a second open() neither truncates an output nor rewinds
    // an input.
    if (stream) return 1;
    // A failed opening leaves its name behind, so the old text is freed before a new one is
    // stored.
    Safe_free(resolved_name);
    resolved_name = Resolve_file_name(file_name);
    if (!resolved_name) return 0;
    // The standard names are compared before any path is built, so "STD_OUTPUT" never becomes a
    // file in the directory.
    if (!std::strcmp(resolved_name, standard_name)) {
        stream = standard;
        return 1;
    }
    std::string path;
    if (Path_in_directory(resolved_name, path)) {
        File* file = new File(path, mode | std::ios::binary);
        if (*file) {
            stream = file;
            return 1;
        }
        delete file;
    }
    // Reached both for a refused name and for a file that would not open; the two cases give the
    // same E750.
    Tree_node::error(file_name, File_E750, FILE_E750_TEXT, resolved_name);
    return 0;
}

std::ostream& Print_file_object(std::ostream& os, const Vsymbol* file, const Expr_node* file_name) {
    file->Vsymbol::print(os) << "  File name:  ";
    Print_file_name(os, file_name);
    return os;
}

}  // namespace

void Set_vhdl_file_directory(const char* directory) { file_state.directory = directory ? directory : ""; }

const char* Vhdl_file_directory() { return file_state.directory.empty() ? "." : file_state.directory.c_str(); }

char* Resolve_file_name(Expr_node* file_name) {
    char* name = nullptr;
    if (file_name) {
        Expr_node* value = Evaluated_copy(file_name);
        if (const Aggregate_expr* text = Cast_to<Aggregate_expr>(value)) name = text->string_value();
        // The string taken from the aggregate is a text of its own, so the evaluated node can go
        // before the name is returned.
        Release_node(value);
    }
    if (!name) Tree_node::error(file_name, File_E753, FILE_E753_TEXT);
    return name;
}

VHDL_outfile::VHDL_outfile(char* name, Vsymbol* type, Expr_node* file_name)
    : Variable_symbol(name, Kind_file, type, nullptr, Mode_out, 0), file_name(file_name) {}

VHDL_outfile::~VHDL_outfile() {
    close();
    // A pointer that the store still reports as pending is not a node yet and must not be
    // released.
    if (!Poly_read::is_pending(file_name)) Release_node(file_name);
}

void VHDL_outfile::write_poly(Poly_write* w) const { Expr_node::write_ptr(w, file_name); }

void VHDL_outfile::read_poly(Poly_read* r) {
    // Only the name expression is stored. The stream and the resolved name belong to a running
    // program, so an object read back starts closed.
    Read_held_node(r, this, file_name);
    stream = nullptr;
    resolved_name = nullptr;
}

std::ostream& VHDL_outfile::print(std::ostream& os) const { return Print_file_object(os, this, file_name); }

void VHDL_outfile::print_declaration(std::ostream& os) { Print_file_declaration(os, this, " IS OUT ", file_name); }

// The next write_line opens the file again with trunc, so initializing makes the output start from
// empty.
void VHDL_outfile::initialize(Handle_function*) { close(); }

int VHDL_outfile::open() {
    return Open_stream<std::ofstream>(file_name, resolved_name, stream, "STD_OUTPUT", &std::cout,
                                      std::ios::out | std::ios::trunc);
}

void VHDL_outfile::close() {
    if (stream) {
        // The flush also covers standard output, which is not deleted here because the program
        // owns it.
        stream->flush();
        if (stream != &std::cout) delete stream;
    }
    stream = nullptr;
    Safe_free(resolved_name);
    resolved_name = nullptr;
}

int VHDL_outfile::write_line(Expr_node* expr) {
    // When opening fails, open() has already reported the error, so only 0 is returned.
    if (!stream && !open()) return 0;
    // A null expression writes an empty line.
    if (expr) {
        Expr_node* value = Evaluated_copy(expr);
        value->print_vhdl(*stream, 1);
        value->release();
    }
    // Flushed line by line, so that a full disk shows at the line that failed.
    *stream << '\n' << std::flush;
    // The stream stays open in its failed state, so later calls also end here and return 0 until
    // close() drops it.
    if (!*stream) {
        Tree_node::error(expr, File_E751, FILE_E751_TEXT, resolved_name);
        return 0;
    }
    return 1;
}

VHDL_infile::VHDL_infile(char* name, Vsymbol* type, Expr_node* file_name)
    : Variable_symbol(name, Kind_file, type, nullptr, Mode_in, 0), file_name(file_name) {}

VHDL_infile::~VHDL_infile() {
    close();
    if (!Poly_read::is_pending(file_name)) Release_node(file_name);
}

void VHDL_infile::write_poly(Poly_write* w) const { Expr_node::write_ptr(w, file_name); }

void VHDL_infile::read_poly(Poly_read* r) {
    Read_held_node(r, this, file_name);
    stream = nullptr;
    resolved_name = nullptr;
}

std::ostream& VHDL_infile::print(std::ostream& os) const { return Print_file_object(os, this, file_name); }

void VHDL_infile::print_declaration(std::ostream& os) { Print_file_declaration(os, this, " IS IN ", file_name); }

// The next open() makes a new stream, so a named file is read from its beginning again.
void VHDL_infile::initialize(Handle_function*) { close(); }

int VHDL_infile::open() {
    return Open_stream<std::ifstream>(file_name, resolved_name, stream, "STD_INPUT", &std::cin, std::ios::in);
}

void VHDL_infile::close() {
    if (stream && stream != &std::cin) delete stream;
    stream = nullptr;
    Safe_free(resolved_name);
    resolved_name = nullptr;
}

void Register_vhdl_file_classes() {
    // Each class is enrolled before it is linked to its parent class.
    Enroll_class<VHDL_outfile>("VHDL_outfile");
    Enroll_parent<VHDL_outfile, Variable_symbol>();
    Enroll_class<VHDL_infile>("VHDL_infile");
    Enroll_parent<VHDL_infile, Variable_symbol>();
}
