// The undo histories. A change is kept as "at byte x of the text, len bytes
// stand where `text` stood": undoing or redoing it swaps the two, so a
// history only ever holds the bytes that are not in the text (an insertion
// costs nothing until it is undone). Both ends of a change are kept where a
// position may stand in the texts on either side of it (a CR LF that forms
// or breaks at an end is taken into the change), so that the editing calls
// can put it back. Positions are kept as byte offsets from Top with their
// line and offset, which hold again once the text is back.
#include "store/undo.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/files.h"
#include "platform/report.h"
#include "platform/terminal.h"
#include "store/edit.h"
#include "store/range_io.h"
#include "store/swap.h"
#include "store/textpos.h"

namespace {

// Bytes a history holds: in memory, or at `file_at` of the private file.
struct UndoText {
    std::vector<uint8_t> bytes;
    int64_t file_at = -1;
    uint32_t size = 0;
};

struct Change {
    uint32_t x = 0;
    uint32_t line = 0, offset = 0;  // of x
    uint32_t len = 0;               // bytes at x in the text now
    UndoText text;                  // the bytes that stood there instead
};

struct Spot {
    TextPos pos;  // as it was; an unset marker stays all zeros
    uint32_t at = 0;
};
struct Snapshot {
    Spot spots[kNamedCount];
};

struct Step {
    std::vector<Change> changes;
    Snapshot before, after;
    uint32_t length_before = 0, length_after = 0;
    // The bytes before lo and the last `suffix` bytes are the same in the
    // texts before and after the step: Current goes between them.
    uint32_t lo = UINT32_MAX, lo_line = 0, lo_offset = 0;
    uint32_t suffix = UINT32_MAX;
};

struct History {
    bool used = false;
    std::deque<Step> steps;
    size_t done = 0;    // steps[0, done) are in the text
    int64_t saved = 0;  // the `done` that matches the file, -1 none
    bool complete = true;
    uint64_t bytes = 0;  // held by the changes: their texts and records
};

// The private file: extents of the texts, and the free ones to reuse.
struct SideFile {
    Handle h = 0;
    char path[kPathMax] = {};
    bool unusable = false;  // could not be made: texts stay in memory
    uint64_t end = 0;
    std::map<uint64_t, uint64_t> free;  // offset -> length
};

struct UndoState {
    History histories[kSlotCount];
    int depth = 0;           // editing calls under way, and 1 while a step is put back
    int open = 0;            // 1 + the history whose last step is open, 0 none
    bool skip_open = false;  // the open step cannot be kept: nothing more until the seal
    bool recording = true;
    // The named positions before the next step of history before_id: taken
    // where the editor says a step begins, else at the step's first change.
    Snapshot before;
    int before_id = 0;
    SideFile file;
};
UndoState g_undo;

// ---- the private file ----------------------------------------------------

bool open_side_file() {
    SideFile& f = g_undo.file;
    if (f.h != 0) return true;
    if (f.unusable) return false;
    f.h = create_beside_swap(kUndoFileName, "TOQUNDO-", f.path);
    if (f.h == 0) {
        f.unusable = true;
        return false;
    }
    term_set_fatal_unlink(f.path, kFatalUndo);
    return true;
}

void close_side_file() {
    SideFile& f = g_undo.file;
    if (f.h != 0) {
        close_file(f.h);
        delete_file("", f.path);
        term_set_fatal_unlink(nullptr, kFatalUndo);
    }
    f = SideFile{};
}

uint64_t take_extent(uint64_t n) {
    SideFile& f = g_undo.file;
    for (auto it = f.free.begin(); it != f.free.end(); ++it) {
        if (it->second < n) continue;
        const uint64_t at = it->first;
        const uint64_t rest = it->second - n;
        f.free.erase(it);
        if (rest > 0) f.free[at + n] = rest;
        return at;
    }
    f.end += n;
    return f.end - n;
}

void give_extent(uint64_t at, uint64_t n) {
    SideFile& f = g_undo.file;
    auto next = f.free.lower_bound(at);
    if (next != f.free.end() && next->first == at + n) {
        n += next->second;
        next = f.free.erase(next);
    }
    if (next != f.free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == at) {
            at = prev->first;
            n += prev->second;
            f.free.erase(prev);
        }
    }
    if (at + n == f.end) {
        f.end = at;
    } else {
        f.free[at] = n;
    }
}

