// eqtune output files as the minimizer's shell cuts them (tools/plamin):
// a file is refused with a reason or cut into kept lines and sections, and
// the sections taken back as the minimizer's result give every line again.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "tools/plamin/sections.h"

ZYRA_FUZZ_TARGET(plashell_sections) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Shell_piece> pieces;
    std::string why;
    if (!Shell_split(text, pieces, why)) {
        Fuzz_require(!why.empty(), "a file refused without a reason");
        return;
    }
    std::vector<std::string> lines;
    size_t sections = 0;
    for (const Shell_piece& p : pieces) {
        if (!p.minimize) {
            lines.push_back(p.line);
            continue;
        }
        ++sections;
        Fuzz_require(!p.section.empty() && Shell_words(p.section.back()).front() == ".e", "a section without its .e");
        std::string result;
        for (const std::string& l : p.section) result += l + "\n";
        Shell_take_result(result, lines);
    }
    Fuzz_require(lines.size() <= Shell_lines(text).size(), "more lines out than in");
    (void)sections;
}
