// Insertion, deletion and replacement in the current file. After every piece
// the bytes, text_end, the line table and the named positions agree; a piece
// that cannot be recorded (a stray end-of-text mark, a failed swap read) is
// taken back out before the message. The outermost of the public calls
// tells the undo history what it changed.
#include "store/edit.h"

#include "platform/report.h"
#include "store/span.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store/undo.h"

namespace {

StoreState& st() {
    return store_state();
}

template <typename F>
void for_current_named(F f) {
    for (TextPos& p : st().slots[st().current_slot].positions) f(p);
}

bool is_top(const TextPos& p) {
    return &p == &cur_pos(kTop);
}

uint8_t swap_byte(int32_t offset) {
    uint8_t v = 0;
    (void)swap_read_host(&v, 1, offset);  // 0 after the swap file's message
    return v;
}

// Where inserted bytes come from: a range of the store (from pos on), or
// host memory (host set).
struct Source {
    TextPos pos;
    const uint8_t* host = nullptr;
};

// The i-th byte from s in the logical sequence, wherever it lies.
uint8_t source_byte(const TextPos& s, uint32_t i) {
    const StoreState& S = st();
    int32_t sig = S.swap_boundary;
    int32_t off = static_cast<int32_t>(i);
    if (s.paged) {
        if (s.swap_offset >= sig || s.swap_offset + off < sig)
            return swap_byte(s.swap_offset + off);
        return byte_at(S.text_start + static_cast<uint32_t>(off - (sig - s.swap_offset)));
    }
    uint32_t end = s.addr > S.text_end ? S.area_end : S.text_end;
    if (s.addr + i <= end) return byte_at(s.addr + i);
    return swap_byte(sig + static_cast<int32_t>(i - (end - s.addr + 1)));
}

// Pages out until n bytes are free after the current file, never paging out
// the destination itself. The slots above go first (that never touches d).
void make_room(uint32_t n, TextPos* d) {
    StoreState& S = st();
    uint32_t b = static_cast<uint32_t>(S.swap_buffer_size);
    uint32_t freed = 1;
    while (room_after_current() < n && freed != 0 &&
           (slot_above_in_memory() || d->addr - S.text_start >= b)) {
        freed = page_out_before();
    }
    while (room_after_current() < n && S.text_end - d->addr > b) {
        if (!page_out_after()) break;
    }
}

// Takes a just-opened gap of g bytes at `at` back out.
void remove_gap(uint32_t at, uint32_t g) {
    StoreState& S = st();
    copy_ascending(at + g, at, S.text_end - (at + g) + 1);
    S.text_end -= g;
    for_current_named([&](TextPos& p) {
        if (!p.paged && p.addr >= at + g) p.addr -= g;
    });
}

int copy_chunk(Source* src, TextPos* d, uint32_t g) {
    StoreState& S = st();
    if (src->host) {
        copy_in(src->host, d->addr, g);
        src->host += g;
        return 1;
    }
    TextPos* s = &src->pos;
    int32_t sig = S.swap_boundary;
    int32_t g32 = static_cast<int32_t>(g);
    if (s->paged) {
        if (s->swap_offset >= sig || sig - s->swap_offset >= g32) {
            if (!swap_read(d->addr, g, s->swap_offset)) return 0;
            s->swap_offset += g32;
            return 1;
        }
        uint32_t m = static_cast<uint32_t>(sig - s->swap_offset);
        if (!swap_read(d->addr, m, s->swap_offset)) return 0;
        copy_ascending(S.text_start, d->addr + m, g - m);
        s->paged = 0;
        s->addr = S.text_start + g - m;
        return 1;
    }
    uint32_t end = s->addr > S.text_end ? S.area_end : S.text_end;
    if (s->addr + g - 1 <= end) {
        copy_ascending(s->addr, d->addr, g);
        s->addr += g;
        return 1;
    }
    uint32_t m = end - s->addr + 1;
    copy_ascending(s->addr, d->addr, m);
    if (!swap_read(d->addr + m, g - m, sig)) return 0;
    s->paged = 1;
    s->swap_offset = sig + static_cast<int32_t>(g - m);
    return 1;
}

// p goes from the LF at x to the byte after it: in memory, or the first byte
// paged out after memory when the LF is the last byte held.
void past_lf(TextPos& p, uint32_t x) {
    if (x < st().text_end) {
        p.addr = x + 1;
        return;
    }
    p.addr = 0;
    p.paged = 1;
    p.swap_offset = st().swap_boundary;
}

// The LF at x, a line by itself, has just met the lone CR that ends the line
// before: the two are one line end now, and the LF's line is gone. Positions
// on the LF go past it, to the start of the line that follows.
void join_lone_lf(uint32_t x, uint32_t line) {
    int32_t sig = st().swap_boundary;
    set_entry(line - 1u, entry_at(line - 1u) + 1);
    erase_entries(line, 1);
    for_current_named([&](TextPos& p) {
        if (is_top(p) || !is_set(p)) return;
        if (!p.paged && p.addr == x) {
            past_lf(p, x);
        } else if ((!p.paged && p.addr > x) || (p.paged && p.swap_offset >= sig)) {
            p.line -= 1;
        }
    });
}

// The new bytes end in a CR that meets the LF at x: positions on the LF
// (d among them) go past the pair, to the start of the next line.
void step_past_pair(uint32_t x, TextPos* d) {
    auto step = [&](TextPos& p) {
        if (p.paged || p.addr != x) return;
        past_lf(p, x);
        p.line += 1;
        p.offset = 0;
    };
    for_current_named([&](TextPos& p) {
        if (&p != d && !is_top(p)) step(p);
    });
    step(*d);
}

// The positions after the new bytes: lines and, on d's line, offsets.
void move_positions_after(TextPos* d, uint32_t k, uint32_t old_offset, uint32_t t) {
    int32_t sig = st().swap_boundary;
    for_current_named([&](TextPos& p) {
        if (&p == d || is_top(p)) return;
        bool after =
            (!p.paged && p.addr != 0 && p.addr >= d->addr) || (p.paged && p.swap_offset >= sig);
        if (!after) return;
        p.line += k;
        if (p.line == d->line) p.offset = p.offset - old_offset + t;
    });
}

int update_lines(TextPos* d, uint32_t g) {
    StoreState& S = st();
    const uint32_t line = d->line;
    const uint32_t at = d->addr;
    const uint32_t last = at + g - 1;
    bool join = d->offset == 0 && line > 0 && byte_before(*d) == kCr;
    bool joined = join && byte_at(at) == kLf;
    // d's own byte, moved up behind the new bytes, is in memory.
    bool lf_follows = byte_at(last + 1) == kLf;
    bool join_after = lf_follows && byte_at(last) == kCr;
    uint32_t prev = join ? entry_at(line - 1) : 0;
    uint32_t scan = at;
    LineTable fresh;
    uint32_t k = scan_lines(d->offset, &scan, last, &fresh, join ? &prev : nullptr, lf_follows);
    if (byte_at(scan) == kEot) {
        remove_gap(at, g);
        report_error(kEotInsertText);
        return 0;
    }
    // The last new entry and the rest of d's old line are one line now.
    const uint32_t t = fresh.back();
    set_entry(line, entry_at(line) + t - d->offset);
    if (join) set_entry(line - 1, prev);
    insert_entries(line, fresh.data(), k);
    const uint32_t old_offset = d->offset;
    d->addr += g;
    d->line = line + k;
    d->offset = t;
    move_positions_after(d, k, old_offset, t);
    if (joined) {
        // WindowTop stayed before the new bytes, which now begin with the LF
        // of the line before: its line starts one byte later.
        TextPos& wt = cur_pos(kWindowTop);
        if (!wt.paged && wt.addr == at && &wt != d) wt.addr += 1;
        // So do tracked local positions left there (an insert start): none
        // may stand between the CR and the LF.
        for (int i = 0; i < S.local_count; ++i) {
            TextPos* p = S.locals[i];
            if (p != d && p != &wt && !p->paged && p->addr == at) p->addr += 1;
        }
    }
    if (join_after) step_past_pair(d->addr, d);
    return 1;
}
}  // namespace