bool file_io(uint64_t at, uint8_t* bytes, uint32_t n, bool write) {
    const Handle h = g_undo.file.h;
    if (h == 0 || at + n > UINT32_MAX || !seek_file(h, static_cast<uint32_t>(at))) return false;
    return write ? write_block(h, bytes, n) == 1 : read_block(h, bytes, n) == n;
}

// ---- texts -----------------------------------------------------------------

UndoText keep(std::vector<uint8_t>&& bytes) {
    UndoText t;
    t.size = static_cast<uint32_t>(bytes.size());
    if (t.size > kUndoInlineMax && open_side_file()) {
        const uint64_t at = take_extent(t.size);
        if (file_io(at, bytes.data(), t.size, true)) {
            t.file_at = static_cast<int64_t>(at);
            return t;
        }
        give_extent(at, t.size);
    }
    t.bytes = std::move(bytes);
    return t;
}

bool load(const UndoText& t, std::vector<uint8_t>* out) {
    if (t.file_at < 0) {
        *out = t.bytes;
        return true;
    }
    out->resize(t.size);
    if (file_io(static_cast<uint64_t>(t.file_at), out->data(), t.size, false)) return true;
    report_error("error reading undo file");
    return false;
}

void drop(UndoText* t) {
    if (t->file_at >= 0) give_extent(static_cast<uint64_t>(t->file_at), t->size);
    *t = UndoText{};
}

// ---- places in the current text ---------------------------------------------

uint32_t text_length() {
    return range_length(cur_pos(kTop), cur_pos(kBottom));
}

uint32_t offset_of(const TextPos& p) {
    return range_length(cur_pos(kTop), p);
}

// Where byte k of the current text lies (address, or swap offset).
TextPos place_of(uint32_t k) {
    const StoreState& S = store_state();
    const TextPos& top = cur_pos(kTop);
    TextPos p;
    const int64_t s = S.swap_boundary;
    int64_t beyond = 0;  // bytes past the in-memory text
    if (!top.paged) {
        const uint64_t a = uint64_t{top.addr} + k;
        if (a <= S.text_end) {
            p.addr = static_cast<uint32_t>(a);
            return p;
        }
        beyond = static_cast<int64_t>(a - S.text_end - 1);
    } else {
        const int64_t so = int64_t{top.swap_offset} + k;
        const int64_t in_memory = int64_t{S.text_end} + 1 - S.text_start;
        if (so < s || so - s < in_memory) {
            if (so < s) {
                p.paged = 1;
                p.swap_offset = static_cast<int32_t>(so);
            } else {
                p.addr = S.text_start + static_cast<uint32_t>(so - s);
            }
            return p;
        }
        beyond = so - s - in_memory;
    }
    p.paged = 1;
    p.swap_offset = static_cast<int32_t>(s + beyond);
    return p;
}

TextPos position_at(uint32_t k, uint32_t line, uint32_t offset) {
    TextPos p = place_of(k);
    p.line = line;
    p.offset = offset;
    return p;
}

uint8_t byte_at_offset(uint32_t k) {
    return pos_byte(place_of(k));
}

bool read_text(uint32_t x, uint32_t n, std::vector<uint8_t>* out) {
    out->resize(n);
    return n == 0 || read_range_host(place_of(x), n, out->data()) == 1;
}

Snapshot take_snapshot() {
    Snapshot s;
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom) continue;
        const TextPos& p = cur_pos(k);
        s.spots[k].pos = p;
        if (is_set(p)) s.spots[k].at = offset_of(p);
    }
    return s;
}

void put_back(const Snapshot& s) {
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom) continue;
        const Spot& spot = s.spots[k];
        cur_pos(k) =
            is_set(spot.pos) ? position_at(spot.at, spot.pos.line, spot.pos.offset) : TextPos{};
    }
}

