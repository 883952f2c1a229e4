// toq_fuzz: long runs of the editor fuzzer by hand. Cases run with seeds
// from --seed on (one after another) until --seconds have passed or --cases
// are done; each line says what the case covered. A broken invariant or a
// sanitizer finding ends the program with the seed on standard error, the
// keys played and the start of the file. By hand: TOQ_FUZZ_TRACE=1 prints
// the cursor before every key, TOQ_FUZZ_KEEP=PATH keeps a failing file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor_fuzz.h"

int main(int argc, char** argv) {
    uint64_t seed = 1;
    long seconds = 60;
    long cases = -1;
    int keys = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cases") == 0)
            cases = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--keys") == 0)
            keys = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr,
                         "usage: toq_fuzz [--seed N] [--seconds N] [--cases N] [--keys N]\n");
            return 2;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    long checks = 0;
    for (;; ++seed) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (cases >= 0 ? done >= cases : elapsed >= std::chrono::seconds(seconds)) break;
        std::fprintf(stderr, "seed %llu ...\r", static_cast<unsigned long long>(seed));
        FuzzCase c;
        c.seed = seed;
        c.keys = keys;
        const FuzzResult r = run_fuzz_case(c);
        std::printf(
            "seed %llu  %-14s block %3d KB  file %7d bytes  %5d keys checked  %3d sizes  %s\n",
            static_cast<unsigned long long>(seed), shape_name(r.shape), r.block_kb, r.file_bytes,
            r.keys_played, r.resizes, r.ok ? "clean" : r.what.c_str());
        std::fflush(stdout);
        ++done;
        checks += r.keys_played;
        if (!r.ok) return 1;
    }
    std::printf("%ld cases, %ld keys checked, all clean\n", done, checks);
    return 0;
}
