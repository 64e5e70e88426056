// The first pass over the command line of vhsyn: finds the input name and
// sets the process-wide option values. Options begin with '-'; "-x" gives the
// letter x in lower case and "-%x" gives it in upper case, so upper-case
// option letters are written in the '%' form. '/' starts an absolute path,
// which is an input name.
#pragma once

extern const char* Opt_device_name;   // -d  [null]
extern const char* Opt_package_name;  // -p  [null]
const int Opt_max_library_paths = 20;
extern const char* Opt_library_paths[Opt_max_library_paths];  // -i
extern int Opt_library_path_count;
extern int Opt_request;                                                     // -d, -l, -r  [0]
extern int Opt_s_flag;                                                      // -s  [0]
extern int Opt_a_flag;                                                      // -a  [0]
extern int Opt_big_a_flag;                                                  // -%a [0]
extern int Opt_v_value;                                                     // -v  [10]
extern int Opt_sim;                                                         // -%sim [0]
extern int Opt_cse_level;                                                   // -cse [0]
extern int Opt_ff;                                                          // -ff [0]
extern int Opt_fn;                                                          // -fn [0]
extern int Opt_fl_value;                                                    // -fl [0]
extern int Opt_fu_mode;                                                     // -fu [2]
extern int Opt_debug_flag;                                                  // -%d [0]
extern int Opt_banner;                                                      // -%v [0]
extern int Opt_vhdl_model;                                                  // -%c [0]
extern int Opt_level;                                                       // -o  [2]
extern int Opt_t_value;                                                     // -t  [-1]
extern int Opt_xor_mode;                                                    // -xor [0]
extern int Opt_xor_n;                                                       // -xorn [0]
extern int Opt_x_flag;                                                      // -x  [1]
extern int Opt_yb, Opt_ye, Opt_yg, Opt_yl, Opt_ym, Opt_yp, Opt_yt, Opt_yv;  // -y.. [1,-1,0,0,13,1,0,0]
// Error and warning limits, warning count, quiet and log levels and the
// progress flag live with the reports (foundation/report.h).

// Input names and option words of a command line, from which the arguments
// of one input can be rebuilt: the option words, the input's attached option
// (the last "-a" word before it, none after a "-b" word), the input name.
class Argument_record {
public:
    static const int max_inputs = 100;
    static const int max_options = 36;

    void add_input(const char* name);
    void add_option(const char* word);
    // Fills out (room for max_options + 3 pointers) and returns the count;
    // a null follows the last argument.
    int arguments_for(int input, const char** out) const;

    int input_count() const { return inputs_; }
    const char* input(int i) const { return i >= 0 && i < inputs_ ? input_[i] : nullptr; }

private:
    const char* input_[max_inputs] = {};
    const char* attached_[max_inputs] = {};
    const char* option_[max_options] = {};
    int inputs_ = 0;
    int options_ = 0;
    const char* current_attached_ = nullptr;
};

// The option letter of an argument (0 when it does not begin with '-');
// rest, when given, gets the text after the letter.
int Option_letter(const char* argument, const char** rest);
// Scans argv[1] to argv[count - 1]; returns the first input name or null.
const char* Scan_command_line(int count, char** vector, Argument_record* record = nullptr);
// Sets the error limit ('e'), warning limit ('w') or, for "ws", the warning
// count from the text, or from next when the text is empty. Returns 1 when
// the value was taken from next.
int Set_message_limit(int letter, const char* text, const char* next);
// Back to the initial values; for tests.
void Reset_options();