const char* const kEotInsertText = "can't insert the end-of-text mark (Ctrl-Z)";

uint8_t pos_byte(const TextPos& p) {
    return p.paged ? swap_byte(p.swap_offset) : byte_at(p.addr);
}

uint8_t byte_before(const TextPos& p) {
    const StoreState& S = st();
    if (!p.paged && p.addr > S.text_start) return byte_at(p.addr - 1);
    if (!p.paged && S.swap_boundary > 0) return swap_byte(S.swap_boundary - 1);
    if (p.paged && p.swap_offset == S.swap_boundary) return byte_at(S.text_end);
    if (p.paged && p.swap_offset > 0) return swap_byte(p.swap_offset - 1);
    return 0;
}

void pending_clear(PendingInsert* pi) {
    pi->last = -1;
    pi->insert_at = 0;
}

int pending_put(PendingInsert* pi, uint8_t c, uint16_t n) {
    // A CR stands for the file's line break.
    LineBreak lb = c == kCr ? line_break(st().current_slot) : LineBreak{{c, 0}, 1};
    int32_t m = lb.size * n;
    if (m == 0) return 1;
    if (pi->last + 1 + m > pi->capacity) return 0;
    uint32_t at = pi->buffer + static_cast<uint32_t>(pi->insert_at);
    if (pi->insert_at <= pi->last) {
        copy_descending(at, at + static_cast<uint32_t>(m),
                        static_cast<uint32_t>(pi->last - pi->insert_at + 1));
    }
    for (uint16_t i = 0; i < n; ++i) {
        for (uint8_t k = 0; k < lb.size; ++k)
            put_byte(pi->buffer + static_cast<uint32_t>(pi->insert_at++), lb.bytes[k]);
    }
    pi->last += m;
    return 1;
}

