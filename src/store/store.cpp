// The memory block cut into its regions, the line table and the global
// pointers; the block moves, the line scanner, the position shift and the
// size figures that every other unit of the store builds on.
#include "store/store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "settings/setup_values.h"
#include "store/swap.h"
#include "store/undo.h"

namespace {
StoreState g_store;

constexpr uint32_t kPendingBytes = 1024;
// The save stack's piece of the block stays where the layout puts it, so
// that the Size and Free figures are the same on every terminal; the saved
// cells themselves live in the video layer, sized for the largest screen.
constexpr uint32_t kSaveStackBytes = 8000;
}  // namespace

StoreState& store_state() {
    return g_store;
}

void reset_store() {
    close_swap_file();  // a test that ends mid-paging leaves no file or handle behind
    reset_undo();
    StoreHooks hooks = g_store.hooks;
    g_store = StoreState{};
    g_store.hooks = hooks;
}

bool setup_store() {
    StoreState& s = g_store;
    uint32_t p = largest_block_paragraphs();
    if (p > kFullBlockParagraphs) p = kFullBlockParagraphs;
    uint32_t b = take_block(p);
    if (b == 0) return false;
    s.block = b;
    s.paragraphs = p;
    // TOQ.CFG is read after this, so the size is always the built-in one.
    s.undelete_size = setup().undelete_size;
    s.undelete_buffer = b;
    s.swap_buffer = s.undelete_buffer + s.undelete_size;
    s.swap_buffer_size = static_cast<int32_t>(p & 0xFE00);
    s.pending_buffer = s.swap_buffer + static_cast<uint32_t>(s.swap_buffer_size);
    s.save_stack = s.pending_buffer + kPendingBytes;
    s.text_start = s.save_stack + kSaveStackBytes;
    s.area_end = b + 16 * p - 1;
    // Paging needs a buffer and a text area of several buffers: an exchange
    // must never reach the position it is made for.
    uint32_t buf = static_cast<uint32_t>(s.swap_buffer_size);
    if (buf == 0 || s.text_start > s.area_end || s.area_end - s.text_start + 1 < 4 * buf) {
        return false;
    }
    s.pending = PendingInsert{};
    s.pending.buffer = s.pending_buffer;
    s.pending.capacity = static_cast<int32_t>(kPendingBytes);
    empty_store();
    return true;
}

void empty_store() {
    StoreState& s = g_store;
    s.text_end = s.text_start - 1;
    // Whatever the swap file held belonged to the files that are gone.
    reset_swap();
    s.current_slot = 0;
    s.last_slot = 0;
    for (FileSlot& f : s.slots) f = FileSlot{};
    s.pending.last = -1;
    s.pending.insert_at = 0;
}

TextPos& named(int slot, int index) {
    return g_store.slots[slot].positions[index];
}

TextPos& cur_pos(int index) {
    return g_store.slots[g_store.current_slot].positions[index];
}

bool is_named(const TextPos* p) {
    for (const FileSlot& f : g_store.slots) {
        if (p >= f.positions && p < f.positions + kNamedCount) return true;
    }
    return false;
}

bool is_set(const TextPos& p) {
    return p.addr != 0 || p.paged != 0;
}

uint8_t byte_at(uint32_t addr) {
    return *mem_at(addr);
}

void note_write(uint32_t dest, uint32_t count) {
    if (dest + count > g_store.text_start) ++g_store.block_writes;
}

void put_byte(uint32_t addr, uint8_t value) {
    note_write(addr, 1);
    *mem_at(addr) = value;
}

LineTable& line_table() {
    return g_store.slots[g_store.current_slot].lines;
}

uint32_t entry_at(uint32_t line) {
    return line_table().at(line);
}

void set_entry(uint32_t line, uint32_t value) {
    line_table().at(line) = value;
}

