// The synthesis statement classes: one subclass for each statement class
// that the elaboration visitor walks.  Each adds no field and overrides only
// accept, which hands the statement to its visit operation (unless one of
// its expressions nests past the limit, E484); read, written, printed and
// checked, it is its base.  The design-file reader creates them
// wherever a file names the base class (the translation table below).
#pragma once

#include "design/aong.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "foundation/frame/text_msg.h"

class Poly_translate;

class Block_vhsyn : public Block_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Block_vhsyn)
public:
    using Block_statement::Block_statement;
    void accept(To_pld* visitor) override;
};

class Process_clause_vhsyn : public Process_clause {
    ZYRA_PERSISTENT_NO_FIELDS(Process_clause_vhsyn)
public:
    void accept(To_pld* visitor) override;
};

class Process_vhsyn : public Process_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Process_vhsyn)
public:
    using Process_statement::Process_statement;
    void accept(To_pld* visitor) override;
};

class Port_map_vhsyn : public Port_map {
    ZYRA_PERSISTENT_NO_FIELDS(Port_map_vhsyn)
public:
    using Port_map::Port_map;
    void accept(To_pld* visitor) override;
};

// Its accept resolves the target first: the object the target names, at the
// end of its mapping chain, as the synthesizer sees it (an integer as its
// bit vector, a state object as the visitor's state variable, unless -%sim).
class Simple_assignment_vhsyn : public Simple_assignment_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Simple_assignment_vhsyn)
public:
    using Simple_assignment_statement::Simple_assignment_statement;
    void accept(To_pld* visitor) override;
};

class Aong_vhsyn : public Aong {
    ZYRA_PERSISTENT_NO_FIELDS(Aong_vhsyn)
public:
    using Aong::Aong;
    void accept(To_pld* visitor) override;
};

class Wait_vhsyn : public Wait_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Wait_vhsyn)
public:
    using Wait_statement::Wait_statement;
    void accept(To_pld* visitor) override;
};

class Assert_vhsyn : public Assert_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Assert_vhsyn)
public:
    using Assert_statement::Assert_statement;
    void accept(To_pld* visitor) override;
};

// Registers the classes (once) and enters each (base, subclass) pair into
// the translation table; also the table that library units are read with.
void Register_vhsyn_statements();
// The translation table built by Register_vhsyn_statements (null before).
Poly_translate* Vhsyn_translation();

extern Text_msg Vhsyn_E427;  // an assignment whose target names no object
#define VHSYN_E427_TEXT "The target of the assignment names no object."
extern Text_msg Vhsyn_E481;  // an assignment to a variable (its name)
#define VHSYN_E481_TEXT \
    "The variable '%s' is assigned: synthesis reads a variable only as its initial value; make it a signal."
