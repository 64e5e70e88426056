// The design builder of the tests: reads a recipe (README.md describes the
// language) and builds the design unit that the analyser would have made of
// the same declarations, on top of the prelude of standard symbols that
// every design carries.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

class Design_unit;
class Expr_node;
class Symbol_table;

// A recipe that cannot be built: the text names the file and line.
class Recipe_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The standard symbols, std_logic, the null type, the predefined attribute
// names and the attribute declarations the system looks up by name
// (devices.dat's "hierarchy_atts" included, so VANTREL_DIR must lead to it).
void Declare_prelude(Symbol_table* table);

// Builds the design of a recipe file (of one unit); throws Recipe_error.  The unit's
// table is the primary table; the recipe's name is the only entry of a new
// source-name table, which becomes the process's (The_design_sources) and
// which the caller deletes when it is done with the unit.
Design_unit* Build_recipe(const std::string& recipe_path);
// The same from recipe text (`name` is used in messages and as the source
// file name; the text's first line has the number given).
Design_unit* Build_recipe_text(const std::string& text, const std::string& name, int first_line = 1);

// The text of a recipe file; throws Recipe_error.
std::string Read_recipe(const std::string& path);

// A recipe of several units: each `design` line after the first begins the
// text of another unit, which is built on a prelude of its own.
struct Recipe_unit {
    std::string text;
    int first_line = 1;  // of the text in the recipe
};
std::vector<Recipe_unit> Split_recipe_units(const std::string& text);

// One expression of the recipe language over the names of a table (for
// tools and tests that build expressions from text); throws Recipe_error
// with `where` in the message.  The result carries one reference.
Expr_node* Parse_recipe_expression(Symbol_table* table, const std::string& text, const std::string& where);

// Writes the three groups of a design file (an empty list, the subprogram
// bodies, the unit) with the header of program version "R4.05".
void Write_design_file(const Design_unit* unit, const std::string& path);
