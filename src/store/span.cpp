// Runs of resident bytes and the all-or-nothing insertion of host bytes.
#include "store/span.h"

#include "platform/memory.h"
#include "store/edit.h"
#include "store/textpos.h"

uint32_t line_run(const TextPos& p, const uint8_t** bytes) {
    const StoreState& s = store_state();
    if (p.paged || p.addr >= s.text_end) return 0;
    const uint32_t avail = s.text_end - p.addr;
    const uint32_t rest = entry_at(p.line) - p.offset;
    *bytes = mem_at(p.addr);
    return rest < avail ? rest : avail;
}

void run_forward(TextPos* p, uint32_t n) {
    p->addr += n;
    if (p->offset + n >= entry_at(p->line)) {
        p->line += 1;
        p->offset = 0;
    } else {
        p->offset += n;
    }
}

int insert_bytes(const uint8_t* bytes, uint32_t n, TextPos* d) {
    if (n == 0) return 1;
    // What went in before a failure comes out again.
    TextPos start = *d;
    LocalTrack track_start(&start);
    LocalTrack track_d(d);
    if (insert_host(bytes, n, d)) return 1;
    if (!pos_equal(start, *d)) (void)delete_span(&start, *d);
    *d = start;
    return 0;
}