// Current where it stood, when that lies in what the step changed; else at
// the first byte it changed (past the LF of a CR LF that formed there).
void cursor_on_change(const Step& st, const Spot& was, uint32_t length) {
    const uint32_t hi = length > st.suffix ? std::max(st.lo, length - st.suffix) : st.lo;
    if (was.at >= st.lo && was.at <= hi) return;
    uint32_t at = st.lo;
    if (at > 0 && byte_at_offset(at) == kLf && byte_at_offset(at - 1) == kCr) ++at;
    cur_pos(kCurrent) = position_at(at, st.lo_line, st.lo_offset);
}

// ---- histories ---------------------------------------------------------------

History* history_of(int slot) {
    const int16_t id = store_state().slots[slot].history;
    return id > 0 && id <= kSlotCount ? &g_undo.histories[id - 1] : nullptr;
}

int id_of(const History* h) {
    return static_cast<int>(h - g_undo.histories) + 1;
}

int slot_of(const History* h) {
    const StoreState& S = store_state();
    const int id = id_of(h);
    for (int i = 0; i <= S.last_slot; ++i) {
        if (S.slots[i].history == id) return i;
    }
    return -1;
}

void free_step(History* h, Step* st) {
    for (Change& c : st->changes) {
        h->bytes -= sizeof c + c.text.size;
        drop(&c.text);
    }
}

// An open step goes with its history.
void clear(History* h) {
    for (Step& st : h->steps) free_step(h, &st);
    *h = History{};
    if (g_undo.open == id_of(h)) {
        g_undo.open = 0;
        g_undo.skip_open = false;
    }
    if (g_undo.before_id == id_of(h)) g_undo.before_id = 0;
}

// The current slot's history, made when it has none; a history no slot in
// use names any more is taken again.
History* own_history(int16_t was_changed) {
    StoreState& S = store_state();
    if (History* h = history_of(S.current_slot)) return h;
    for (int i = 0; i < kSlotCount; ++i) {
        History* h = &g_undo.histories[i];
        if (h->used && slot_of(h) >= 0) continue;
        clear(h);
        h->used = true;
        h->saved = was_changed ? -1 : 0;
        h->complete = !was_changed;
        S.slots[S.current_slot].history = static_cast<int16_t>(i + 1);
        return h;
    }
    return nullptr;
}

void refresh_changed(const History* h) {
    const int slot = slot_of(h);
    if (slot < 0) return;
    const bool same = h->saved >= 0 && static_cast<size_t>(h->saved) == h->done;
    store_state().slots[slot].changed = same ? 0 : 1;
}

void drop_oldest(History* h) {
    h->complete = false;
    if (h->done == 0) {  // all of it undone: the farthest redo goes
        free_step(h, &h->steps.back());
        h->steps.pop_back();
        return;
    }
    free_step(h, &h->steps.front());
    h->steps.pop_front();
    h->done -= 1;
    h->saved = h->saved > 0 ? h->saved - 1 : -1;
}

void drop_redo(History* h) {
    while (h->steps.size() > h->done) {
        free_step(h, &h->steps.back());
        h->steps.pop_back();
    }
    if (h->saved > static_cast<int64_t>(h->done)) h->saved = -1;
}

// What cannot be kept whole is not kept at all: the history starts again
// from the text as it is, which no longer matches the file.
void lose(History* h) {
    clear(h);
    h->used = true;
    h->saved = -1;
    h->complete = false;
}

// ---- recording ---------------------------------------------------------------

bool in_memory_pair(const UndoText& a, const UndoText& b) {
    return a.file_at < 0 && b.file_at < 0 && a.size + b.size <= kUndoInlineMax;
}

void join_texts(UndoText* first, UndoText&& second) {
    first->bytes.insert(first->bytes.end(), second.bytes.begin(), second.bytes.end());
    first->size += second.size;
}

// c takes out just what the step's last change put in.
bool cancels(const Step& st, const Change& c) {
    if (st.changes.empty()) return false;
    const Change& p = st.changes.back();
    return c.x == p.x && c.len == 0 && c.text.size == p.len;
}

// c after the step's last change, made one change where the two meet.
bool joined(Step* st, Change& c) {
    if (st->changes.empty()) return false;
    Change& p = st->changes.back();
    if (!in_memory_pair(p.text, c.text)) return false;
    if (c.x == p.x + p.len) {  // c goes on where p's new bytes end
        join_texts(&p.text, std::move(c.text));
        p.len += c.len;
        return true;
    }
    if (c.x + c.text.size == p.x) {  // c ends where p begins
        join_texts(&c.text, std::move(p.text));
        c.len += p.len;
        p = std::move(c);
        return true;
    }
    return false;
}

