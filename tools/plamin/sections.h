// The minimizer's shell between two eqtune passes: an eqtune output cut into
// the lines it keeps and the sections it hands to the minimizer, and the
// minimizer's result taken back.  Lines and words are cut as the shell's
// earlier script cut them (its line ends and blanks), so that a file reads
// the same whichever shell runs.
#pragma once

#include <string>
#include <vector>

struct Shell_piece {
    bool minimize = false;             // a section for the minimizer
    std::string line;                  // a line kept as it stands
    std::vector<std::string> options;  // the section's "ESPRESSO 1" options
    std::vector<std::string> section;  // its lines, .type (or the first directive) to .e
};

// Lines of a text: ends are LF, CR, CR LF, VT, FF, 0x1C-0x1E and 0x85;
// no empty last line after a final end.
std::vector<std::string> Shell_lines(const std::string& text);
// Words of a line, between blanks (tab, VT, FF, CR, LF, 0x1C-0x1F, space,
// 0x85, 0xA0).
std::vector<std::string> Shell_words(const std::string& line);

// The file as pieces; false with the reason when a section has no ".e".
// A section of constant-0 outputs (one row of '?') takes the phase 1 for
// every output and is kept, as is a section under "-Dcheck".
bool Shell_split(const std::string& text, std::vector<Shell_piece>& pieces, std::string& why);

// The minimizer's output as lines of the result: blank lines dropped, the
// phase it chose ("#.phase") as the section's .phase.
void Shell_take_result(const std::string& output, std::vector<std::string>& lines);
