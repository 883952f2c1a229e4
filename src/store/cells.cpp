// The UTF-8 side of the cell rules: a character of several bytes, read
// where its bytes lie, and the steps over whole characters, forward and back.
#include "store/cells.h"

#include <algorithm>

#include "store/swap.h"
#include "store/textpos.h"

namespace {

// A unit that the joining marks after it go with: a printable character
// (a mark too: marks after a lone mark go with it).
bool takes_marks(const Utf8Unit& u) {
    if (!u.valid) return false;
    if (u.cp < 0x80) return u.cp >= 0x20 && u.cp < 0x7F;
    return char_kind(u.cp) != CharKind::kHidden;
}

bool is_mark(const Utf8Unit& u) {
    return u.valid && u.cp >= 0x300 && char_kind(u.cp) == CharKind::kJoining;
}

CharCells bad_byte(int col, uint8_t size, uint32_t cp) {
    return {1, col + 1, CellForm::kBadByte, size, '?', 0, cp};
}

// Up to n bytes of the text from p on, wherever they lie; fewer where the
// text (or what the swap file holds) ends first.
int gather_after(const TextPos& p, uint8_t* out, int n) {
    const StoreState& s = store_state();
    const int32_t sig = s.swap_boundary;
    int got = 0;
    uint32_t addr = p.addr;
    if (p.paged) {
        int32_t end = p.swap_offset < sig ? sig : s.swap_used;
        const int k = std::clamp<int32_t>(end - p.swap_offset, 0, n);
        if (k > 0 && !swap_read_host(out, static_cast<uint32_t>(k), p.swap_offset)) return 0;
        got = k;
        if (p.swap_offset >= sig) return got;
        addr = s.text_start;
    }
    for (; got < n && addr <= s.text_end; ++addr) out[got++] = byte_at(addr);
    if (got < n && cur_pos(kBottom).paged) {
        const int k = std::clamp<int32_t>(s.swap_used - sig, 0, n - got);
        if (k > 0 && !swap_read_host(out + got, static_cast<uint32_t>(k), sig)) return got;
        got += k;
    }
    return got;
}

// The n bytes just before p, wherever they lie; out[n - 1] is the byte
// right before it. The caller keeps n within p's line.
bool gather_before(const TextPos& p, uint8_t* out, int n) {
    const StoreState& s = store_state();
    const int32_t sig = s.swap_boundary;
    int left = n;  // bytes still to read, ending at out[left - 1]
    if (!p.paged || p.swap_offset >= sig) {
        // Memory first: down from p, or down from text_end for a position
        // paged out after it.
        uint32_t addr = p.paged ? s.text_end + 1 : p.addr;
        if (p.paged) {
            const int32_t in_swap = std::min<int32_t>(p.swap_offset - sig, left);
            if (in_swap > 0 && !swap_read_host(out + left - in_swap, static_cast<uint32_t>(in_swap),
                                               p.swap_offset - in_swap)) {
                return false;
            }
            left -= in_swap;
        }
        for (; left > 0 && addr > s.text_start; --left) out[left - 1] = byte_at(--addr);
        if (left == 0) return true;
        return sig >= left && swap_read_host(out, static_cast<uint32_t>(left), sig - left);
    }
    return p.swap_offset >= left &&
           swap_read_host(out, static_cast<uint32_t>(left), p.swap_offset - left);
}

// The unit that ends at b[end - 1].
Utf8Unit unit_ending(const uint8_t* b, int end) {
    for (int len = 2; len <= 4 && len <= end && (b[end - 1] & 0xC0) == 0x80; ++len) {
        const Utf8Unit u = utf8_unit(b + end - len, static_cast<size_t>(len));
        if (u.valid && u.size == len) return u;
    }
    return utf8_unit(b + end - 1, 1);
}

// Bytes of the character that ends at p, which is not at its line's start.
int size_before(const TextPos& p) {
    uint8_t b[kMaxCharBytes];
    const int n = std::min<int>(p.offset, kMaxCharBytes);
    if (!gather_before(p, b, n)) return 1;
    return last_char_size(std::span<const uint8_t>(b, static_cast<size_t>(n)));
}

}  // namespace