void add_change(History* h, Change&& c, uint32_t length_before) {
    Step& st = h->steps.back();
    if (c.x < st.lo) {
        st.lo = c.x;
        st.lo_line = c.line;
        st.lo_offset = c.offset;
    }
    st.suffix = std::min(st.suffix, length_before - c.x - c.text.size);
    if (cancels(st, c)) {
        drop(&c.text);
        st.changes.back().len = 0;
        if (st.changes.back().text.size == 0) {
            h->bytes -= sizeof c;
            st.changes.pop_back();
        }
        return;
    }
    h->bytes += c.text.size;
    if (joined(&st, c)) return;
    h->bytes += sizeof c;
    st.changes.push_back(std::move(c));
}

// Both ends where a position may stand on either side of the change: a CR
// before it that pairs with an LF now first in it, and an LF after it that
// pairs with a CR last in the old or the new bytes, join the change.
void widen(const ChangeNote& note, Change* c, std::vector<uint8_t>* old) {
    const uint32_t end = c->x + c->len;
    if (note.after_cr && byte_at_offset(c->x) == kLf) {
        old->insert(old->begin(), kCr);
        c->x -= 1;
        c->len += 1;
        c->line = note.cr_line;
        c->offset = note.cr_offset;
    }
    const bool cr_last =
        (c->len > 0 && byte_at_offset(end - 1) == kCr) || (!old->empty() && old->back() == kCr);
    if (cr_last && byte_at_offset(end) == kLf) {
        old->push_back(kLf);
        c->len += 1;
    }
}

// Whether a position may stand before t[i] (t followed by the byte after):
// not between the CR and the LF of a pair, nor inside a UTF-8 character
// (before a byte that continues one; in a file of PC bytes that only
// keeps such a byte in the change).
bool may_stand(const std::vector<uint8_t>& t, size_t i, uint8_t after) {
    const uint8_t at = i < t.size() ? t[i] : after;
    if ((at & 0xC0) == 0x80) return false;
    return i == 0 || t[i - 1] != kCr || at != kLf;
}

// The line and offset of the position n bytes into t from one at line and
// offset (t followed by the byte after).
void step_lines(const std::vector<uint8_t>& t, size_t n, uint8_t after, uint32_t* line,
                uint32_t* offset) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t next = i + 1 < t.size() ? t[i + 1] : after;
        const bool ends = t[i] == kLf || (t[i] == kCr && next != kLf);
        *line += ends ? 1 : 0;
        *offset = ends ? 0 : *offset + 1;
    }
}

// A replacement keeps only the bytes that differ: the same ones at either
// end (a Replace of a whole chunk, an overwrite by the same character) are
// no part of the change. False when nothing differs.
bool trim_same_ends(Change* c, std::vector<uint8_t>* old) {
    std::vector<uint8_t> now;
    if (old->empty() || c->len == 0 || !read_text(c->x, c->len, &now)) return true;
    const uint8_t after = byte_at_offset(c->x + c->len);
    size_t p = 0;
    while (p < old->size() && p < now.size() && (*old)[p] == now[p]) ++p;
    if (p == old->size() && p == now.size()) return false;
    while (p > 0 && (!may_stand(*old, p, after) || !may_stand(now, p, after))) --p;
    size_t e = 0;  // the same bytes at the end
    while (e < old->size() - p && e < now.size() - p &&
           (*old)[old->size() - 1 - e] == now[now.size() - 1 - e])
        ++e;
    while (e > 0 &&
           (!may_stand(*old, old->size() - e, after) || !may_stand(now, now.size() - e, after)))
        --e;
    step_lines(*old, p, after, &c->line, &c->offset);
    c->x += static_cast<uint32_t>(p);
    c->len -= static_cast<uint32_t>(p + e);
    old->erase(old->end() - static_cast<std::ptrdiff_t>(e), old->end());
    old->erase(old->begin(), old->begin() + static_cast<std::ptrdiff_t>(p));
    return true;
}

