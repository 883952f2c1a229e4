// A range of the current file lies in at most three parts of the logical
// sequence: the swap bytes before the boundary, the memory from text_start to
// text_end, the swap bytes from the boundary on. Each part is written as it
// lies. A slot that is not current ends with its trailer, so the mark before
// the trailer may lie in another part than its Bottom.
#include "store/range_write.h"

#include "store/swap.h"

namespace {
bool paged_low(const TextPos& p) {
    return p.paged && p.swap_offset < swap_boundary();
}
bool paged_high(const TextPos& p) {
    return p.paged && p.swap_offset >= swap_boundary();
}
}  // namespace

Piece write_range(Handle h, const TextPos& a, const TextPos& b) {
    const StoreState& S = store_state();
    const int32_t s = swap_boundary();
    Piece r = Piece::kOk;
    if (paged_low(a)) r = write_swap_range(h, a.swap_offset, paged_low(b) ? b.swap_offset : s);
    if (r == Piece::kOk && !paged_low(b) && !paged_high(a)) {
        r = write_memory(h, a.paged ? S.text_start : a.addr, b.paged ? S.text_end + 1 : b.addr);
    }
    if (r == Piece::kOk && paged_high(b)) {
        r = write_swap_range(h, paged_high(a) ? a.swap_offset : s, b.swap_offset);
    }
    return r;
}

TextPos text_end_of(int k) {
    const StoreState& S = store_state();
    const int32_t s = swap_boundary();
    const uint32_t t = kTrailerBytes;
    TextPos e = S.slots[k].positions[kBottom];
    if (!e.paged) {
        const uint32_t in_memory = e.addr - S.text_start;  // bytes before Bottom in the block
        if (e.addr >= S.text_start + t) {
            e.addr -= t;
        } else {
            e.paged = 1;
            e.swap_offset = s - static_cast<int32_t>(t - in_memory);
        }
        return e;
    }
    const int32_t was = e.swap_offset;
    e.swap_offset -= static_cast<int32_t>(t);
    if (was >= s && e.swap_offset < s) {
        e.paged = 0;
        e.addr = S.area_end - static_cast<uint32_t>(s - e.swap_offset - 1);
        e.swap_offset = 0;
    }
    return e;
}