void pending_delete(PendingInsert* pi) {
    if (pi->insert_at > pi->last) return;
    uint32_t at = pi->buffer + static_cast<uint32_t>(pi->insert_at);
    copy_ascending(at + 1, at, static_cast<uint32_t>(pi->last - pi->insert_at));
    pi->last -= 1;
}

int pending_back(PendingInsert* pi) {
    if (pi->insert_at <= 0) return 0;
    pi->insert_at -= 1;
    return 1;
}

int pending_forward(PendingInsert* pi) {
    if (pi->insert_at > pi->last) return 0;
    pi->insert_at += 1;
    return 1;
}

int pending_flush(PendingInsert* pi, TextPos* d) {
    if (pi->last < 0) return 1;
    TextPos s;
    s.addr = pi->buffer;
    TextPos e;
    e.addr = pi->buffer + static_cast<uint32_t>(pi->last) + 1;
    // What went in before a failure comes out again, so that the held
    // characters, flushed again later, are not inserted twice.
    TextPos start = *d;
    LocalTrack track_start(&start);
    LocalTrack track_d(d);
    if (!insert_copy(s, e, d)) {
        if (!pos_equal(start, *d)) {
            (void)delete_span(&start, *d);  // a refusal here has a message of its own
            *d = start;
        }
        return 0;
    }
    if (pi->insert_at <= pi->last) {
        retreat_by(d, static_cast<uint32_t>(pi->last - pi->insert_at + 1));
        // Held text that began with an LF may have joined a lone CR before
        // it; the insertion point then lies after that pair.
        if (byte_at(d->addr) == kLf && d->offset > 0 && byte_before(*d) == kCr) {
            d->addr += 1;
            d->line += 1;
            d->offset = 0;
        }
    }
    pending_clear(pi);
    return 1;
}

namespace {
// Room for up to n bytes at d, moving the text from d up: the size of the gap.
uint32_t open_gap(uint32_t n, TextPos* d, Source* src) {
    StoreState& S = st();
    TextPos* s = &src->pos;
    LocalTrack track_d(d);
    LocalTrack track_s(s);
    make_room(n, d);
    uint32_t g = room_after_current();
    if (g > n) g = n;
    // A piece that is not the last never ends with a CR: the LF that may
    // follow it in the source must arrive in the same piece.
    const auto last = [&] { return src->host ? src->host[g - 1] : source_byte(*s, g - 1); };
    if (g < n && g > 0 && last() == kCr) g -= 1;
    if (g == 0) return 0;
    S.slots[S.current_slot].changed = 1;
    uint32_t at = d->addr;
    uint32_t old_end = S.text_end;
    copy_descending(at, at + g, old_end - at + 1);
    if (!src->host && !s->paged && s->addr >= at && s->addr <= old_end) s->addr += g;
    S.text_end += g;
    TextPos* wt = &cur_pos(kWindowTop);
    for_current_named([&](TextPos& p) {
        if (&p == d || is_top(p) || p.paged || p.addr < at) return;
        if (&p == wt && p.addr == at) return;
        p.addr += g;
    });
    return g;
}
}  // namespace

