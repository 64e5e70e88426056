// Build step: writes devices.dat with its "seek:" index.
//
//   devices_seekgen <source> <output>
//
// In the source, a line "#section <name>" opens a top-level section and a line
// "#end <name>" closes it; these lines, and every other line outside sections,
// are comments that the reader never delivers. A first line beginning with
// "seek:" is replaced by the generated index; the rest is copied unchanged.
#include "foundation/devlib/devices_dat.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

int failure(const std::string& source, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: devices_seekgen <source> <output>\n");
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    std::ifstream in(source, std::ios::binary);
    if (!in) return failure(source, 0, "cannot open");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.compare(0, 5, "seek:") == 0) {
        size_t nl = text.find('\n');
        text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
    }

    seek_index index(0);
    std::set<std::string> names;
    std::string open_name;
    long long open_start = 0;
    size_t pos = 0;
    int line_no = 1;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t next = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(pos, next - pos);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        ++line_no;
        if (line.size() > size_t(Max_device_line)) return failure(source, line_no, "line longer than 511 characters");
        std::istringstream words(line);
        std::string marker, name;
        words >> marker >> name;
        if (marker == "#section") {
            if (!open_name.empty()) return failure(source, line_no, "section " + open_name + " not closed");
            if (name.empty()) return failure(source, line_no, "section without a name");
            if (!names.insert(name).second) return failure(source, line_no, "section " + name + " listed twice");
            open_name = name;
            open_start = (long long)next;
        } else if (marker == "#end") {
            if (open_name.empty() || name != open_name) return failure(source, line_no, "#end without its #section");
            // The section ends just after its last newline.
            index.add(open_name, open_start, (long long)pos);
            open_name.clear();
        } else if (!open_name.empty() && nl == std::string::npos) {
            return failure(source, line_no, "section " + open_name + " not closed");
        }
        pos = next;
    }
    if (!open_name.empty()) return failure(source, line_no, "section " + open_name + " not closed");

    // Written beside the output and renamed, so that a failed run leaves no
    // half-written file behind.
    const std::string temp = output + ".tmp";
    {
        wrap_stream out(temp);
        if (!out) return failure(temp, 0, "cannot create");
        Write_seek_index(out, index);
        out << text;
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return failure(temp, 0, "write failed");
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::remove(temp.c_str());
        return failure(output, 0, "cannot replace");
    }
    return 0;
}
