#include "tools/plamin/sections.h"

#include <cctype>

namespace {

bool Blank(unsigned char c) { return (c >= 9 && c <= 13) || (c >= 28 && c <= 32) || c == 0x85 || c == 0xA0; }

bool Line_end(unsigned char c) {
    return c == '\n' || c == '\r' || c == 11 || c == 12 || (c >= 28 && c <= 30) || c == 0x85;
}

std::string Upper(const std::string& word) {
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool Starts(const std::string& text, const char* head) { return text.compare(0, std::string(head).size(), head) == 0; }

}  // namespace

std::vector<std::string> Shell_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!Line_end(static_cast<unsigned char>(text[i]))) continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> Shell_words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Blank(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !Blank(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool Shell_split(const std::string& text, std::vector<Shell_piece>& pieces, std::string& why) {
    pieces.clear();
    std::vector<std::string> options;
    std::vector<std::string> section;
    bool in_section = false;
    auto keep = [&](const std::string& line) {
        Shell_piece p;
        p.line = line;
        pieces.push_back(std::move(p));
    };
    for (const std::string& line : Shell_lines(text)) {
        std::vector<std::string> words = Shell_words(line);
        if (!in_section && !words.empty() && Upper(words[0]) == "#VNT") {
            if (words.size() >= 4 && Upper(words[1]) == "COMMAND" && Upper(words[2]) == "ESPRESSO")
                options.assign(words.begin() + 4, words.end());
            keep(line);
            continue;
        }
        if (!in_section && !words.empty() && words[0][0] == '.') {
            in_section = true;
            section.clear();
        }
        if (!in_section) {
            keep(line);
            continue;
        }
        section.push_back(line);
        if (words.empty() || words[0] != ".e") continue;
        in_section = false;
        // A section of constant-0 outputs (the writer's one '?' row) has
        // nothing to minimize (the minimizer does not take '?' rows); as the
        // minimizer's result it holds the same row for the ON-set of every
        // output, whatever phase was asked for.
        bool gnd = false;
        for (const std::string& l : section) {
            std::vector<std::string> w = Shell_words(l);
            if (!w.empty() && w[0].find_first_not_of('?') == std::string::npos) gnd = true;
        }
        if (gnd)
            for (std::string& l : section)
                if (Starts(l, ".phase")) {
                    std::vector<std::string> w = Shell_words(l);
                    l = ".phase " + std::string(w.size() > 1 ? w[1].size() : 0, '1');
                }
        bool check = false;
        for (const std::string& o : options) check = check || o == "-Dcheck";
        if (check || gnd) {
            for (const std::string& l : section) keep(l);
        } else {
            Shell_piece p;
            p.minimize = true;
            p.options = options;
            p.section = section;
            pieces.push_back(std::move(p));
        }
    }
    // The script this replaces dropped such a tail without a word.
    if (in_section) {
        why = "a section (from \"" + section.front() + "\") has no .e";
        return false;
    }
    return true;
}

void Shell_take_result(const std::string& output, std::vector<std::string>& lines) {
    for (const std::string& l : Shell_lines(output)) {
        if (Shell_words(l).empty()) continue;
        // The minimizer notes the phase it chose (-Dso_both, -Dopo) as the
        // comment "#.phase"; the shell hands it on as the section's .phase,
        // so that the rows mean what they meant.
        lines.push_back(Starts(l, "#.phase") ? l.substr(1) : l);
    }
}
