// Program entry: the command-line switches, then the editor.
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "ui/key_tester.h"

namespace {
void usage() {
    std::printf(
        "usage: toq [FILE]     edit FILE (\"prn\" prints)\n"
        "       toq --keys     show what each key of this terminal sends\n"
        "       toq --version  print the version\n"
        "       toq --help     this text\n");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("TOQ %s\n", TOQ_VERSION_TEXT);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--keys") == 0) return run_key_tester();
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        usage();
        return 0;
    }
    return program_entry(argc, argv);
}