namespace {
// The remaining bytes from src go in at d, a piece per gap; before_d of them
// (when not 0) first, after which the source goes on from d.
int insert_pieces(Source src, uint32_t remaining, uint32_t before_d, TextPos* d) {
    LocalTrack track_d(d);
    LocalTrack track_s(&src.pos);
    // A destination whose text could not be read back (the swap file's
    // message has been shown) takes nothing.
    make_resident(d);
    if (d->paged) return 0;
    int ok = 1;
    while (remaining != 0) {
        uint32_t g = open_gap(before_d ? before_d : remaining, d, &src);
        if (g == 0) {
            report_message(kMsgOutOfSwap);
            ok = 0;
            break;
        }
        if (!copy_chunk(&src, d, g)) {
            remove_gap(d->addr, g);
            ok = 0;
            break;
        }
        if (!update_lines(d, g)) {
            ok = 0;
            break;
        }
        remaining -= g;
        if (before_d != 0) {
            before_d -= g;
            if (before_d == 0) src.pos = *d;
        }
    }
    show_size_free();
    return ok;
}

int copy_into(TextPos s, TextPos e, TextPos* d) {
    LocalTrack track_d(d);
    LocalTrack track_s(&s);
    const uint32_t n = range_length(s, e);
    if (n == 0) return 1;
    make_resident(d);
    // A source that holds d goes in as two copies: the bytes before d, then
    // those from d on, which the first copy has moved up to stand at d.
    const uint32_t before_d = pos_after(*d, s) && pos_after(e, *d) ? range_length(s, *d) : 0;
    return insert_pieces(Source{s, nullptr}, n, before_d, d);
}
}  // namespace

int insert_copy(TextPos s, TextPos e, TextPos* d) {
    ChangeNote note = note_change(ChangeKind::kInsert, *d, *d);
    return end_change(&note, copy_into(s, e, d));
}

int insert_host(const uint8_t* bytes, uint32_t n, TextPos* d) {
    if (n == 0) return 1;
    ChangeNote note = note_change(ChangeKind::kInsert, *d, *d);
    return end_change(&note, insert_pieces(Source{TextPos{}, bytes}, n, 0, d));
}

namespace {
// Whether the LF at b joins the lone CR before a once the bytes between go.
bool joins_lone_cr(const TextPos& a, const TextPos& b) {
    return a.offset == 0 && a.line > 0 && pos_byte(b) == kLf && byte_before(a) == kCr;
}

// Deletes the in-memory bytes from a up to text_end (kept), leaving the line
// table alone: the span goes on into paged text that delete_span still has
// to bring in. Every position in the cut collapses to a.
void cut_to_text_end(const TextPos& a) {
    StoreState& S = st();
    uint32_t n = S.text_end - a.addr;
    if (n == 0) return;
    copy_ascending(S.text_end, a.addr, 1);
    S.text_end = a.addr;
    for_current_named([&](TextPos& p) {
        if (is_top(p) || p.paged || p.addr <= a.addr) return;
        p = a;
    });
}

// Removes a..b, both in memory. b may stand on the LF of a CR LF whose CR
// goes with the span: the LF then ends a's line.
int delete_resident(TextPos a, TextPos b) {
    StoreState& S = st();
    if (a.addr == b.addr) return 1;
    const bool join = joins_lone_cr(a, b);
    uint32_t n = byte_distance(a.addr, b.addr);
    S.slots[S.current_slot].changed = 1;
    const uint32_t k = b.line - a.line;
    const uint32_t merged = a.offset + entry_at(b.line) - b.offset;
    copy_ascending(b.addr, a.addr, S.text_end - b.addr + 1);
    erase_entries(a.line, k);
    set_entry(a.line, merged);
    S.text_end -= n;
    int32_t sig = S.swap_boundary;
    for_current_named([&](TextPos& p) {
        if (is_top(p)) return;
        if (!p.paged && p.addr > a.addr) {
            // Tested before the move: a span longer than a's address would
            // take the subtraction below zero.
            if (p.addr < b.addr) {
                p = a;
                return;
            }
            p.addr -= n;
            p.line -= k;
            if (p.line == a.line) p.offset = p.addr - a.addr + a.offset;
        } else if (p.paged && p.swap_offset >= sig) {
            bool on_b_line = p.line == b.line;
            p.line -= k;
            if (on_b_line) p.offset = p.offset + a.offset - b.offset;
        }
    });
    if (join) join_lone_lf(a.addr, a.line);
    show_size_free();
    return 1;
}
}  // namespace

