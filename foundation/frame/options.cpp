/*
 * Turns argument words into global option values and message limits and, when the caller passes an
 * Argument_record, into a record from which the arguments for one input can be rebuilt.
 * Scan_command_line sorts each word by its first character: input names are noted, option words
 * are decoded by Option_letter and applied in a switch, and a last step skips the following words
 * that belong to the option. Settings persist between scans, so Reset_options must run before a
 * scan that is to start from the defaults. Names are kept as pointers into the argument words,
 * which must outlive them.
 */
#include "foundation/frame/options.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/frame/report.h"

// The initial values below are repeated in Reset_options; change both together, or a scan after a
// reset starts from other defaults than the first one.
const char* Opt_device_name = nullptr;
const char* Opt_package_name = nullptr;
const char* Opt_library_paths[Opt_max_library_paths];
int Opt_library_path_count = 0;
int Opt_request = 0;
int Opt_s_flag = 0;
int Opt_a_flag = 0;
int Opt_big_a_flag = 0;
int Opt_v_value = 10;
int Opt_sim = 0;
int Opt_cse_level = 0;
int Opt_ff = 0;
int Opt_fn = 0;
int Opt_fl_value = 0;
int Opt_fu_mode = 2;
int Opt_debug_flag = 0;
int Opt_banner = 0;
int Opt_vhdl_model = 0;
int Opt_level = 2;
int Opt_t_value = -1;
int Opt_xor_mode = 0;
int Opt_xor_n = 0;
int Opt_x_flag = 1;
int Opt_yb = 1, Opt_ye = -1, Opt_yg = 0, Opt_yl = 0, Opt_ym = 13, Opt_yp = 1, Opt_yt = 0, Opt_yv = 0;

// Also restores the message limits, log level and progress setting that a scan can change. Of the
// library paths only the count is cleared, so entries at or past it are stale.
void Reset_options() {
    Opt_device_name = Opt_package_name = nullptr;
    Opt_library_path_count = 0;
    Opt_request = Opt_s_flag = Opt_a_flag = Opt_big_a_flag = 0;
    Opt_v_value = 10;
    Opt_sim = Opt_cse_level = Opt_ff = Opt_fn = Opt_fl_value = 0;
    Opt_fu_mode = 2;
    Opt_debug_flag = Opt_banner = Opt_vhdl_model = 0;
    Opt_level = 2;
    Opt_t_value = -1;
    Opt_xor_mode = Opt_xor_n = 0;
    Opt_x_flag = 1;
    Opt_yb = 1, Opt_ye = -1, Opt_yg = 0, Opt_yl = 0, Opt_ym = 13, Opt_yp = 1, Opt_yt = 0, Opt_yv = 0;
    Error_limit = 10;
    Warning_limit = 100;
    Warning_count = 0;
    Quiet_level = 0;
    Log_level = 0;
    Progress_on = 1;
}

// ---------------------------------------------------------------- argument record

void Argument_record::add_input(const char* name) {
    // Names beyond max_inputs are dropped silently. A stored name keeps the attached word in force
    // at this moment; later 'a' or 'b' words do not alter it.
    if (inputs_ >= max_inputs) return;
    input_[inputs_] = name;
    attached_[inputs_] = current_attached_;
    inputs_++;
}

void Argument_record::add_option(const char* word) {
    const char* rest;
    int letter = Option_letter(word, &rest);
    // An 'a' word is not stored with the shared options but goes with the inputs after it, until
    // another replaces it or a 'b' word clears it. In "-a1 x.v -b y.v", x.v gets "-a1" and y.v
    // nothing.
    if (letter == 'a') {
        current_attached_ = word;
        return;
    }
    if (letter == 'b') {
        current_attached_ = nullptr;
        return;
    }
    if (options_ < max_options) option_[options_++] = word;
}

// The order is shared options, attached word, input name, then a null that the result does not
// count, so out needs room for max_options + 3 pointers. An index out of range, such as -1, gives
// the shared options alone.
int Argument_record::arguments_for(int input, const char** out) const {
    int n = 0;
    for (int i = 0; i < options_; i++) out[n++] = option_[i];
    if (input >= 0 && input < inputs_) {
        if (attached_[input]) out[n++] = attached_[input];
        out[n++] = input_[input];
    }
    out[n] = nullptr;
    return n;
}

// ---------------------------------------------------------------- scanner