// How many bytes the call put in, and in note->old the ones it took out,
// from the lengths: a failed call did part of its work, or none. False when
// that cannot be told.
bool what_changed(ChangeNote* note, int ok, uint32_t length, uint32_t* added) {
    const int64_t delta = int64_t{length} - note->length;
    *added = 0;
    if (ok) {
        *added = static_cast<uint32_t>(static_cast<int64_t>(note->old.size()) + delta);
        return true;
    }
    if (delta == 0) {  // refused with the text unchanged
        note->old.clear();
        return true;
    }
    if (note->kind == ChangeKind::kInsert && delta > 0) {
        *added = static_cast<uint32_t>(delta);
        return true;
    }
    // A deletion goes from its start: only its first bytes are gone.
    if (note->kind != ChangeKind::kDelete || -delta > static_cast<int64_t>(note->old.size()))
        return false;
    note->old.resize(static_cast<size_t>(-delta));
    return true;
}

void record(ChangeNote* note, int ok) {
    StoreState& S = store_state();
    History* h = own_history(note->was_changed);
    if (!h) return;
    const int id = S.slots[S.current_slot].history;
    if (g_undo.open != 0 && g_undo.open != id) seal_step();
    if (g_undo.open == id && g_undo.skip_open) return;
    uint32_t added = 0;
    if (note->old_lost || !what_changed(note, ok, text_length(), &added)) {
        lose(h);
        g_undo.open = id;
        g_undo.skip_open = true;
        return;
    }
    if (note->old.empty() && added == 0) return;
    Change c;
    c.x = note->x;
    c.line = note->line;
    c.offset = note->offset;
    c.len = added;
    widen(*note, &c, &note->old);
    if (!trim_same_ends(&c, &note->old)) return;
    c.text = keep(std::move(note->old));
    if (g_undo.open != id) {
        drop_redo(h);
        h->steps.emplace_back();
        h->steps.back().before = g_undo.before;
        h->steps.back().length_before = note->length;
        h->done = h->steps.size();
        g_undo.open = id;
        g_undo.before_id = 0;
    }
    add_change(h, std::move(c), note->length);
    Step& st = h->steps.back();
    st.after = take_snapshot();
    st.length_after = text_length();
}

// ---- putting a step back -------------------------------------------------------

// The change swapped: its bytes into the text, the text's into it. 0 after
// the store's message with the text as it was.
int swap_change(History* h, Change* c) {
    std::vector<uint8_t> now;
    std::vector<uint8_t> want;
    if (!read_text(c->x, c->len, &now) || !load(c->text, &want)) return 0;
    TextPos a = position_at(c->x, c->line, c->offset);
    LocalTrack track_a(&a);
    TextPos b = a;
    advance_by(&b, c->len);
    if (!replace_span(&a, b, want.data(), static_cast<uint32_t>(want.size()))) return 0;
    h->bytes -= c->text.size;
    drop(&c->text);
    c->text = keep(std::move(now));
    h->bytes += c->text.size;
    c->len = static_cast<uint32_t>(want.size());
    return 1;
}

// Every change of the step swapped, the last first when undoing. A failure
// swaps the ones done back, so the text is as it was.
int swap_step(History* h, Step* st, bool undo) {
    const int n = static_cast<int>(st->changes.size());
    const int dir = undo ? -1 : 1;
    int i = undo ? n - 1 : 0;
    int r = 1;
    g_undo.depth += 1;
    for (; i >= 0 && i < n; i += dir) {
        r = swap_change(h, &st->changes[static_cast<size_t>(i)]);
        if (r != 1) break;
    }
    for (int j = i - dir; r == 0 && j >= 0 && j < n; j -= dir) {
        if (swap_change(h, &st->changes[static_cast<size_t>(j)]) != 1) r = -1;
    }
    g_undo.depth -= 1;
    return r;
}

