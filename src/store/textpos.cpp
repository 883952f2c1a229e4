// Position steps over the current file. A step that runs into paged-out text
// pages it in first; the position handed in is tracked meanwhile, so paging
// corrects it together with the named positions, exactly once.
#include "store/textpos.h"

#include "platform/memory.h"
#include "store/cells.h"
#include "store/swap.h"

namespace {

bool bottom_paged() {
    return cur_pos(kBottom).paged != 0;
}
bool top_paged() {
    return cur_pos(kTop).paged != 0;
}

// Moves addr forward by step bytes, paging in whenever the in-memory part
// ends first, so that an exchange never reaches the position itself.
// Returns the bytes it could not move because the text would not come in.
uint32_t forward_addr(TextPos* p, uint32_t step) {
    while (step != 0) {
        uint32_t end = store_state().text_end;
        if (!bottom_paged() || p->addr + step <= end) {
            p->addr += step;
            return 0;
        }
        uint32_t avail = end - p->addr;
        if (avail == 0) {
            if (page_in_after() == kPageFailed) return step;
            continue;
        }
        p->addr += avail;
        step -= avail;
    }
    return 0;
}

uint32_t backward_addr(TextPos* p, uint32_t step) {
    while (step != 0) {
        uint32_t start = store_state().text_start;
        if (!top_paged() || p->addr >= start + step) {
            p->addr -= step;
            return 0;
        }
        uint32_t avail = p->addr - start;
        if (avail == 0) {
            if (page_in_before() == kPageFailed) return step;
            continue;
        }
        p->addr -= avail;
        step -= avail;
    }
    return 0;
}

// A byte step cut short by text that would not come in (the message has
// been shown) ends where memory ends, on the line and offset of that byte:
// on the LF of a CR LF it goes back to the CR (forward) or on (backward).
bool on_pair_lf(const TextPos& p) {
    if (p.offset == 0 || byte_at(p.addr) != kLf || p.offset != entry_at(p.line) - 1) return false;
    // A CR before it that is out of reach (its read failed) is taken as there.
    return p.addr == store_state().text_start || byte_at(p.addr - 1) == kCr;
}

void stop_short(TextPos* p, uint16_t line, uint16_t offset, bool forward) {
    p->line = line;
    p->offset = offset;
    if (!on_pair_lf(*p)) return;
    if (forward) {
        p->addr -= 1;
        p->offset -= 1;
    } else {
        p->addr += 1;
        p->line += 1;
        p->offset = 0;
    }
}

// An exchange sends out up to one buffer from the far end of memory; a
// position in that piece would be paged out under its own step.
bool clear_of_start(const TextPos& p) {
    const StoreState& s = store_state();
    return p.addr - s.text_start >= static_cast<uint32_t>(s.swap_buffer_size);
}

bool clear_of_end(const TextPos& p) {
    const StoreState& s = store_state();
    return s.text_end - p.addr >= static_cast<uint32_t>(s.swap_buffer_size);
}

// A position that paging took out while another was walked (a line longer
// than memory pages out the far end of itself) comes back before it moves.
// False when its text cannot be read back (the message has been shown).
bool resident(TextPos* p) {
    return !p->paged || (make_resident(p) != kPageFailed && !p->paged);
}

// The byte before p is in memory afterwards (when there is one).
void keep_byte_before(TextPos* p) {
    if (top_paged() && p->addr == store_state().text_start) page_in_before();
}
}  // namespace

int at_text_end(TextPos* p) {
    if (!resident(p)) return 1;
    if (!bottom_paged()) return byte_at(p->addr) == kEot;
    if (p->addr < store_state().text_end) return 0;
    LocalTrack track(p);
    // When nothing can be brought in, the text ends here for every step.
    return page_in_after() == kPageFailed ? 1 : 0;
}

int at_text_start(TextPos* p) {
    if (!resident(p)) return 1;
    if (!top_paged()) return p->addr == cur_pos(kTop).addr;
    if (p->addr > store_state().text_start) return 0;
    LocalTrack track(p);
    return page_in_before() == kPageFailed ? 1 : 0;
}

int next_char(TextPos* p) {
    LocalTrack track(p);
    if (at_text_end(p)) return 0;
    p->addr += 1;
    p->offset += 1;
    if (byte_at(p->addr) == kLf && !at_text_end(p) && byte_at(p->addr - 1) == kCr) {
        p->addr += 1;
        p->offset += 1;
    }
    if (p->offset == entry_at(p->line)) {
        p->line += 1;
        p->offset = 0;
    }
    return 1;
}

int step_back_raw(TextPos* p) {
    LocalTrack track(p);
    if (at_text_start(p)) return 0;
    p->addr -= 1;
    if (byte_at(p->addr) == kLf && !at_text_start(p)) {
        p->addr -= 1;
        if (byte_at(p->addr) != kCr) p->addr += 1;
    }
    return 1;
}

int prev_char(TextPos* p) {
    LocalTrack track(p);
    if (!step_back_raw(p)) return 0;
    if (p->offset > 0) {
        p->offset -= 1;
    } else {
        p->line -= 1;
        p->offset = static_cast<uint16_t>(entry_at(p->line) - 1);
        if (byte_at(p->addr) == kCr && byte_at(p->addr + 1) == kLf) p->offset -= 1;
    }
    return 1;
}

