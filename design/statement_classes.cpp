// Registration of the statement classes and of the bodies of architectures
// and subprograms.
#include "design/aong.h"
#include "design/compound_statements.h"
#include "design/statements.h"
#include "foundation/store/store_registration.h"

void Register_statement_classes() {
    // A repeated call returns at once, so several users may ask for the registration without
    // enrolling a class twice.
    static bool done = false;
    if (done) return;
    done = true;

    // Each class is enrolled under its name before it is tied to its parent, and a parent from
    // this list is enrolled ahead of its children: Hier_statement before Block_statement,
    // Loop_statement before Generate_statement. Keep to this order when adding a class.
    Enroll_class<Statement>("Statement");
    Enroll_parent<Statement, Tree_node>();
    Enroll_class<Process_clause>("Process_clause");
    Enroll_parent<Process_clause, Statement>();
    Enroll_class<Process_statement>("Process_statement");
    Enroll_parent<Process_statement, Statement>();
    Enroll_class<Hier_statement>("Hier_statement");
    Enroll_parent<Hier_statement, Statement>();
    Enroll_class<Block_statement>("Block_statement");
    // The parent is the direct base, not Statement: label and instance number are written by
    // Hier_statement, and Block_statement writes just its own fields.
    Enroll_parent<Block_statement, Hier_statement>();
    Enroll_class<Component>("Component");
    Enroll_parent<Component, Statement>();
    Enroll_class<Simple_assignment_statement>("Simple_assignment_statement");
    Enroll_parent<Simple_assignment_statement, Statement>();
    Enroll_class<Null_statement>("Null_statement");
    Enroll_parent<Null_statement, Statement>();
    Enroll_class<Wait_statement>("Wait_statement");
    Enroll_parent<Wait_statement, Statement>();
    Enroll_class<Assert_statement>("Assert_statement");
    Enroll_parent<Assert_statement, Statement>();
    Enroll_class<Procedure_call>("Procedure_call");
    Enroll_parent<Procedure_call, Statement>();
    Enroll_class<Return_statement>("Return_statement");
    Enroll_parent<Return_statement, Statement>();

    Enroll_class<Arch_subprog_body>("Arch_subprog_body");
    // A body is no statement, so its parent is Tree_node, unlike the classes around it.
    Enroll_parent<Arch_subprog_body, Tree_node>();
    Enroll_class<Exit_next_statement>("Exit_next_statement");
    Enroll_parent<Exit_next_statement, Statement>();
    Enroll_class<Loop_statement>("Loop_statement");
    Enroll_parent<Loop_statement, Statement>();
    Enroll_class<Generate_statement>("Generate_statement");
    // Generate_statement hangs under Loop_statement, one level deeper than its neighbours.
    Enroll_parent<Generate_statement, Loop_statement>();
    Enroll_class<Parameter_specification>("Parameter_specification");
    Enroll_parent<Parameter_specification, Statement>();
    Enroll_class<Case_statement>("Case_statement");
    Enroll_parent<Case_statement, Statement>();
    Enroll_class<Case_statement_alternative>("Case_statement_alternative");
    Enroll_parent<Case_statement_alternative, Statement>();
    Enroll_class<If_statement>("If_statement");
    Enroll_parent<If_statement, Statement>();
    Enroll_class<Elseif_clause>("Elseif_clause");
    Enroll_parent<Elseif_clause, Statement>();

    Enroll_class<Aong>("Aong");
    // Aong takes its place among the statements, so code working on Statement covers it too.
    Enroll_parent<Aong, Statement>();
}