void reserve_entries(LineTable* t, size_t n) {
    if (t->size() + n <= t->capacity()) return;
    t->reserve(t->size() + n + t->size() / 8 + 64);
}

void insert_entries(uint32_t at, const uint32_t* entries, uint32_t count) {
    if (count == 0) return;
    LineTable& t = line_table();
    if (at > t.size()) std::abort();  // a fault of the store itself
    g_store.stats.moved_bytes += (t.size() - at) * sizeof(uint32_t);
    reserve_entries(&t, count);
    t.insert(t.begin() + at, entries, entries + count);
}

void erase_entries(uint32_t at, uint32_t count) {
    if (count == 0) return;
    LineTable& t = line_table();
    if (at + count > t.size()) std::abort();
    g_store.stats.moved_bytes += (t.size() - at - count) * sizeof(uint32_t);
    t.erase(t.begin() + at, t.begin() + at + count);
}

namespace {
// The host pointer for count bytes from addr; both ends are checked.
uint8_t* span_at(uint32_t addr, uint32_t count) {
    mem_at(addr + count - 1);
    return mem_at(addr);
}

void move_piece(uint32_t source, uint32_t dest, uint32_t piece) {
    std::memmove(span_at(dest, piece), span_at(source, piece), piece);
    note_write(dest, piece);
    g_store.stats.moved_bytes += piece;
    g_store.stats.move_pieces += 1;
}
}  // namespace

void copy_ascending(uint32_t source, uint32_t dest, uint32_t count) {
    while (count != 0) {
        uint32_t piece = count < kMovePiece ? count : kMovePiece;
        move_piece(source, dest, piece);
        source += piece;
        dest += piece;
        count -= piece;
    }
}

void copy_descending(uint32_t source, uint32_t dest, uint32_t count) {
    uint32_t src_end = source + count;  // one past the last byte
    uint32_t dst_end = dest + count;
    while (count != 0) {
        uint32_t piece = count < kMovePiece ? count : kMovePiece;
        src_end -= piece;
        dst_end -= piece;
        move_piece(src_end, dst_end, piece);
        count -= piece;
    }
}

void copy_out(uint32_t source, uint8_t* dest, uint32_t count) {
    if (count) std::memcpy(dest, span_at(source, count), count);
}

void copy_in(const uint8_t* source, uint32_t dest, uint32_t count) {
    note_write(dest, count);
    if (count) std::memcpy(span_at(dest, count), source, count);
}

uint32_t byte_distance(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}

uint32_t current_limit() {
    const StoreState& s = g_store;
    int next = s.current_slot + 1;
    if (next <= s.last_slot) {
        const TextPos& top = s.slots[next].positions[kTop];
        if (!top.paged && top.addr != 0) return top.addr - 1;
    }
    return s.area_end;
}

uint32_t room_after_current() {
    return byte_distance(g_store.text_end, current_limit());
}

LineBreak line_break(int slot) {
    if (g_store.slots[slot].crlf) return {{kCr, kLf}, 2};
    return {{kLf, 0}, 1};
}

Encoding text_encoding(int slot) {
    return text_encoding(g_store.slots[slot]);
}

bool indents_with_tabs(int slot) {
    return g_store.slots[slot].tab_indent != 0 || setup().tab_conversion == 0;
}

namespace {
// The index of the first CR, LF or end mark in bytes[i, n), or n: eight bytes
// at a time, each tested against the three at once.
uint32_t next_line_byte(const uint8_t* bytes, uint32_t i, uint32_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    auto holds = [](uint64_t w, uint8_t b) {
        uint64_t x = w ^ (kOnes * b);
        return (x - kOnes) & ~x & kHighs;
    };
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        if (holds(w, kCr) | holds(w, kLf) | holds(w, kEot)) break;
    }
    while (i < n && bytes[i] != kEot && !is_eol(bytes[i])) ++i;
    return i;
}
}  // namespace