void advance_by(TextPos* p, uint16_t n) {
    LocalTrack track(p);
    if (!resident(p)) return;
    while (n != 0) {
        uint16_t line = p->line;
        uint16_t offset = p->offset;
        uint16_t rest = static_cast<uint16_t>(entry_at(p->line) - p->offset);
        uint16_t step;
        if (rest > n) {
            step = n;
            p->offset += n;
        } else {
            step = rest;
            p->line += 1;
            p->offset = 0;
        }
        // Brought in early only while the exchange cannot take p's own byte.
        if (bottom_paged() && p->addr + n > store_state().text_end && clear_of_start(*p))
            page_in_after();
        uint32_t left = forward_addr(p, step);
        if (left != 0) {
            stop_short(p, line, static_cast<uint16_t>(offset + step - left), true);
            return;
        }
        n -= step;
    }
}

void retreat_by(TextPos* p, uint16_t n) {
    LocalTrack track(p);
    if (!resident(p)) return;
    while (n != 0) {
        uint16_t line = p->line;
        uint16_t offset = p->offset;
        uint16_t step;
        if (p->offset >= n) {
            step = n;
            p->offset -= n;
        } else {
            step = static_cast<uint16_t>(p->offset + 1);
            p->line -= 1;
            p->offset = static_cast<uint16_t>(entry_at(p->line) - 1);
        }
        if (top_paged() && p->addr < store_state().text_start + step && clear_of_end(*p))
            page_in_before();
        uint32_t left = backward_addr(p, step);
        if (left != 0) {
            stop_short(p, line, static_cast<uint16_t>(offset - (step - left)), false);
            return;
        }
        n -= step;
    }
}

void to_line_start(TextPos* p) {
    retreat_by(p, p->offset);
}

void to_line_end(TextPos* p) {
    LocalTrack track(p);
    if (!resident(p)) return;
    advance_by(p, static_cast<uint16_t>(entry_at(p->line) - p->offset - 1));
    // The line ends in an LF: of a CR LF when a CR stands before it.
    if (byte_at(p->addr) == kLf && p->offset > 0) {
        keep_byte_before(p);
        if (byte_at(p->addr - 1) == kCr) {
            p->addr -= 1;
            p->offset -= 1;
        }
    }
}

int next_line(TextPos* p) {
    LocalTrack track(p);
    to_line_end(p);
    return next_char(p);
}

int prev_line(TextPos* p) {
    LocalTrack track(p);
    to_line_start(p);
    if (prev_char(p)) {
        to_line_start(p);
        return 1;
    }
    return 0;
}

int back_page(int rows, TextPos* p) {
    for (int i = 0; i < rows; ++i) {
        if (!prev_line(p)) return 0;
    }
    return 1;
}

int pos_equal(const TextPos& a, const TextPos& b) {
    if (a.paged && b.paged) return a.swap_offset == b.swap_offset;
    if (!a.paged && !b.paged) return a.addr == b.addr;
    return 0;
}

int pos_after(const TextPos& a, const TextPos& b) {
    int32_t s = swap_boundary();
    if (a.paged && b.paged) return a.swap_offset > b.swap_offset;
    if (a.paged) return a.swap_offset >= s;
    if (b.paged) return b.swap_offset < s;
    return a.addr > b.addr;
}

uint32_t range_length(const TextPos& a, const TextPos& b) {
    const StoreState& st = store_state();
    int64_t s = st.swap_boundary;
    if (!a.paged && !b.paged) return byte_distance(a.addr, b.addr);
    if (a.paged && !b.paged) {
        return static_cast<uint32_t>(s - a.swap_offset) + byte_distance(st.text_start, b.addr);
    }
    if (!a.paged) {
        // After the in-memory part of the current file come the slots above
        // it that are in memory, then the swap bytes from s.
        uint32_t end = a.addr > st.text_end ? st.area_end : st.text_end;
        return byte_distance(a.addr, end) + 1 + static_cast<uint32_t>(b.swap_offset - s);
    }
    if (a.swap_offset < s && b.swap_offset >= s) {
        return static_cast<uint32_t>(s - a.swap_offset) +
               byte_distance(st.text_start, st.text_end) + 1 +
               static_cast<uint32_t>(b.swap_offset - s);
    }
    return static_cast<uint32_t>(b.swap_offset - a.swap_offset);
}

int display_column(const TextPos& p) {
    TextPos q = p;
    LocalTrack track(&q);
    uint32_t left = q.offset;
    to_line_start(&q);
    int col = 1;
    while (left != 0) {
        uint32_t end = store_state().text_end;
        uint32_t chunk = q.addr <= end ? end - q.addr + 1 : 1;
        if (chunk > left) chunk = left;
        const std::span<const uint8_t> text(mem_at(q.addr), chunk);
        uint32_t i = 0;
        while (i < chunk) {
            const CharCells ch = char_cells(text.subspan(i), col);
            // Where memory ends inside the line, a character near the end
            // may go on in the swap file: it is read where it lies.
            if (chunk < left && i + ch.size + kMaxCharBytes > chunk) break;
            col = ch.next;
            i += static_cast<uint32_t>(ch.size);
        }
        if (i >= chunk) {
            left -= chunk;
            if (left != 0) advance_by(&q, static_cast<uint16_t>(chunk));
            continue;
        }
        advance_by(&q, static_cast<uint16_t>(i));
        left -= i;
        const CharCells ch = cells_at(q, col);
        col = ch.next;
        if (ch.size >= left) break;
        advance_by(&q, ch.size);
        left -= ch.size;
    }
    return col;
}
