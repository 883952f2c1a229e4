// Range reads and the all-or-nothing range insertion. The logical order of a
// paged current file is swap [.., boundary), memory text_start..text_end
// (or up to area_end for a slot above it), then swap [boundary, ..).
#include "store/range_io.h"

#include <algorithm>

#include "platform/memory.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"

int read_range_host(const TextPos& from, uint32_t n, uint8_t* dest) {
    const StoreState& st = store_state();
    const int32_t boundary = st.swap_boundary;
    TextPos s = from;
    while (n != 0) {
        uint32_t m = n;
        if (s.paged) {
            if (s.swap_offset < boundary)
                m = std::min<uint32_t>(n, static_cast<uint32_t>(boundary - s.swap_offset));
            if (!swap_read_host(dest, m, s.swap_offset)) return 0;
            s = TextPos{};
            s.addr = st.text_start;
        } else {
            const uint32_t end = s.addr > st.text_end ? st.area_end : st.text_end;
            if (s.addr > end) return 0;  // past the text: a caller's fault
            m = std::min(n, end - s.addr + 1);
            copy_out(s.addr, dest, m);
            s = TextPos{};
            s.paged = 1;
            s.swap_offset = boundary;
        }
        dest += m;
        n -= m;
    }
    return 1;
}

int read_range(const TextPos& from, uint32_t n, uint32_t dest) {
    if (n == 0) return 1;
    mem_at(dest + n - 1);
    note_write(dest, n);
    return read_range_host(from, n, mem_at(dest));
}

int insert_copy_before(TextPos s, TextPos e, TextPos* d) {
    TextPos start = *d;
    LocalTrack track_start(&start);
    LocalTrack track_d(d);
    if (!insert_copy(s, e, d)) {
        if (!pos_equal(start, *d)) (void)delete_span(&start, *d);
        *d = start;
        make_resident(d);
        return 0;
    }
    *d = start;
    make_resident(d);
    if (d->offset == 0 && d->line > 0 && byte_at(d->addr) == kLf && byte_before(*d) == kCr) {
        d->addr += 1;
    }
    return 1;
}
