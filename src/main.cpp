// Program entry: the command-line options, then the editor with the names.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/startup.h"
#include "platform/shown_text.h"
#include "ui/key_tester.h"

namespace {
// Sorts the arguments into options, names and starting lines, and passes the names and lines to
// program_entry. The two vectors grow together, so a name and its line share an index. The first
// name ends the options as "--" does: in "toq a.txt --keys" the second argument is a file name.
// Version, help, the key tester and an unknown option end the run as soon as they are met.
constexpr const char* kUsage =
    "usage: toq [--] [[+LINE] FILE ...]  edit the FILEs, up to ten (\"prn\" prints),\n"
    "                                   each from its LINE when one is given\n"
    "       toq --keys           show what each key of this terminal sends\n"
    "       toq -V, --version    print the version\n"
    "       toq -h, --help       this text\n"
    "The screen is the terminal's size, 80x24 up to 400x200, taken again when it\n"
    "changes; TOQ_SCREEN=ROWSxCOLUMNS (such as 25x80) fixes it whatever the terminal.\n"
    "A file is UTF-8 when its bytes are (or it is ASCII and the locale is UTF-8),\n"
    "else PC bytes (code page 437); TOQ_ENCODING=utf-8 or cp437 forces one.\n";

// "+" and digits only; anything else is a name.
bool is_line_option(const char* arg) {
    if (arg[0] != '+' || arg[1] == '\0') return false;
    for (const char* c = arg + 1; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

long line_of(const char* arg) {
    // Where long has 32 bits, +3000000000 becomes 2147483647.
    const long long n = std::strtoll(arg + 1, nullptr, 10);  // saturates
    return n > LONG_MAX ? LONG_MAX : static_cast<long>(n);
}

bool is(const char* arg, const char* brief, const char* full) {
    return std::strcmp(arg, brief) == 0 || std::strcmp(arg, full) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Options come before the names; "--" ends them, so "--x" can be a file.
    // A "+LINE" stands before the name it belongs to, until "--".
    std::vector<char*> names = {argv[0]};
    // Entry 0 pairs with argv[0] and only keeps the indexes equal.
    std::vector<long> lines = {0};
    bool options = true;
    bool plus_lines = true;
    long next_line = 0;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        // Tested before the names, so "+5" still counts between two files; only "--" turns it off.
        if (plus_lines && is_line_option(arg)) {
            // A second +LINE replaces the first, and one with no name after it is dropped.
            next_line = line_of(arg);
        } else if (!options || arg[0] != '-' || arg[1] == '\0') {
            options = false;
            names.push_back(arg);
            lines.push_back(next_line);
            // The line holds for one name: "+12 a b" gives 12 for a and 0 for b.
            next_line = 0;
        } else if (std::strcmp(arg, "--") == 0) {
            options = false;
            plus_lines = false;
        } else if (is(arg, "-V", "--version")) {
            std::printf("TOQ %s\n", TOQ_VERSION_TEXT);
            return 0;
        } else if (is(arg, "-h", "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--keys") == 0) {
            return run_key_tester();
        } else {
            char shown[256];
            shown_text(arg, shown, sizeof shown);
            std::fprintf(stderr, "toq: unknown option %s\n%s", shown, kUsage);
            return 2;
        }
    }
    names.push_back(nullptr);
    // The count leaves out the closing null, and the lines start at the first file's entry.
    return program_entry(static_cast<int>(names.size()) - 1, names.data(), lines.data() + 1);
}
