// The main program of vhsyn: the start of a run (command line, report
// file, message texts, run header), the second option pass into the
// synthesis lists and flag word, the reading of the design file, the
// synthesis entry, and the summary at the end of the run.
#pragma once

#include "foundation/frame/text_msg.h"

class Design_unit;

// The program's main function (what the program entry calls).
int vhsyn_main(int argc, char** argv);

// The run as a guard object: its constructor starts the run, its
// destructor writes the summary and closes the report file.
class Vhdl_init {
public:
    Vhdl_init(Text_msg& title, int argc, char** argv);
    ~Vhdl_init();
    Vhdl_init(const Vhdl_init&) = delete;
    Vhdl_init& operator=(const Vhdl_init&) = delete;
};

// Second option pass, design file, synthesis.
void Read_and_synthesize(int argc, char** argv);
// One option of the second pass: the letter as Option_letter gives it, and
// the text after the letter.
void Set_synthesis_option(int letter, const char* rest);

// The run's switches besides the lists and the flag word.
struct Synthesis_run_state {
    const char* input_name = nullptr;  // null when the command line names none
    const char* program_name = nullptr;
    int design_dump = 0;             // -%A
    int symbol_table_dump = 0;       // -%S
    int memory_report = 0;           // -%MR
    bool message_file_read = false;  // at most once per process
    // The design read, once it is whole (the process ends without freeing
    // it; a process that runs many designs frees it with Design_unit's
    // destructor).
    Design_unit* unit = nullptr;
};
Synthesis_run_state& The_synthesis_run();
// A new run: the switches, the lists and the flag word (the message file
// stays read); for tests.
void Reset_synthesis_run();

extern Text_msg Run_E302;  // the title of the run
extern Text_msg Run_E455;  // a design file without a design unit: file
#define RUN_E302_TEXT "Synthesis and optimization"
#define RUN_E455_TEXT "The design file '%s' holds no design unit."