Utf8Unit unit_at(const TextPos& p) {
    uint8_t b[4];
    const StoreState& s = store_state();
    if (!p.paged && p.addr + 3 <= s.text_end) return utf8_unit(mem_at(p.addr), 4);
    const int n = gather_after(p, b, 4);
    return n > 0 ? utf8_unit(b, static_cast<size_t>(n)) : Utf8Unit{kEot, 1, true};
}

Utf8Unit unit_before(const TextPos& p) {
    uint8_t b[4];
    const int n = std::min<int>(p.offset, 4);
    if (n == 0 || !gather_before(p, b, n)) return Utf8Unit{byte_before(p), 1, true};
    return unit_ending(b, n);
}

bool inside_character(const TextPos& p) {
    if (!utf8_text() || p.offset == 0) return false;
    const uint8_t c = pos_byte(p);
    if (c < 0x80 || c >= 0xC0) return is_mark(unit_at(p)) && takes_marks(unit_before(p));
    // A continuation byte: inside when a sequence begun before it covers it.
    uint8_t b[8];
    const int back = std::min<int>(p.offset, 3);
    if (!gather_before(p, b, back)) return false;
    const int n = back + gather_after(p, b + back, 4);
    for (int k = 1; k <= back; ++k) {
        const Utf8Unit u = utf8_unit(b + back - k, static_cast<size_t>(n - (back - k)));
        if (u.valid && u.size > k) return true;
    }
    return false;
}

int last_char_size(std::span<const uint8_t> text) {
    if (!utf8_text()) return 1;
    const int n = static_cast<int>(std::min<size_t>(text.size(), kMaxCharBytes));
    const uint8_t* b = text.data() + text.size() - static_cast<size_t>(n);
    int end = n;
    for (int marks = 0;; ++marks) {
        const Utf8Unit u = unit_ending(b, end);
        end -= u.size;
        // Marks go with the printable character before them; past the
        // number one character takes, the count starts afresh.
        if (!is_mark(u) || end == 0 || marks == kMaxMarks) break;
        if (!takes_marks(unit_ending(b, end))) break;
    }
    return n - end;
}

CharCells utf8_cells(std::span<const uint8_t> text, int col) {
    const Utf8Unit u = utf8_unit(text.data(), text.size());
    if (!u.valid) return bad_byte(col, 1, u.cp);
    if (!takes_marks(u))
        return u.cp < 0x80 ? byte_cells(static_cast<uint8_t>(u.cp), col)
                           : bad_byte(col, u.size, u.cp);
    uint32_t marks[kMaxMarks];
    int count = 0;
    size_t at = u.size;
    while (count < kMaxMarks && at < text.size()) {
        const Utf8Unit m = utf8_unit(text.data() + at, text.size() - at);
        if (!is_mark(m)) break;
        marks[count++] = m.cp;
        at += m.size;
    }
    const auto size = static_cast<uint8_t>(at);
    const CharKind kind = u.cp < 0x80 ? CharKind::kNarrow : char_kind(u.cp);
    if (kind == CharKind::kJoining) {  // no character before it to go with
        return {1, col + 1, CellForm::kGlyph, size, kLoneMarkGlyph, 0, u.cp};
    }
    const uint32_t shown = compose_marks(u.cp, marks, count);
    if (kind == CharKind::kWide)
        return {2, col + 2, CellForm::kGlyph, size, shown, kWideRest, u.cp};
    return {1, col + 1, CellForm::kGlyph, size, shown, 0, u.cp};
}

CharCells cells_gathered(const TextPos& p, int col) {
    uint8_t b[kMaxCharBytes];
    const int n = gather_after(p, b, kMaxCharBytes);
    return char_cells(std::span<const uint8_t>(b, static_cast<size_t>(n)), col);
}

int step_over(TextPos* p, const CharCells& ch) {
    if (!next_char(p)) return 0;
    for (int i = 1; i < ch.size; ++i) {
        if (!next_char(p)) break;
    }
    return 1;
}

int next_character(TextPos* p) {
    if (!utf8_text()) return next_char(p);
    return step_over(p, cells_at(*p, 1));
}

int prev_character(TextPos* p) {
    if (!utf8_text() || p->offset == 0) return prev_char(p);
    const int size = size_before(*p);
    for (int i = 0; i < size; ++i) {
        if (!prev_char(p)) return i > 0 ? 1 : 0;
    }
    return 1;
}