namespace {
void append_entry(LineTable* t, uint32_t value) {
    reserve_entries(t, 1);
    t->push_back(value);
}
}  // namespace

uint32_t scan_lines(uint32_t c, uint32_t* scan, uint32_t last, LineTable* out, uint32_t* prev_entry,
                    bool lf_follows) {
    if (prev_entry && *scan <= last && byte_at(*scan) == kLf) {
        ++*prev_entry;
        ++*scan;
    }
    uint32_t k = c;
    uint32_t found = 0;
    if (*scan > last) {
        append_entry(out, k);
        *scan = last;
        return found;
    }
    // The run is checked against the block once; the bytes are then read
    // straight, as the loader passes every byte of a file through here.
    const uint32_t start = *scan;
    const uint32_t n = last - start + 1;
    mem_at(last);
    const uint8_t* bytes = mem_at(start);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t j = next_line_byte(bytes, i, n);
        k += j - i;
        i = j;
        if (i == n) break;
        uint8_t ch = bytes[i];
        if (ch == kEot) {
            *scan = start + i;
            append_entry(out, k + 1);
            return found;
        }
        bool at_last = i + 1 == n;
        bool pair = ch == kCr && (!at_last ? bytes[i + 1] == kLf : lf_follows);
        if (pair && at_last) {
            // The CR's LF is the next run's first byte: the line goes on there.
            ++k;
            continue;
        }
        if (pair) {
            ++k;
            ++i;
        }
        append_entry(out, k + 1);
        k = 0;
        ++found;
    }
    append_entry(out, k);
    *scan = last;
    return found;
}

void shift_positions(int32_t delta, uint32_t from, uint32_t to) {
    for (FileSlot& f : g_store.slots) {
        for (TextPos& p : f.positions) {
            if (p.paged || p.addr == 0) continue;
            if (p.addr >= from && p.addr <= to) p.addr += static_cast<uint32_t>(delta);
        }
    }
}

SizeFree size_free() {
    const StoreState& s = g_store;
    const TextPos& top = s.slots[s.current_slot].positions[kTop];
    const TextPos& bottom = s.slots[s.current_slot].positions[kBottom];
    SizeFree f;
    int64_t size;
    if (top.paged) {
        size = static_cast<int64_t>(byte_distance(s.text_start, s.text_end)) - top.swap_offset +
               s.swap_boundary;
    } else {
        size = byte_distance(top.addr, s.text_end);
    }
    if (bottom.paged) size += static_cast<int64_t>(bottom.swap_offset) - s.swap_boundary + 1;
    f.size_bytes = size < 0 ? 0 : static_cast<uint32_t>(size);
    f.free_bytes = byte_distance(s.text_end, s.area_end);
    f.size_kb = f.size_bytes >> 10;
    f.free_kb = f.free_bytes >> 10;
    return f;
}

void show_size_free() {
    if (!g_store.hooks.show_size) return;
    SizeFree f = size_free();
    g_store.hooks.show_size(f.size_kb, f.free_kb);
}

void track_local(TextPos* p) {
    if (p == nullptr || is_named(p)) return;
    StoreState& s = g_store;
    for (int i = 0; i < s.local_count; ++i) {
        if (s.locals[i] == p) {
            ++s.local_refs[i];
            return;
        }
    }
    if (s.local_count == kLocalMax) std::abort();  // a fault of the store itself
    s.locals[s.local_count] = p;
    s.local_refs[s.local_count] = 1;
    ++s.local_count;
}

void untrack_local(TextPos* p) {
    StoreState& s = g_store;
    for (int i = 0; i < s.local_count; ++i) {
        if (s.locals[i] != p) continue;
        if (--s.local_refs[i] > 0) return;
        for (int j = i; j + 1 < s.local_count; ++j) {
            s.locals[j] = s.locals[j + 1];
            s.local_refs[j] = s.local_refs[j + 1];
        }
        --s.local_count;
        return;
    }
}
