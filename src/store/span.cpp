// Runs of resident bytes and insertion of host bytes. The insertion borrows
// the PendingInsert's buffer, which lies in the block where insert_copy reads.
#include "store/span.h"

#include "platform/memory.h"
#include "store/edit.h"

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
    PendingInsert& pi = store_state().pending;
    if (n == 0) return 1;
    if (pi.last >= 0 || n > static_cast<uint32_t>(pi.capacity)) return 0;
    copy_in(bytes, pi.buffer, n);
    pi.last = static_cast<int32_t>(n) - 1;
    pi.insert_at = static_cast<int32_t>(n);
    const int ok = pending_flush(&pi, d);
    pending_clear(&pi);
    return ok;
}
