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

void stop_short(TextPos* p, uint32_t line, uint32_t offset, bool forward) {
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
        p->offset = entry_at(p->line) - 1;
        if (byte_at(p->addr) == kCr && byte_at(p->addr + 1) == kLf) p->offset -= 1;
    }
    return 1;
}

void advance_by(TextPos* p, uint32_t n) {
    LocalTrack track(p);
    if (!resident(p)) return;
    while (n != 0) {
        uint32_t line = p->line;
        uint32_t offset = p->offset;
        uint32_t rest = entry_at(p->line) - p->offset;
        uint32_t step;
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
            stop_short(p, line, offset + step - left, true);
            return;
        }
        n -= step;
    }
}

void retreat_by(TextPos* p, uint32_t n) {
    LocalTrack track(p);
    if (!resident(p)) return;
    while (n != 0) {
        uint32_t line = p->line;
        uint32_t offset = p->offset;
        uint32_t step;
        if (p->offset >= n) {
            step = n;
            p->offset -= n;
        } else {
            step = p->offset + 1;
            p->line -= 1;
            p->offset = entry_at(p->line) - 1;
        }
        if (top_paged() && p->addr < store_state().text_start + step && clear_of_end(*p))
            page_in_before();
        uint32_t left = backward_addr(p, step);
        if (left != 0) {
            stop_short(p, line, offset - (step - left), false);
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
    advance_by(p, entry_at(p->line) - p->offset - 1);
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

namespace {
uint64_t bytes_of_lines(uint32_t from, uint32_t to) {
    uint64_t n = 0;
    for (uint32_t i = from; i < to; ++i) n += entry_at(i);
    return n;
}

// The start of line n as a paged position, when it lies in the paged text
// before or after the memory; false when it lies in memory or across.
bool paged_line_start(uint32_t n, TextPos* q) {
    const TextPos& top = cur_pos(kTop);
    const TextPos& bottom = cur_pos(kBottom);
    const int64_t s = swap_boundary();
    int64_t at = -1;
    if (top.paged) {
        const int64_t o = top.swap_offset + static_cast<int64_t>(bytes_of_lines(0, n));
        if (o < s) at = o;
    }
    if (at < 0 && bottom.paged) {
        const uint64_t tail = bytes_of_lines(n, bottom.line) + bottom.offset;
        const int64_t o = bottom.swap_offset - static_cast<int64_t>(tail);
        if (o >= s) at = o;
    }
    if (at < 0) return false;
    *q = TextPos{};
    q->paged = 1;
    q->swap_offset = static_cast<int32_t>(at);
    q->line = n;
    return true;
}
}  // namespace

void to_line(TextPos* p, uint32_t n) {
    LocalTrack track(p);
    if (!resident(p)) return;
    if (n == p->line) return;
    TextPos q = cur_pos(kBottom);
    if (n > q.line) {
        LocalTrack track_q(&q);
        if (make_resident(&q) != kPageFailed && !q.paged) *p = q;
        return;
    }
    if (paged_line_start(n, &q)) {
        LocalTrack track_q(&q);
        if (make_resident(&q) == kPageFailed || q.paged) return;
        *p = q;
        return;
    }
    if (n >= p->line) {
        advance_by(p, static_cast<uint32_t>(bytes_of_lines(p->line, n) - p->offset));
    } else {
        retreat_by(p, static_cast<uint32_t>(bytes_of_lines(n, p->line) + p->offset));
    }
}

int back_page(int rows, TextPos* p) {
    for (int i = 0; i < rows; ++i) {
        if (!prev_line(p)) return 0;
    }
    return 1;
}

TextPos position_after(const TextPos& p, uint32_t n) {
    const StoreState& st = store_state();
    const int64_t s = st.swap_boundary;
    TextPos q = p;
    for (uint32_t left = n; left != 0;) {
        const uint32_t rest = entry_at(q.line) - q.offset;
        if (left < rest) {
            q.offset += left;
            break;
        }
        left -= rest;
        q.line += 1;
        q.offset = 0;
    }
    // The byte: along memory up to text_end, then on in the swap file.
    int64_t at = n;
    if (p.paged && p.swap_offset < s) {
        at += p.swap_offset;
        if (at < s) {
            q.swap_offset = static_cast<int32_t>(at);
            return q;
        }
        at -= s;
        q.paged = 0;
        q.addr = st.text_start;
    } else if (p.paged) {
        q.swap_offset = static_cast<int32_t>(p.swap_offset + at);
        return q;
    }
    const int64_t held = static_cast<int64_t>(st.text_end) - q.addr;
    if (at <= held) {
        q.addr += static_cast<uint32_t>(at);
        return q;
    }
    q.paged = 1;
    q.swap_offset = static_cast<int32_t>(s + (at - held - 1));
    return q;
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
            if (left != 0) advance_by(&q, chunk);
            continue;
        }
        advance_by(&q, i);
        left -= i;
        const CharCells ch = cells_at(q, col);
        col = ch.next;
        if (ch.size >= left) break;
        advance_by(&q, ch.size);
        left -= ch.size;
    }
    return col;
}
