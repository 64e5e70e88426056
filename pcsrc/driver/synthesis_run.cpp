#include "pcsrc/driver/synthesis_run.h"

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "design/design_unit.h"
#include "design/node_messages.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/source_names.h"
#include "fpga/to_qdf.h"
#include "pcsrc/driver/synthesis_entry.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/synrun/run_lists.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

Text_msg Run_E302("E302", RUN_E302_TEXT);
Text_msg Run_E455("E455", RUN_E455_TEXT);

namespace {

Text_msg No_message_file(nullptr, "Can't open message file vhdl.msg");
Text_msg Invalid_f_option(nullptr, "Invalid option -f%s command ignored.");

Synthesis_run_state Run;
std::string Input_name_text;  // the input name once it has been changed

void Set_input_name(const std::string& name) {
    Input_name_text = name;
    Run.input_name = Input_name_text.c_str();
    Set_source_name(Run.input_name);
}

const char* Title(Text_msg& title) { return title.text() ? title.text() : RUN_E302_TEXT; }

void Read_message_file() {
    if (Run.message_file_read) return;
    Run.message_file_read = true;
    std::string name = Path_join("bin", "vhdl.msg");
    std::string found;
    if (!Find_file_on_path(name.c_str(), found, nullptr, "VANTREL_DIR")) found = "vhdl.msg";
    if (Read_text_msgs(found.c_str()))
        Check_text_msgs();
    else
        Warning(No_message_file, "Can't open message file vhdl.msg");
}

// What was read and has no other holder stays for the rest of the run: the
// first group's root, whose objects later groups refer to, and all of a
// design refused for its nesting, as a refused library unit's does
// (deleting an expression nested past the limit recurses as deep).
std::vector<Object*>& Kept_for_run() {
    static std::vector<Object*>* kept = new std::vector<Object*>;
    return *kept;
}

}  // namespace

Synthesis_run_state& The_synthesis_run() { return Run; }

void Reset_synthesis_run() {
    bool read = Run.message_file_read;
    Run = Synthesis_run_state();
    Run.message_file_read = read;
    Input_name_text.clear();
    Clear_run_lists();
}

Vhdl_init::Vhdl_init(Text_msg& title, int argc, char** argv) {
    Init_memory_reserve();
    Run.input_name = Scan_command_line(argc, argv);
    Run.program_name = argc > 0 ? argv[0] : "vhsyn";
    Set_program_name(Run.program_name);
    Set_source_name(Run.input_name);
    Log_memory("At start");
    if (Run.input_name)
        Report_file_open(Run.input_name, Report_new_file, 1);
    else
        Report_file_open("zyr", Report_new_file, 0);
    Read_message_file();
    title.resolve(RUN_E302_TEXT);  // the message file's text, now that it is read
    Log_memory("After reading in text messages");

    std::time_t now = std::time(nullptr);
    char date[32] = "";
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", std::localtime(&now));
    if (Report_file.is_open()) {
        Report_file << "\n"
                    << Run.program_name << " V" << Version_text << ":  " << Title(title) << "\n"
                    << date << "\n\n";
        Report_file.flush();
    }
    if (Quiet_level < 2) {
        std::cout << Title(title) << " (" << Run.program_name << " V" << Version_text << ")\n";
        std::cout.flush();
    }
}

Vhdl_init::~Vhdl_init() {
    Clear_progress();
    if (Report_file.is_open()) {
        Report_file << "\n" << Run.program_name << ":  ";
        if (Error_count == 0)
            Report_file << "No errors.";
        else if (Error_count == 255)
            Report_file << "Program aborted.";
        else
            Report_file << Error_count << (Error_count == 1 ? " error." : " errors.");
        if (Warning_count > 0)
            Report_file << "  " << Warning_count << (Warning_count == 1 ? " warning." : " warnings.");
        if (Error_count > 0) Report_file << "\nOutput file not produced.";
        Report_file << "\n\n";
    }
    Report_file_check();
    Report_file_close();
}