namespace {
// a in memory, b paged after it: the bytes of the swap file up to b leave
// the sequence without coming in, and the named positions among them go to
// a, as a deletion moves them. b is then the first byte after memory.
void drop_paged_before(const TextPos& a, const TextPos& b) {
    const int32_t s = st().swap_boundary;
    const int32_t n = b.swap_offset - s;
    if (n <= 0) return;
    for_current_named([&](TextPos& p) {
        if (!is_top(p) && p.paged && p.swap_offset >= s && p.swap_offset < s + n) p = a;
    });
    close_swap_room(s, n);
}

int delete_from(TextPos* a, TextPos b) {
    LocalTrack track_a(a);
    LocalTrack track_b(&b);
    if (make_resident(a) == kPageFailed || a->paged) return 0;
    const bool join = joins_lone_cr(*a, b);
    if (b.paged) {
        // The span runs on past memory: neither its part in memory nor its
        // part in the swap file moves; b comes in after a. The line table is
        // left alone until the deletion below takes the span's lines at once.
        cut_to_text_end(*a);
        drop_paged_before(*a, b);
        while (b.paged) {
            if (page_in_after() == kPageFailed) return 0;
        }
    }
    const uint32_t at = a->addr;
    if (!delete_resident(*a, b)) return 0;
    // An LF that met a lone CR at a: a stands after the pair, as the named
    // positions there do (a may be one of them, already moved).
    if (join && !a->paged && a->addr == at) past_lf(*a, at);
    return 1;
}
}  // namespace

int delete_span(TextPos* a, TextPos b) {
    ChangeNote note = note_change(ChangeKind::kDelete, *a, b);
    return end_change(&note, delete_from(a, b));
}

namespace {
bool is_shaping_byte(uint8_t c) {
    return is_eol(c) || c == kEot;
}

// p, after a CR LF, one byte back onto its LF, wherever that byte lies: the
// end of a span whose last byte is the CR.
void onto_lf(TextPos* p) {
    const StoreState& S = st();
    p->line -= 1;
    p->offset = entry_at(p->line) - 1;
    if (!p->paged && p->addr > S.text_start) {
        p->addr -= 1;
    } else if (!p->paged) {
        p->paged = 1;
        p->swap_offset = S.swap_boundary - 1;
    } else if (p->swap_offset == S.swap_boundary) {
        p->paged = 0;
        p->addr = S.text_end;
    } else {
        p->swap_offset -= 1;
    }
}

// The new bytes at d, which ends after them. Behind a span (replaced text)
// WindowTop at d goes after them as well: the old text ended there, the
// window's first line stays the same.
int insert_behind(const uint8_t* bytes, uint32_t n, TextPos* d, bool span) {
    TextPos& wt = cur_pos(kWindowTop);
    const bool move_wt = span && pos_equal(wt, *d);
    if (!insert_bytes(bytes, n, d)) return 0;
    if (move_wt) wt = *d;
    return 1;
}

// Whether a..b and the new bytes lie on one line in memory with no line end
// among them, and a longer text finds room without paging: then nothing can
// fail once the first byte has changed.
bool replaces_in_line(const TextPos& a, const TextPos& b, const uint8_t* bytes, uint32_t n) {
    if (a.paged || b.paged || a.line != b.line || b.addr <= a.addr) return false;
    const uint32_t old_len = b.addr - a.addr;
    if (n > old_len && room_after_current() < n - old_len) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (is_shaping_byte(bytes[i])) return false;
    }
    return true;
}

