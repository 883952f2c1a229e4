// Program entry: the command-line options, then the editor with the names.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/startup.h"
#include "platform/shown_text.h"
#include "ui/key_tester.h"

namespace {
constexpr const char* kUsage =
    "usage: toq [--] [FILE ...]  edit the FILEs, up to ten (\"prn\" prints)\n"
    "       toq --keys           show what each key of this terminal sends\n"
    "       toq -V, --version    print the version\n"
    "       toq -h, --help       this text\n";

bool is(const char* arg, const char* brief, const char* full) {
    return std::strcmp(arg, brief) == 0 || std::strcmp(arg, full) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Options come before the names; "--" ends them, so "--x" can be a file.
    std::vector<char*> names = {argv[0]};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!options || arg[0] != '-' || arg[1] == '\0') {
            options = false;
            names.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options = false;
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
    return program_entry(static_cast<int>(names.size()) - 1, names.data());
}
