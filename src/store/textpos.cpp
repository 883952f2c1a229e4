// Position steps over the current file. A step that runs into paged-out text
// pages it in first; the position handed in is tracked meanwhile, so paging
// corrects it together with the named positions, exactly once.
#include "store/textpos.h"

#include "store/swap.h"

namespace {
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEot = 26;

bool bottom_paged() {
    return cur_pos(kBottom).paged != 0;
}
bool top_paged() {
    return cur_pos(kTop).paged != 0;
}
uint32_t buffer_bytes() {
    return static_cast<uint32_t>(store_state().swap_buffer_size);
}

// Moves addr forward by step bytes, paging in whenever the in-memory part
// ends first, so that an exchange never reaches the position itself.
void forward_addr(TextPos* p, uint32_t step) {
    while (step != 0) {
        uint32_t end = store_state().text_end;
        if (!bottom_paged() || p->addr + step <= end) {
            p->addr += step;
            return;
        }
        uint32_t avail = end - p->addr;
        if (avail == 0) {
            if (page_in_after() == kPageFailed) return;
            continue;
        }
        p->addr += avail;
        step -= avail;
    }
}

void backward_addr(TextPos* p, uint32_t step) {
    while (step != 0) {
        uint32_t start = store_state().text_start;
        if (!top_paged() || p->addr >= start + step) {
            p->addr -= step;
            return;
        }
        uint32_t avail = p->addr - start;
        if (avail == 0) {
            if (page_in_before() == kPageFailed) return;
            continue;
        }
        p->addr -= avail;
        step -= avail;
    }
}

// The byte before p is in memory afterwards (when there is one).
void keep_byte_before(TextPos* p) {
    if (top_paged() && p->addr == store_state().text_start) page_in_before();
}
}  // namespace

int at_text_end(TextPos* p) {
    if (!bottom_paged()) return byte_at(p->addr) == kEot;
    if (p->addr < store_state().text_end) return 0;
    LocalTrack track(p);
    // When nothing can be brought in, the text ends here for every step.
    return page_in_after() == kPageFailed ? 1 : 0;
}

int at_text_start(TextPos* p) {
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
    while (n != 0) {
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
        // The piece that comes in may push out the beginning of memory: only
        // ask for it early when p is clear of that beginning.
        const StoreState& S = store_state();
        if (bottom_paged() && p->addr + n > S.text_end &&
            p->addr - S.text_start >= buffer_bytes()) {
            page_in_after();
        }
        forward_addr(p, step);
        n -= step;
    }
}

void retreat_by(TextPos* p, uint16_t n) {
    LocalTrack track(p);
    while (n != 0) {
        uint16_t step;
        if (p->offset >= n) {
            step = n;
            p->offset -= n;
        } else {
            step = static_cast<uint16_t>(p->offset + 1);
            p->line -= 1;
            p->offset = static_cast<uint16_t>(entry_at(p->line) - 1);
        }
        const StoreState& S = store_state();
        if (top_paged() && p->addr < S.text_start + step &&
            (slot_above_in_memory() || S.text_end - p->addr >= buffer_bytes())) {
            page_in_before();
        }
        backward_addr(p, step);
        n -= step;
    }
}

void to_line_start(TextPos* p) {
    retreat_by(p, p->offset);
}

void to_line_end(TextPos* p) {
    LocalTrack track(p);
    advance_by(p, static_cast<uint16_t>(entry_at(p->line) - p->offset - 1));
    if (byte_at(p->addr) == kLf) {
        keep_byte_before(p);
        p->addr -= 1;
        p->offset -= 1;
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

int next_tab_stop(int k) {
    for (uint16_t stop : store_state().settings.tab_stops) {
        if (stop == 0) break;
        if (stop > k) return stop;
    }
    return k + 1;
}

int next_column(uint8_t c, int k) {
    if (c == 9) return next_tab_stop(k);
    if (c == kCr) return 1;
    if (c < 32 || c == 127) return k + 2;
    return k + 1;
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
        for (uint32_t i = 0; i < chunk; ++i) col = next_column(byte_at(q.addr + i), col);
        left -= chunk;
        if (left != 0) advance_by(&q, static_cast<uint16_t>(chunk));
    }
    return col;
}
