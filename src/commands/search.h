// The matching of Locate and Replace over the current file: a search text
// with its whole-word and ignore-case options, found forward or backward from
// a position. Draws nothing; paged text is read through positions.
#pragma once
#include <cstdint>

#include "store/store.h"

constexpr int kSearchTextMax = 66;

struct SearchPattern {
    uint8_t text[kSearchTextMax + 1] = {};  // upper case when fold is set (PC bytes)
    int length = 0;                         // bytes, a line end one
    bool fold = false;
    bool whole_words = false;
    bool has_line_end = false;  // a CR (or LF) in the text: it matches any line end
    // A UTF-8 file: whole words see letters of any script, and ignoring case
    // compares the text's units, folded, against these.
    bool utf8 = false;
    uint32_t units[kSearchTextMax] = {};  // folded code points; kCr for a line end
    int unit_count = 0;
    bool starts_with_mark = false;  // it must not match inside a character
};

// For the current file's encoding.
SearchPattern make_pattern(const char* text, bool ignore_case, bool whole_words);

// Forward: the first match that starts at p or after it. Backward: the first
// match that starts before p. 1 with p on the match's first character, 0
// with p somewhere on the way (callers keep their own copy).
[[nodiscard]] int find_forward(TextPos* p, const SearchPattern& pat);
[[nodiscard]] int find_backward(TextPos* p, const SearchPattern& pat);

// Matching in host memory, for patterns without a line end: the index of
// the first byte of b[0..n) that can start a match (n when none), and
// whether the pattern matches at b, with `before` the byte before it (0 at
// the start of the text) and the byte after the match readable at
// b[length].
uint32_t next_candidate(const uint8_t* b, uint32_t n, const SearchPattern& pat);
bool matches_bytes(const uint8_t* b, uint8_t before, const SearchPattern& pat);

// The match at p, end moved past its last character.
void match_end(const TextPos& p, const SearchPattern& pat, TextPos* end);
