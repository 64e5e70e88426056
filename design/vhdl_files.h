// FILE objects of a design (FILE declarations of mode OUT and IN): objects
// that hold the expression naming the external file and, once opened, a
// stream on it.  "STD_OUTPUT" and "STD_INPUT" stand for the program's own
// standard streams.
//
// A design file comes from outside, and the names its FILE objects give must
// not let it write anywhere on the machine: files are opened only in the
// directory of the run's output (set by the run; the current directory until
// then), and a name with a directory part is refused (E750 naming it).
#pragma once

#include <iosfwd>

#include "design/variable_symbol.h"
#include "foundation/frame/text_msg.h"

extern Text_msg File_E750;  // the file cannot be opened: its name
extern Text_msg File_E751;  // writing failed: the file name
extern Text_msg File_E753;  // the file name is no character string

#define FILE_E750_TEXT "Can't open file '%s'."
#define FILE_E751_TEXT "Error writing file '%s'."
#define FILE_E753_TEXT "The file name is no character string."

// The directory in which FILE objects open their files (copied); null goes
// back to the current directory.
void Set_vhdl_file_directory(const char* directory);
const char* Vhdl_file_directory();

// The name a file name expression gives (a new string), or error E753 at
// the expression and null.
char* Resolve_file_name(Expr_node* file_name);

class VHDL_outfile : public Variable_symbol {
    ZYRA_PERSISTENT(VHDL_outfile)
public:
    VHDL_outfile() = default;
    // Takes over the name and the reference to the file name expression.
    VHDL_outfile(char* name, Vsymbol* type, Expr_node* file_name);
    ~VHDL_outfile() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    void print_declaration(std::ostream& os) override;
    // Closes the file; nothing else (a file has no value).
    void initialize(Handle_function* handler) override;

    int open();
    void close();
    // One line: the expression's value as VHDL text (bare), then a newline;
    // opens the file first when it is closed.
    int write_line(Expr_node* expr);

    std::ostream* stream = nullptr;  // owned unless it is the standard output
    Expr_node* file_name = nullptr;  // one reference
    char* resolved_name = nullptr;   // owned; null while closed
};

class VHDL_infile : public Variable_symbol {
    ZYRA_PERSISTENT(VHDL_infile)
public:
    VHDL_infile() = default;
    VHDL_infile(char* name, Vsymbol* type, Expr_node* file_name);
    ~VHDL_infile() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    void print_declaration(std::ostream& os) override;
    void initialize(Handle_function* handler) override;

    int open();
    void close();

    std::istream* stream = nullptr;  // owned unless it is the standard input
    Expr_node* file_name = nullptr;  // one reference
    char* resolved_name = nullptr;   // owned; null while closed
};

// Enrols the two classes (called by the design model's registration).
void Register_vhdl_file_classes();