int Option_letter(const char* argument, const char** rest) {
    // A lone "-" is no option word, so option_value accepts it as a value. On a 0 return rest is
    // left unset; test the letter before using it.
    if (!argument || argument[0] != '-' || argument[1] == '\0') return 0;
    int letter;
    const char* after;
    // '%' selects the capital letter: "-%d" and "-%D" both give 'D', while "-d" and "-D" both give
    // 'd'. The upper-case cases of the scan are therefore reached only through '%'.
    if (argument[1] == '%') {
        if (argument[2] == '\0') return 0;
        letter = toupper(static_cast<unsigned char>(argument[2]));
        if (!islower(static_cast<unsigned char>(argument[2]))) letter = static_cast<unsigned char>(argument[2]);
        after = argument + 3;
    } else {
        letter = static_cast<unsigned char>(argument[1]);
        if (isupper(letter)) letter = tolower(letter);
        after = argument + 2;
    }
    if (rest) *rest = after;
    return letter;
}

static bool is_digit(char c) { return isdigit(static_cast<unsigned char>(c)); }

static bool starts_input_name(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/' || c == '\\';
}

// An 's' at the start of a 'w' text selects Warning_count instead of Warning_limit. The result is
// 1 only when the number came from next; 0 covers both an attached number and no number at all.
int Set_message_limit(int letter, const char* text, const char* next) {
    bool count = false;
    if (letter == 'w' && text && text[0] == 's') {
        count = true;
        text++;
    }
    bool from_next = false;
    if (!text || text[0] == '\0') {
        text = next;
        from_next = true;
    }
    // Demanding a leading digit rules out signed numbers and leaves the limits unchanged when the
    // text is not a number.
    if (!text || !is_digit(text[0])) return 0;
    // A number too large for the counts means no practical limit; it must
    // never wrap to a negative limit that the first message exceeds.
    long parsed = strtol(text, nullptr, 10);
    // For example, 3000000000 is stored as 2147483647 where int has 32 bits.
    int value = parsed > INT_MAX ? INT_MAX : static_cast<int>(parsed);
    if (letter == 'e')
        Error_limit = value;
    else if (count)
        Warning_count = value;
    else
        Warning_limit = value;
    return from_next ? 1 : 0;
}

// The value after an option letter: the rest of the word, or else the next
// argument when it is no option word (it is then consumed by the caller).
static const char* option_value(const char* rest, const char* next) {
    if (rest[0] != '\0') return rest;
    if (next && Option_letter(next, nullptr) == 0) return next;
    return nullptr;
}

