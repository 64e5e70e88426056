// Checks the shipped message file against the message records registered in
// the test binary that includes it: every registered code must have a text,
// and a text must take the same arguments as the code's text of record.
// A test links the libraries whose codes it checks and calls
// Msg_file_problems() on data/vhdl.msg.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/frame/text_msg.h"
#include "tests/support/test_support.h"

inline std::string Msg_file_path() { return Source_dir() + "/data/vhdl.msg"; }

// The texts of the file by code, read independently of the program's reader.
inline std::map<std::string, std::string> Msg_file_texts(const std::string& path) {
    std::map<std::string, std::string> texts;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key.compare(0, 2, "//") == 0) continue;
        size_t colon = line.find(':', line.find(key) + key.size());
        if (colon != std::string::npos && texts.find(key) == texts.end()) texts[key] = line.substr(colon + 1);
    }
    return texts;
}

inline std::vector<std::string> Msg_file_problems(const std::string& path) {
    struct Walk {
        std::map<std::string, std::string> texts;
        std::vector<std::string> problems;
    } walk{Msg_file_texts(path), {}};
    For_each_text_msg(
        [](Text_msg& msg, void* data) {
            Walk& w = *static_cast<Walk*>(data);
            auto it = w.texts.find(msg.code());
            if (it == w.texts.end())
                w.problems.push_back(std::string(msg.code()) + ": no text in the message file");
            else if (msg.builtin() && !Msg_conversions_match(it->second.c_str(), msg.builtin()))
                w.problems.push_back(std::string(msg.code()) + ": text \"" + it->second +
                                     "\" does not take the arguments of \"" + msg.builtin() + "\"");
        },
        &walk);
    return walk.problems;
}