int move_in_history(bool undo) {
    seal_step();
    StoreState& S = store_state();
    History* h = history_of(S.current_slot);
    const bool any = h && (undo ? h->done > 0 : h->done < h->steps.size());
    if (!any || S.pending.last >= 0) return 0;
    Step& st = h->steps[undo ? h->done - 1 : h->done];
    const int r = swap_step(h, &st, undo);
    if (r == -1) lose(h);
    if (r != 1) {
        refresh_changed(h);
        return -1;
    }
    h->done = undo ? h->done - 1 : h->done + 1;
    put_back(undo ? st.before : st.after);
    if (undo) cursor_on_change(st, st.before.spots[kCurrent], st.length_before);
    refresh_changed(h);
    make_current_resident();
    show_size_free();
    return 1;
}

}  // namespace

ChangeNote note_change(ChangeKind kind, const TextPos& a, const TextPos& b) {
    ChangeNote note;
    note.kind = kind;
    StoreState& S = store_state();
    const int id = S.slots[S.current_slot].history;
    note.outer = g_undo.depth == 0 && g_undo.recording && !(g_undo.skip_open && g_undo.open == id);
    g_undo.depth += 1;
    if (!note.outer) return note;
    if ((g_undo.open == 0 || g_undo.open != id) && (id == 0 || g_undo.before_id != id)) {
        g_undo.before = take_snapshot();
        g_undo.before_id = id;
    }
    note.x = offset_of(a);
    note.line = a.line;
    note.offset = a.offset;
    note.length = text_length();
    note.was_changed = S.slots[S.current_slot].changed;
    if (a.offset == 0 && a.line > 0 && byte_before(a) == kCr) {
        note.after_cr = true;
        note.cr_line = a.line - 1;
        note.cr_offset = entry_at(a.line - 1) - 1;
    }
    if (kind == ChangeKind::kInsert) return note;
    const uint32_t n = range_length(a, b);
    note.old_lost = n > kUndoMaxBytes || !read_text(note.x, n, &note.old);
    return note;
}

int end_change(ChangeNote* note, int ok) {
    g_undo.depth -= 1;
    if (note->outer) record(note, ok);
    return ok;
}

void seal_step() {
    if (g_undo.open == 0) return;
    History* h = &g_undo.histories[g_undo.open - 1];
    const bool here = store_state().slots[store_state().current_slot].history == g_undo.open;
    g_undo.open = 0;
    g_undo.skip_open = false;
    g_undo.before_id = 0;
    if (!h->used) return;
    if (!h->steps.empty() && h->done == h->steps.size()) {
        Step& st = h->steps.back();
        if (st.changes.empty()) {
            h->steps.pop_back();
            h->done -= 1;
        } else if (here) {
            st.after = take_snapshot();
            st.length_after = text_length();
        }
    }
    while (!h->steps.empty() && (h->steps.size() > kUndoMaxSteps || h->bytes > kUndoMaxBytes))
        drop_oldest(h);
    refresh_changed(h);
}

void next_step() {
    seal_step();
    g_undo.before_id = 0;
    if (!g_undo.recording) return;
    const StoreState& S = store_state();
    const History* h = own_history(S.slots[S.current_slot].changed);
    if (!h) return;
    g_undo.before = take_snapshot();
    g_undo.before_id = id_of(h);
}

int undo_step() {
    return move_in_history(true);
}

int redo_step() {
    return move_in_history(false);
}

void mark_saved() {
    seal_step();
    if (History* h = history_of(store_state().current_slot)) {
        h->saved = static_cast<int64_t>(h->done);
        refresh_changed(h);
    }
}

void forget_history(int slot) {
    if (History* h = history_of(slot)) clear(h);
    store_state().slots[slot].history = 0;
}

void end_undo() {
    for (History& h : g_undo.histories) clear(&h);
    for (FileSlot& f : store_state().slots) f.history = 0;
    close_side_file();
}

void reset_undo() {
    end_undo();
    g_undo = UndoState{};
}

UndoInfo undo_info(int slot) {
    UndoInfo info;
    const History* h = history_of(slot);
    if (!h) return info;
    info.done = static_cast<uint32_t>(h->done);
    info.undone = static_cast<uint32_t>(h->steps.size() - h->done);
    info.complete = h->complete;
    for (const Step& st : h->steps) {
        info.memory_bytes += sizeof st;
        for (const Change& c : st.changes)
            (c.text.file_at >= 0 ? info.file_bytes : info.memory_bytes) += sizeof c + c.text.size;
    }
    return info;
}

void set_undo_recording(bool on) {
    g_undo.recording = on;
}
