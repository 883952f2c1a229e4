// Searching: a first-character scan along the in-memory bytes of each line
// (by plain address steps, with the line and offset kept in step) that also
// tests each candidate there when the match lies there whole; at the ends of
// runs the test steps character by character through the store. The text
// paged out after memory is read where it lies, a window at a time, and only
// a match is brought in.
#include "commands/search.h"

#include <algorithm>
#include <cstring>

#include "store/cells.h"
#include "store/edit.h"
#include "store/range_io.h"
#include "store/span.h"
#include "store/swap.h"
#include "store/textpos.h"

namespace {

bool ascii_letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// One character of the text against a pattern character.
bool same(uint8_t c, uint8_t t, bool fold) {
    if (t == kCr) return is_eol(c);
    return (fold ? upper(c) : c) == t;
}

// The key a UTF-8 unit is compared by when case is ignored: its folded code
// point, or for a byte that is no UTF-8 the byte, apart from every code point.
constexpr uint32_t kByteKey = 0x80000000u;
uint32_t unit_key(const Utf8Unit& u) {
    return u.valid ? fold_case(u.cp) : kByteKey | u.cp;
}

// Ignoring case in a UTF-8 file goes unit by unit: a fold may change a
// character's bytes (K, the Kelvin sign, folds to k).
bool by_units(const SearchPattern& pat) {
    return pat.utf8 && pat.fold;
}

bool at_top(const TextPos& p) {
    return pos_equal(p, cur_pos(kTop));
}

// Letters end no word: ASCII ones in PC bytes, any script's in UTF-8.
bool letter_unit(const Utf8Unit& u) {
    return u.valid && is_letter(u.cp);
}

bool letter_before(const TextPos& p, const SearchPattern& pat) {
    if (at_top(p)) return false;
    if (!pat.utf8 || p.offset == 0) return ascii_letter(byte_before(p));
    return letter_unit(unit_before(p));
}

bool letter_at(const TextPos& p, const SearchPattern& pat) {
    return pat.utf8 ? letter_unit(unit_at(p)) : ascii_letter(pos_byte(p));
}

// Every match of the pattern can be told from the bytes of a run with a
// byte on either side: no line end, no units to decode around it.
bool decided_in_runs(const SearchPattern& pat) {
    return !pat.has_line_end && !by_units(pat) && !pat.starts_with_mark &&
           !(pat.utf8 && pat.whole_words);
}

// The pattern against run[i..): -1 when the run does not hold it whole with a
// byte on either side (the test through the store decides), else 0 or 1.
int match_in_run(const uint8_t* run, uint32_t i, uint32_t span, const SearchPattern& pat) {
    const uint32_t n = static_cast<uint32_t>(pat.length);
    if (i == 0 || i + n >= span || !decided_in_runs(pat)) return -1;
    const uint8_t* b = run + i;
    for (uint32_t k = 0; k < n; ++k) {
        if (!same(b[k], pat.text[k], pat.fold)) return 0;
    }
    if (pat.whole_words && (ascii_letter(b[-1]) || ascii_letter(b[n]))) return 0;
    return 1;
}

// q over one unit of the text that matches the pattern's unit want.
bool match_unit(TextPos* q, uint32_t want) {
    const uint8_t c = pos_byte(*q);
    if (c == kEot) return false;
    if (want == kCr) return is_eol(c) && next_char(q);
    const Utf8Unit u = unit_at(*q);
    if (unit_key(u) != want) return false;
    for (int k = 0; k < u.size; ++k) next_char(q);
    return true;
}

bool candidate(const TextPos& p, const SearchPattern& pat) {
    if (pat.starts_with_mark && inside_character(p)) return false;
    if (pat.whole_words && letter_before(p, pat)) return false;
    TextPos q = p;
    LocalTrack track(&q);
    if (by_units(pat)) {
        for (int k = 0; k < pat.unit_count; ++k) {
            if (!match_unit(&q, pat.units[k])) return false;
        }
        return !(pat.whole_words && letter_at(q, pat));
    }
    for (int i = 1; i < pat.length; ++i) {
        if (!next_char(&q)) return false;
        const uint8_t c = pos_byte(q);
        if (c == kEot || !same(c, pat.text[i], pat.fold)) return false;
    }
    if (pat.whole_words && next_char(&q) && letter_at(q, pat)) return false;
    return true;
}

// A byte that a match can start on. Unit by unit: the first unit's ASCII
// forms, or the first byte of any sequence (it may fold to that unit).
bool could_start(uint8_t b, const SearchPattern& pat) {
    const uint8_t c0 = pat.text[0];
    if (c0 == kCr) return is_eol(b);
    if (!by_units(pat)) return pat.fold && ascii_letter(c0) ? upper(b) == c0 : b == c0;
    const uint32_t u0 = pat.units[0];
    if (u0 < 0x80 && (b == u0 || (ascii_letter(b) && b + 32u == u0))) return true;
    if (u0 >= kByteKey) return b == (u0 & 0xFF);
    return b >= 0xC2 && b <= 0xF4;
}

// Index of the first byte of b[0..n) that can start a match, or n.
uint32_t first_candidate(const uint8_t* b, uint32_t n, const SearchPattern& pat) {
    if (!by_units(pat) && pat.text[0] != kCr && !(pat.fold && ascii_letter(pat.text[0]))) {
        const void* hit = std::memchr(b, pat.text[0], n);
        return hit ? static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - b) : n;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (could_start(b[i], pat)) return i;
    }
    return n;
}

