// A key-stream fuzzer of the headless editor: one seed gives a generated file
// of some shape, a memory block size, settings and a stream of keys (key
// codes, decoded terminal bytes with cut-off sequences and terminal strings,
// characters typed beyond ASCII, pastes, into menus too), played through the
// real editing loop with random terminal sizes; the store's invariants are
// checked before every key, and a UTF-8 file's text must stay valid UTF-8.
// Used by the suite (fixed seeds) and by toq_fuzz (long runs by hand).
#pragma once
#include <cstdint>
#include <string>

enum class FileShape : int {
    kLf,
    kCrLf,
    kLoneCr,
    kMixed,
    kNuls,
    kHighBytes,
    kLongLines,
    kManyLines,
    kCtrlZInside,
    kEmpty,
    kUtf8,        // accented letters, CJK, emoji, combining marks: a UTF-8 file
    kUtf8Broken,  // the same with bytes that are no UTF-8, forced to UTF-8
    kCount
};
const char* shape_name(FileShape shape);

struct FuzzCase {
    uint64_t seed = 0;
    int keys = 2000;  // key words in the stream (before the closing keys)
    int shape = -1;   // a FileShape, or -1: from the seed
};

struct FuzzResult {
    bool ok = true;
    std::string what;  // the broken invariant, with the step
    FileShape shape = FileShape::kLf;
    int block_kb = 0;
    int file_bytes = 0;
    int keys_played = 0;  // checks made
    int resizes = 0;
    bool undone_to_load = false;  // every step undone gave the file as loaded
};

// One run in a scratch directory of its own (the current directory is
// changed for the run and restored). A broken invariant ends the run with
// ok false; a sanitizer finding ends the process.
FuzzResult run_fuzz_case(const FuzzCase& c);
