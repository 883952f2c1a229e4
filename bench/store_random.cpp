// The long randomized model run of the text store:
//   bench_store_random SEED STEPS [PARAGRAPHS] [CHECK_EVERY] [BIG_FILE]
// prints progress and the final result; exit status 1 on the first mismatch.
#include "../tests/support/store_random.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Splits STEPS into chunks and gives each to run_store_random through one options struct, in which
// only the seed and the step count change between chunks. The counters that come back are added up
// in sum, whose ok flag also ends the loop. The temporary directory serves all the chunks and is
// removed after the totals are printed, whether the run passed or failed. Too few arguments, or no
// directory, give exit status 2.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SEED STEPS [PARAGRAPHS] [CHECK_EVERY] [BIG_FILE]\n",
                     argv[0]);
        return 2;
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array; afterwards it
    // holds the real path.
    char tmpl[] = "/tmp/toq_random_XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    RandomRunOptions o;
    o.seed = std::strtoull(argv[1], nullptr, 10);
    uint64_t total = std::strtoull(argv[2], nullptr, 10);
    // Base 0 also accepts hex such as 0x400 here and for BIG_FILE; the other numbers are read as
    // decimal. An argument left out keeps the option's default.
    if (argc > 3) o.paragraphs = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    if (argc > 4) o.check_every = std::strtoull(argv[4], nullptr, 10);
    if (argc > 5) o.big_file = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 0));
    o.dir = std::string(tmpl) + "/";
    // Runs of a million steps, each from its own seed, so that a failure can
    // be replayed alone.
    const uint64_t chunk = 1000000;
    RandomRunResult sum;
    auto t0 = std::chrono::steady_clock::now();
    uint64_t base = o.seed;
    for (uint64_t done = 0; done < total && sum.ok; done += chunk) {
        // With SEED 5 and STEPS 2500000 the seeds are 5, 6 and 7, and the last chunk has 500000
        // steps.
        o.seed = base + done / chunk;
        o.steps = total - done < chunk ? total - done : chunk;
        RandomRunResult r = run_store_random(o);
        sum.ok = r.ok;
        // Copied, not accumulated: the loop stops at the first failed chunk, so its text is the
        // one kept.
        sum.failure = r.failure;
        sum.steps_done += r.steps_done;
        sum.swap_reads += r.swap_reads;
        sum.swap_writes += r.swap_writes;
        sum.opens += r.opens;
        sum.closes += r.closes;
        sum.saves += r.saves;
        sum.switches += r.switches;
        sum.inserts += r.inserts;
        sum.deletes += r.deletes;
        sum.replaces += r.replaces;
        sum.moves += r.moves;
        sum.undos += r.undos;
        sum.redos += r.redos;
        sum.undone_to_load += r.undone_to_load;
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("seed %llu: %llu steps %s (%.0f s so far)\n",
                    static_cast<unsigned long long>(o.seed),
                    static_cast<unsigned long long>(r.steps_done), r.ok ? "ok" : "FAILED", secs);
        // Stdout to a pipe or file is fully buffered, so without this the progress would show up
        // late.
        std::fflush(stdout);
    }
    std::printf(
        "steps %llu, inserts %llu, deletes %llu, moves %llu, switches %llu, opens %llu, closes "
        "%llu, saves %llu\n",
        static_cast<unsigned long long>(sum.steps_done),
        static_cast<unsigned long long>(sum.inserts), static_cast<unsigned long long>(sum.deletes),
        static_cast<unsigned long long>(sum.moves), static_cast<unsigned long long>(sum.switches),
        static_cast<unsigned long long>(sum.opens), static_cast<unsigned long long>(sum.closes),
        static_cast<unsigned long long>(sum.saves));
    std::printf("replacements %llu\n", static_cast<unsigned long long>(sum.replaces));
    std::printf("undos %llu, redos %llu, all undone to the loaded text %llu\n",
                static_cast<unsigned long long>(sum.undos),
                static_cast<unsigned long long>(sum.redos),
                static_cast<unsigned long long>(sum.undone_to_load));
    std::printf("swap bytes read %llu, written %llu\n",
                static_cast<unsigned long long>(sum.swap_reads),
                static_cast<unsigned long long>(sum.swap_writes));
    std::printf("%s\n", sum.ok ? "result: ok" : ("result: FAILED " + sum.failure).c_str());
    std::error_code ec;
    // With an error_code a failed removal does not throw, so the exit status still tells the run's
    // result.
    std::filesystem::remove_all(tmpl, ec);
    return sum.ok ? 0 : 1;
}