// Moves p along the in-memory run of its line to the next match there; a
// candidate the run cannot decide is left to the test through the store.
// 1: p on a match; 0: p at the end of the run; -1: p on a candidate to test.
int scan_run(TextPos* p, const SearchPattern& pat) {
    const uint8_t* b = nullptr;
    const uint32_t span = line_run(*p, &b);
    if (span == 0) return -1;
    uint32_t i = 0;
    for (;;) {
        i += first_candidate(b + i, span - i, pat);
        if (i >= span) {
            run_forward(p, span);
            return 0;
        }
        const int quick = match_in_run(b, i, span, pat);
        if (quick != 0) {
            run_forward(p, i);
            return quick;
        }
        ++i;
    }
}

// The pattern's units for a UTF-8 file: each sequence (or stray byte)
// folded, a line end as kCr.
void make_units(SearchPattern& pat) {
    for (int i = 0; i < pat.length;) {
        const uint8_t* at = pat.text + i;
        const Utf8Unit u = utf8_unit(at, static_cast<size_t>(pat.length - i));
        pat.units[pat.unit_count++] = at[0] == kCr ? kCr : unit_key(u);
        i += u.size;
    }
    // The first byte a continuation byte, or a joining mark: matches there
    // could start inside a character.
    const Utf8Unit first = utf8_unit(pat.text, static_cast<size_t>(pat.length));
    pat.starts_with_mark = (pat.text[0] >= 0x80 && pat.text[0] < 0xC0) ||
                           (first.valid && char_kind(first.cp) == CharKind::kJoining);
}

// The bytes of the text from p: windows of kWindow bytes with the byte
// before each one at window[0].
constexpr uint32_t kWindow = 1 << 16;
uint8_t g_window[kWindow + 1];

// p on the last byte in memory, the rest of the file in the swap file after
// it, the pattern without line ends: the rest is read where it lies, and
// only a match comes in (p then on it).
int find_in_place(TextPos* p, const SearchPattern& pat) {
    const uint32_t n = static_cast<uint32_t>(pat.length);
    const uint32_t total = range_length(*p, cur_pos(kBottom));  // bytes before the mark
    const int32_t s = swap_boundary();
    g_window[0] = at_top(*p) ? 0 : byte_before(*p);
    for (uint32_t j = 0; j + n <= total;) {
        // Bytes j .. j + want - 1 of the text from p, the mark the last of all.
        const uint32_t want = std::min(kWindow, total + 1 - j);
        TextPos from = *p;
        if (j > 0) {
            from.paged = 1;
            from.swap_offset = s + static_cast<int32_t>(j - 1);
        }
        if (!read_range_host(from, want, g_window + 1)) return 0;
        const uint8_t* b = g_window + 1;
        for (uint32_t i = 0; i + n < want; ++i) {
            i += first_candidate(b + i, want - n - i, pat);
            if (i + n >= want) break;
            if (match_in_run(b - 1, i + 1, want + 1, pat) == 1) {
                *p = position_after(*p, j + i);
                return make_resident(p) != kPageFailed && !p->paged;
            }
        }
        if (want < kWindow) break;
        g_window[0] = b[want - n - 1];
        j += want - n;
    }
    return 0;
}

}  // namespace

uint32_t next_candidate(const uint8_t* b, uint32_t n, const SearchPattern& pat) {
    return first_candidate(b, n, pat);
}

bool matches_bytes(const uint8_t* b, uint8_t before, const SearchPattern& pat) {
    const int n = pat.length;
    for (int k = 0; k < n; ++k) {
        if (!same(b[k], pat.text[k], pat.fold)) return false;
    }
    return !pat.whole_words || (!is_letter(before) && !is_letter(b[n]));
}

SearchPattern make_pattern(const char* text, bool ignore_case, bool whole_words) {
    SearchPattern pat;
    pat.fold = ignore_case;
    pat.whole_words = whole_words;
    pat.utf8 = utf8_text();
    const size_t n = text ? strnlen(text, kSearchTextMax) : 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == kLf) c = kCr;  // either one stands for a line end
        if (c == kCr) pat.has_line_end = true;
        pat.text[i] = ignore_case && !pat.utf8 ? upper(c) : c;
    }
    pat.length = static_cast<int>(n);
    if (pat.utf8 && n > 0) make_units(pat);
    return pat;
}

int find_forward(TextPos* p, const SearchPattern& pat) {
    // A text holding the end-of-text mark could only match the mark itself.
    if (pat.length == 0 || std::memchr(pat.text, kEot, pat.length)) return 0;
    LocalTrack track(p);
    for (;;) {
        if (p->paged && make_resident(p) == kPageFailed) return 0;
        if (store_state().text_end == p->addr) {
            if (cur_pos(kBottom).paged && decided_in_runs(pat)) return find_in_place(p, pat);
            if (at_text_end(p)) return 0;  // else it paged the rest in
            continue;
        }
        const int r = scan_run(p, pat);
        if (r == 1) return 1;
        if (r < 0) {
            if (candidate(*p, pat)) return 1;
            if (!next_char(p)) return 0;
        }
    }
}

int find_backward(TextPos* p, const SearchPattern& pat) {
    if (pat.length == 0 || std::memchr(pat.text, kEot, pat.length)) return 0;
    LocalTrack track(p);
    while (prev_char(p)) {
        if (could_start(pos_byte(*p), pat) && candidate(*p, pat)) return 1;
    }
    return 0;
}

void match_end(const TextPos& p, const SearchPattern& pat, TextPos* end) {
    *end = p;
    LocalTrack track(end);
    if (by_units(pat)) {
        for (int k = 0; k < pat.unit_count && match_unit(end, pat.units[k]); ++k) {
        }
        return;
    }
    for (int i = 0; i < pat.length; ++i) next_char(end);
}
