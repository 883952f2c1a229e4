// The build tool: reads the help source, writes TOQ.HLP, or names the line
// that breaks the format and fails the build. The file is written under a
// temporary name and renamed, so a failed build leaves no half file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/help_source.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE TOQ.HLP\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const HelpBuild b = build_help_file(text.str());
    if (!b.error.empty()) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], b.error_line, b.error.c_str());
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.bytes.data()), static_cast<long>(b.bytes.size()));
    out.close();
    if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