void Set_synthesis_option(int letter, const char* rest) {
    if (!rest) rest = "";
    switch (letter) {
        case 'A':
            Run.design_dump = 1;
            break;
        case 'g':
        case 'G':
            Synthesis_flags |= -8;
            break;
        case 'J':
            Synthesis_flags |= -33;
            break;
        case 'M':
            if (rest[0] == 'R' || rest[0] == 'r') Run.memory_report = 1;
            break;
        case 'P':
            Synthesis_flags |= 1;
            break;
        case 'Q':
            Synthesis_flags |= -4;
            break;
        case 'R':
            Synthesis_flags |= -16;
            break;
        case 'S':
            if (rest[0] == '\0') Run.symbol_table_dump = 1;
            break;
        case 'T':
            Synthesis_flags |= -32;
            break;
        case 'u':
        case 'U':
            Synthesis_flags |= -4096;
            break;
        case 'Y':
            Synthesis_flags |= -2;
            break;
        case 'o':
            if (rest[0] == '0') Add_run_word(Group_all_list, "NOMIN");
            break;
        case 'f': {
            const char* word = nullptr;
            Object_list* list = &Group_all_list;
            switch (tolower(static_cast<unsigned char>(rest[0]))) {
                case 'b': {
                    // "LAB_" and one or two characters of the block's name;
                    // one character keeps the trailing blank.
                    std::string lab = "LAB_% ";
                    lab[4] = rest[1];
                    if (rest[1] == '\0')
                        lab.resize(4);
                    else if (rest[2] != '\0')
                        lab[5] = rest[2];
                    Add_run_word(Group_all_list, lab.c_str());
                    return;
                }
                case 'd':
                    word = "DFORCE";
                    break;
                case 'f':
                    word = "FLOAT";
                    break;
                case 'h':
                    word = "Jedec_Hex_Output";
                    list = &Command_list;
                    break;
                case 'k':
                    word = "KEEPPOL";
                    break;
                case 'l':
                    word = "FACTOR";
                    break;
                case 'm':
                    word = "MCELL";
                    break;
                case 'n':
                    Opt_fn = 1;
                    return;
                case 'o':
                    word = "DT-OPT";
                    break;
                case 'p':
                    word = "USEPOL";
                    break;
                case 's':
                    word = "SOFT";
                    break;
                case 't':
                    word = "TFORCE";
                    break;
                case 'u':
                    switch (rest[1]) {
                        case 'h':
                        case 'H':
                        case 'l':
                        case 'L': {
                            std::string open = std::string("DefaultOE_open_") + rest[1];
                            Add_run_word(Command_list, open.c_str());
                            Add_run_word(Command_list, "DefaultOE_open");
                            return;
                        }
                        case 'b':
                        case 'B':
                        case 'z':
                        case 'Z':
                            return;  // the first pass keeps the letter
                    }
                    break;
            }
            if (word)
                Add_run_word(*list, word);
            else
                Warning(Invalid_f_option, "Invalid option -f%s command ignored.", rest);
            break;
        }
        default:
            break;
    }
}

void Read_and_synthesize(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* rest = nullptr;
        if (int letter = Option_letter(argv[i], &rest)) Set_synthesis_option(letter, rest);
    }
    Set_input_name(Run.input_name ? Path_change_extension(Run.input_name, "vif") : std::string("<stdin>"));
    static bool tracking = false;
    if (!tracking) tracking = Memory_tracking_on();

    Design_unit* unit = nullptr;
    Tree_node_list* bodies = nullptr;
    {
        Poly_read reader(Run.input_name);
        reader.check(nullptr);
        reader.set_translation(Vhsyn_translation());
        Show_progress("Reading '%s'", Run.input_name);
        Kept_for_run().push_back(reader.read_group());  // objects that later groups refer to
        bodies = Cast_to<Tree_node_list>(reader.read_group());
        unit = Cast_to<Design_unit>(reader.read_group());
        if (!unit || !unit->symbols) Fatal(Run_E455, RUN_E455_TEXT, Run.input_name);
    }
    // A design whose expressions nest past the limit is not synthesized:
    // the run ends as an error run, its E484 said.
    if (Settle_read_nodes() > 0) {
        Kept_for_run().push_back(unit);
        Kept_for_run().push_back(bodies);
        return;
    }
    unit->bodies = bodies;
    Run.unit = unit;
    if (unit->name && *unit->name) {
        Set_input_name(unit->name);
    } else {
        // The outputs are named after the source name; a unit without one
        // takes the design file's base name, or they would have none.
        Safe_free(unit->name);
        unit->name = Safe_strdup(Path_change_extension(Path_file_name(Run.input_name), nullptr).c_str());
    }
    unit->symbols->apply_config_options();
    if (Run.design_dump) std::cout << "\nAONG from input file:\n\n" << static_cast<const Object*>(unit);
    if (Run.symbol_table_dump) std::cout << "\nSymbol_table:\n\n" << static_cast<const Object*>(unit->symbols);
    std::cout.flush();
    Synthesize_design(unit, Synthesis_flags);
}

int vhsyn_main(int argc, char** argv) {
    Init_persistence(0, 0);
    Register_vhsyn_statements();
    Register_synthesizer_classes();
    Register_qdf_classes();
    Init_primitive_types();
    // Synthesis meets one fault of the source more than once (a reset
    // branch is scanned before it is recorded, a value is read for every
    // index of a table): the user is told of it once.
    Say_each_error_once(true);
    {
        Vhdl_init run(Run_E302.resolve(RUN_E302_TEXT), argc, argv);
        try {
            Read_and_synthesize(argc, argv);
        } catch (const Error_run_end&) {
            // A limit met outside the synthesis proper, said and counted
            // where it was met: the run ends with its errors, nothing written.
            Output_replacements_abandon();
        }
        if (Run.memory_report) {
            delete The_design_sources().names;
            The_design_sources().names = nullptr;
            Memory_report();
        }
    }
    // The count is taken after the summary, not before: a summary that the
    // report could not take is one more error, and the run must not end as
    // a success with its report cut short.
    return Error_count;
}