// Returns the first input name, or null. In "-d X a.v -v3 b.v", X becomes the device name and is
// skipped, a.v is returned, 3 goes to Opt_v_value, and b.v is only recorded.
const char* Scan_command_line(int count, char** vector, Argument_record* record) {
    const char* first_input = nullptr;
    for (int i = 1; i < count; i++) {
        const char* arg = vector[i];
        if (!arg) break;
        if (starts_input_name(arg[0])) {
            if (!first_input) first_input = arg;
            if (record) record->add_input(arg);
            continue;
        }
        const char* rest;
        int letter = Option_letter(arg, &rest);
        if (letter == 0) continue;
        if (record) record->add_option(arg);
        // This only looks ahead; the index moves when consume runs at the end of the loop body.
        const char* next = i + 1 < count ? vector[i + 1] : nullptr;
        bool next_used = false;

        switch (letter) {
            case 'e':
            case 'w':
                // True for a form like "-ws 20", where rest is "s" but the number is the next
                // word. For "-w 20" rest is empty and the general test below consumes the number.
                next_used = Set_message_limit(letter, rest, next) == 1 && rest[0] != '\0';
                break;
            case 'a':
                Opt_a_flag = 1;
                break;
            case 'A':
                Opt_big_a_flag = 1;
                break;
            case 'v': {
                const char* value = option_value(rest, next);
                // Without a value the result is 0, not the default 10; a negative one, as in
                // "-v-3", is raised to 0.
                int v = value ? atoi(value) : 0;
                Opt_v_value = v < 0 ? 0 : v;
                break;
            }
            case 's':
                Opt_s_flag = 1;
                break;
            case 'S':
                if ((rest[0] == 'i' || rest[0] == 'I') && (rest[1] == 'm' || rest[1] == 'M')) Opt_sim = 1;
                break;
            case 'p':
                Opt_package_name = option_value(rest, next);
                break;
            case 'd':
                Opt_device_name = option_value(rest, next);
                // Set even when no device name was found and Opt_device_name is null.
                Opt_request = 1;
                break;
            case 'l':
            case 'r':
                Opt_request = 1;
                break;
            case 'c':
                // Only one digit is read: "-cse3" gives 3 and "-cse" gives 1. The tests run left
                // to right, so a short word stops them at its NUL.
                if ((rest[0] == 's' || rest[0] == 'S') && (rest[1] == 'e' || rest[1] == 'E'))
                    Opt_cse_level = is_digit(rest[2]) ? rest[2] - '0' : 1;
                break;
            case 'f':
                switch (rest[0]) {
                    case 'f':
                    case 'F':
                        Opt_ff = 1;
                        break;
                    case 'n':
                    case 'N':
                        Opt_fn = 1;
                        break;
                    case 'l':
                    case 'L':
                        Opt_fl_value = is_digit(rest[1]) ? atoi(rest + 1) : 1;
                        break;
                    case 'u':
                    case 'U':
                        // "-fuh" gives 1, "-fuz" gives 2 and a bare "-fu" gives 0, which differs
                        // from the default 2.
                        Opt_fu_mode = (rest[1] == 'h' || rest[1] == 'H')   ? 1
                                      : (rest[1] == 'z' || rest[1] == 'Z') ? 2
                                                                           : 0;
                        break;
                }
                break;
            case 'D':
                Opt_debug_flag = 1;
                break;
            case 'M':
                Log_level = is_digit(rest[0]) ? atoi(rest) : 1;
                break;
            case 'V':
                Opt_banner = 1;
                break;
            case 'C':
                Opt_vhdl_model = 1;
                break;
            case 'i':
                // The directory must be attached to the letter; paths past the array's capacity
                // are ignored.
                if (rest[0] != '\0' && Opt_library_path_count < Opt_max_library_paths)
                    Opt_library_paths[Opt_library_path_count++] = rest;
                break;
            case 'o':
                if (is_digit(rest[0])) Opt_level = atoi(rest);
                break;
            case 'q':
                Quiet_level = is_digit(rest[0]) ? atoi(rest) : 1;
                // Progress goes off for any 'q' word, even "-q0".
                Progress_on = 0;
                break;
            case 't':
                if (is_digit(rest[0])) Opt_t_value = atoi(rest);
                break;
            case 'x':
                // "-xor" gives mode 1, "-xorn" mode 1 with Opt_xor_n set, and "-xor2" mode 2. Only
                // a bare "-x" clears Opt_x_flag.
                if ((rest[0] == 'o' || rest[0] == 'O') && (rest[1] == 'r' || rest[1] == 'R')) {
                    Opt_xor_mode = 1;
                    if (rest[2] == 'n' || rest[2] == 'N')
                        Opt_xor_n = 1;
                    else if (rest[2] == '2')
                        Opt_xor_mode = 2;
                } else if (rest[0] == '\0') {
                    Opt_x_flag = 0;
                }
                break;
            case 'y':
                // Unlike the letters after 'f' or 'x', these are matched in lower case only.
                switch (rest[0]) {
                    case 'b':
                        Opt_yb = 0;
                        break;
                    case 'e':
                        if (is_digit(rest[1])) Opt_ye = atoi(rest + 1);
                        break;
                    case 'g':
                        if (rest[1] == 'a')
                            Opt_yg = 1;
                        else if (rest[1] == 'c')
                            Opt_yg = 2;
                        else if (rest[1] == 's')
                            Opt_yg = 0;
                        break;
                    case 'l':
                        Opt_yl = 1;
                        break;
                    case 'm':
                        // Zero, a negative number or no number keeps the current value.
                        if (atoi(rest + 1) > 0) Opt_ym = atoi(rest + 1);
                        break;
                    case 'p':
                        Opt_yp = 0;
                        break;
                    case 't':
                        Opt_yt = 1;
                        break;
                    case 'v':
                        Opt_yv = is_digit(rest[1]) ? atoi(rest + 1) : 1;
                        break;
                }
                break;
            default:
                break;
        }

        // Letters that take following arguments: each takes its value attached
        // or as the next argument; 's' takes one more after an attached value.
        // A value taken from the next argument is always consumed with it.
        static const char takers[] = "BLewsdpv";
        static const char counts[] = "11112111";
        // 'B' and 'L' have no case above but are listed here, so their value is not mistaken for
        // an input name.
        const char* at = strchr(takers, letter);
        if (at && letter != 0) {
            // This is the number of words still due after the option's own value: 1 for 's', 0 for
            // the others.
            int n = counts[at - takers] - '1';
            // Moving the loop index keeps the word from being scanned itself, and recording it
            // here keeps it right after its option.
            auto consume = [&]() {
                i++;
                if (record) record->add_option(vector[i]);
            };
            if (next_used) {
                consume();
            } else if (rest[0] == '\0' && i + 1 < count && vector[i + 1] &&
                       Option_letter(vector[i + 1], nullptr) == 0) {
                consume();
                // A separate value uses up the extra word of 's': "-s p q" takes only p, while
                // "-sp q" takes q.
                if (n > 0) n--;
            }
            while (n > 0) {
                n--;
                if (i + 1 < count && vector[i + 1] && Option_letter(vector[i + 1], nullptr) == 0) consume();
            }
        }
    }
    return first_input;
}