// Named positions noted before an edit, to be put in one place after it.
struct NamedSet {
    TextPos* p[kNamedCount];
    int n = 0;
    void move_to(const TextPos& q) const {
        for (int i = 0; i < n; ++i) *p[i] = q;
    }
};

template <typename F>
NamedSet named_where(F pick) {
    NamedSet set;
    for_current_named([&](TextPos& p) {
        if (!is_top(p) && pick(p)) set.p[set.n++] = &p;
    });
    return set;
}

// The common part overwritten in place; only the difference moves the tail.
// The difference goes first, so that a refusal leaves everything as it was.
int replace_in_line(TextPos* a, const TextPos& b, const uint8_t* bytes, uint32_t n) {
    StoreState& S = st();
    const uint32_t old_len = b.addr - a->addr;
    const NamedSet inside = named_where(
        [&](const TextPos& p) { return !p.paged && p.addr > a->addr && p.addr < b.addr; });
    if (n > old_len) {
        TextPos at = b;
        if (!insert_behind(bytes + old_len, n - old_len, &at, true)) return 0;
    } else if (n < old_len) {
        TextPos from = *a;
        from.addr += n;
        from.offset += n;
        if (!delete_span(&from, b)) return 0;
    }
    copy_in(bytes, a->addr, n < old_len ? n : old_len);
    S.slots[S.current_slot].changed = 1;
    inside.move_to(*a);
    return 1;
}

// The new bytes go in behind the old ones, then the old ones come out, so
// that a refusal of either leaves the text as it was. a lies before the
// insertion and stays put until the old bytes go (a = b: it goes to the
// start of the new bytes).
int replace_around(TextPos* a, TextPos b, const uint8_t* bytes, uint32_t n) {
    const bool span = pos_after(b, *a);
    // A pair that forms across a seam: the new text's first LF with a lone CR
    // that ends the old one, its last CR with an LF at b. The deletion then
    // ends on that LF, as the CR goes with the span.
    const bool lf_joins = span && bytes[0] == kLf && b.offset == 0 && byte_before(b) == kCr;
    const bool cr_pairs = bytes[n - 1] == kCr && pos_byte(b) == kLf;
    // Positions at b move after the new bytes (past the pair their last CR
    // may make with an LF at b): a refusal puts them back.
    const NamedSet at_b = named_where([&](const TextPos& p) { return pos_equal(p, b) != 0; });
    TextPos start = b;  // where the new bytes begin (after their LF when it joined)
    TextPos after = b;
    LocalTrack track_start(&start);
    LocalTrack track_after(&after);
    if (!insert_behind(bytes, n, &after, span)) return 0;
    if (!span) {
        *a = start;
        return 1;
    }
    TextPos old_end = start;
    if (lf_joins) onto_lf(&old_end);
    if (delete_span(a, old_end)) return 1;
    TextPos new_end = after;
    if (cr_pairs) onto_lf(&new_end);
    (void)delete_span(&start, new_end);
    at_b.move_to(start);
    return 0;
}

int replace_bytes(TextPos* a, TextPos b, const uint8_t* bytes, uint32_t n) {
    LocalTrack track_a(a);
    if (n == 0) return delete_span(a, b);
    if (replaces_in_line(*a, b, bytes, n)) return replace_in_line(a, b, bytes, n);
    return replace_around(a, b, bytes, n);
}
}  // namespace

int replace_span(TextPos* a, TextPos b, const uint8_t* bytes, uint32_t n) {
    ChangeNote note = note_change(ChangeKind::kReplace, *a, b);
    return end_change(&note, replace_bytes(a, b, bytes, n));
}

int split_pair_before(TextPos* p) {
    LocalTrack track(p);
    make_resident(p);
    // An LF at p would pair with the CR again.
    if (p->paged || p->offset != 0 || p->line == 0 || pos_byte(*p) == kLf) return 0;
    TextPos cr = *p;  // handed to each call that may page
    if (!prev_char(&cr) || range_length(cr, *p) != 2) return 0;
    if (!replace_span(&cr, *p, &kCr, 1)) return 0;
    *p = cr;
    return next_char(p);
}
