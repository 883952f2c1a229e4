// The model-based randomized run of the text store: random typing, copies
// (same file, other files, memory), deletions, replacements, moves, markers,
// slot switches, opens, closes, saves, paging steps, undo and redo on a small
// block, each step checked against a std::string model of every file (its
// undo history included) and the store's invariant check; now and then every
// step is undone, which must give the text as loaded, and redone.
// Header-only, so that the suite and bench/store_random share it.
#pragma once
#include <cstdint>
#include <string>

struct RandomRunOptions {
    uint64_t seed = 1;
    uint64_t steps = 1000;
    uint32_t paragraphs = 0x700;  // the block: small, so that almost every step pages
    uint32_t max_file = 12000;    // largest file opened
    uint32_t max_copy = 4000;     // longest range copied
    std::string dir;              // scratch directory, ending in "/"
    uint64_t check_every = 1;     // full check after every n-th step
    // Now and then a big file instead: hundreds of thousands of short lines,
    // or one line of megabytes, up to big_file bytes (0: none).
    uint32_t big_file = 0;
    int big_percent = 10;  // of the files opened
};

struct RandomRunResult {
    bool ok = true;
    uint64_t steps_done = 0;
    std::string failure;  // the step and what went wrong
    uint64_t swap_reads = 0;
    uint64_t swap_writes = 0;
    uint64_t replaces = 0;
    uint64_t opens = 0, closes = 0, saves = 0, switches = 0, inserts = 0, deletes = 0, moves = 0;
    uint64_t undos = 0, redos = 0, undone_to_load = 0;
};

RandomRunResult run_store_random(const RandomRunOptions& options);

#include "store_random_impl.h"
