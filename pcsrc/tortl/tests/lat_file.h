// Reads the latch trace file back and proves its "XOR_<n> = ORI_<n> ^ VER_<n>;"
// lines 0 by exhaustive truth tables: every list and every VER_ sum becomes a
// sum of products over names; a name that the file defines (the generated
// part signals) stands for its definition, every other name is a free input.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lat_file {

using Literal = std::pair<std::string, bool>;  // name, negated
using Cube = std::vector<Literal>;
using Sum = std::vector<Cube>;

struct File {
    std::map<std::string, Sum> sums;  // the latest definition of each name
    std::vector<std::string> xors;    // the n of every XOR_<n> line
    // Per XOR line, xor_is_zero with the definitions read up to that line
    // (a later latch may define the same names again).
    std::vector<int> xor_zero;
    std::string error;  // what could not be read
};

inline int Xor_is_zero(const File& f, const std::string& n);

inline std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline Cube Parse_literals(const std::string& text, const char* separator) {
    Cube cube;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == separator) continue;
        bool negated = word[0] == '!';
        cube.emplace_back(negated ? word.substr(1) : word, negated);
    }
    return cube;
}

inline File Read(const std::string& path) {
    File f;
    std::ifstream in(path);
    if (!in) {
        f.error = "cannot open " + path;
        return f;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.compare(0, 4, "XOR_") == 0) {
            f.xors.push_back(Trim(l.substr(4, l.find(' ') - 4)));
            f.xor_zero.push_back(Xor_is_zero(f, f.xors.back()));
            continue;
        }
        if (l.size() < 2 || l.compare(l.size() - 2, 2, " =") != 0) {
            f.error = "unexpected line: " + l;
            return f;
        }
        std::string name = l.substr(0, l.size() - 2);
        Sum sum;
        if (name.compare(0, 4, "VER_") == 0) {
            // "\t  a * b", "\t+ c", ..., "\t;"
            for (++i; i < lines.size() && Trim(lines[i]) != ";"; ++i) {
                std::string t = Trim(lines[i]);
                if (t[0] == '+') t = t.substr(1);
                sum.push_back(Parse_literals(t, "*"));
            }
        } else {
            // "  (", "      ( a * !b )", "    + ( c )", "  );"
            for (++i; i < lines.size() && Trim(lines[i]) != ");"; ++i) {
                std::string t = Trim(lines[i]);
                if (t == "(") continue;
                if (t[0] == '+') t = Trim(t.substr(1));
                if (t.size() < 2 || t.front() != '(' || t.back() != ')') {
                    f.error = "bad cube: " + lines[i];
                    return f;
                }
                t = Trim(t.substr(1, t.size() - 2));
                if (t == "0") continue;  // an erased cube
                sum.push_back(Parse_literals(t, "*"));
            }
        }
        if (i >= lines.size()) {
            f.error = "unterminated " + name;
            return f;
        }
        f.sums[name] = sum;
    }
    return f;
}

class Evaluator {
public:
    explicit Evaluator(const File& f) : file(f) {}

    // The free names under a sum.
    void collect(const std::string& name, std::set<std::string>& free, int depth = 0) const {
        auto it = file.sums.find(name);
        if (it == file.sums.end() || depth > 50) {
            free.insert(name);
            return;
        }
        for (const Cube& c : it->second)
            for (const Literal& l : c) collect(l.first, free, depth + 1);
    }

    bool value(const std::string& name, const std::map<std::string, bool>& inputs, int depth = 0) const {
        auto it = file.sums.find(name);
        if (it == file.sums.end() || depth > 50) {
            auto in = inputs.find(name);
            return in != inputs.end() && in->second;
        }
        for (const Cube& c : it->second) {
            bool all = true;
            for (const Literal& l : c) all = all && (value(l.first, inputs, depth + 1) != l.second);
            if (all) return true;
        }
        return false;
    }

    // 1 when ORI_n ^ VER_n is 0 on every input, 0 when not, -1 when the
    // file lacks one of them or there are too many inputs.
    int xor_is_zero(const std::string& n) const {
        std::string ori = "ORI_" + n, ver = "VER_" + n;
        if (!file.sums.count(ori) || !file.sums.count(ver)) return -1;
        std::set<std::string> free_names;
        collect(ori, free_names);
        collect(ver, free_names);
        std::vector<std::string> names(free_names.begin(), free_names.end());
        if (names.size() > 20) return -1;
        for (unsigned long m = 0; m < (1ul << names.size()); ++m) {
            std::map<std::string, bool> inputs;
            for (size_t k = 0; k < names.size(); ++k) inputs[names[k]] = (m >> k) & 1;
            if (value(ori, inputs) != value(ver, inputs)) return 0;
        }
        return 1;
    }

    const File& file;
};

inline int Xor_is_zero(const File& f, const std::string& n) { return Evaluator(f).xor_is_zero(n); }

}  // namespace lat_file
