// Rebuilds what the store holds from its bytes and compares it with what the
// store believes: line tables, trailers, positions, pointers and paging.
#include "store/check.h"

#include <cstdio>
#include <vector>

#include "platform/memory.h"
#include "store/swap.h"

namespace {

const StoreState& st() {
    return store_state();
}

// text_end is the last byte held, not one past it, so text_end + 1 == text_start means no bytes.
// Anything lower would wrap the unsigned result, which check_pointers rules out first.
uint32_t part2_size() {
    const StoreState& S = st();
    return S.text_end + 1 - S.text_start;
}

// Counts from the byte after current_limit() through area_end, both ends included; 0 when no slot
// above is in memory.
uint32_t part3_size() {
    return st().area_end - current_limit();
}

// A read that fails has had its message and leaves zeros, which the checks
// then compare like any other bytes.
void append_swap(std::string* out, int32_t from, int32_t to) {
    std::vector<uint8_t> buf(static_cast<size_t>(to > from ? to - from : 0));
    if (!buf.empty()) (void)swap_read_host(buf.data(), static_cast<uint32_t>(buf.size()), from);
    out->append(buf.begin(), buf.end());
}

void append_memory(std::string* out, uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out->push_back(static_cast<char>(byte_at(from + i)));
}

// Length in bytes of each line, its line end included. "ab" CR LF "c" and the mark give 4 and 2.
std::vector<uint32_t> line_entries(const std::string& text_with_mark) {
    std::vector<uint32_t> e;
    uint32_t k = 0;
    for (size_t i = 0; i < text_with_mark.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(text_with_mark[i]);
        ++k;
        // A CR with an LF right after it does not close the line; the LF does, so the pair counts
        // as one line end.
        bool pair = c == kCr && i + 1 < text_with_mark.size() &&
                    static_cast<uint8_t>(text_with_mark[i + 1]) == kLf;
        if (is_eol(c) && !pair) {
            e.push_back(k);
            k = 0;
        }
    }
    // The last line has no line end but holds the mark, so even an empty text yields one entry of
    // 1.
    e.push_back(k);
    return e;
}

// One slot as found in the sequence: top and mark are logical indexes, and a trailer after the
// mark is not part of text.
struct SlotView {
    int64_t top = 0;
    int64_t mark = 0;
    std::string text;  // with the mark
};

// Returns false so that a check can fail in one statement. All arguments travel as long long, so
// formats may use only %lld; why may be null.
bool fail(std::string* why, const char* fmt, long long a = 0, long long b = 0, long long c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    if (why) *why = buf;
    return false;
}

// Recomputes line and offset from the position's logical index. An index of -1, for a position
// that names no byte, fails the range test too.
bool check_position(const TextPos& p, const SlotView& v, const std::vector<uint32_t>& starts,
                    int slot, int index, std::string* why) {
    int64_t j = logical_index(p);
    if (j < v.top || j > v.mark)
        return fail(why, "slot %lld position %lld outside its text (%lld)", slot, index, j);
    size_t rel = static_cast<size_t>(j - v.top);
    if (rel > 0 && static_cast<uint8_t>(v.text[rel]) == kLf &&
        static_cast<uint8_t>(v.text[rel - 1]) == kCr) {
        return fail(why, "slot %lld position %lld between CR and LF", slot, index);
    }
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= rel) ++line;
    if (p.line != line || p.offset != rel - starts[line]) {
        char buf[160];
        std::snprintf(buf, sizeof buf, " (index %lld: line %u offset %u, expected %zu %zu)",
                      static_cast<long long>(rel), p.line, p.offset, line,
                      static_cast<size_t>(rel - starts[line]));
        // fail overwrites why, so the details are appended only after it.
        fail(why, "slot %lld position %lld line/offset wrong", slot, index);
        if (why) *why += buf;
        return false;
    }
    return true;
}

// Sizes are compared first, which keeps the indexing in the loop within both tables.
bool check_table(const std::vector<uint32_t>& want, const LineTable& table, int slot,
                 std::string* why) {
    if (table.size() != want.size()) {
        return fail(why, "slot %lld table has %lld entries, lines %lld", slot,
                    static_cast<long long>(table.size()), static_cast<long long>(want.size()));
    }
    for (size_t i = 0; i < want.size(); ++i) {
        if (table[i] != want[i]) {
            return fail(why, "slot %lld line %lld entry %lld wrong", slot,
                        static_cast<long long>(i), static_cast<long long>(table[i]));
        }
    }
    return true;
}

// Must pass before the sequence is built: the part sizes and swap ranges are subtractions that
// rely on this order of the pointers.
bool check_pointers(std::string* why) {
    const StoreState& S = st();
    if (S.local_count != 0) return fail(why, "%lld local positions left tracked", S.local_count);
    if (S.text_end + 1 < S.text_start) return fail(why, "text_end before text_start");
    if (S.text_end > current_limit() || current_limit() > S.area_end)
        return fail(why, "limits out of order");
    if (S.swap_boundary < 0 || S.swap_boundary > S.swap_used)
        return fail(why, "swap boundary out of range");
    const TextPos& top = cur_pos(kTop);
    const TextPos& bottom = cur_pos(kBottom);
    // With Bottom paged, the current text goes on in the swap file right after text_end; a slot
    // held above would land in the middle of it.
    if (bottom.paged && part3_size() != 0)
        return fail(why, "slot above in memory while Bottom is paged");
    if (top.paged && top.swap_offset >= S.swap_boundary)
        return fail(why, "current Top paged after the memory");
    if (bottom.paged && bottom.swap_offset < S.swap_boundary)
        return fail(why, "current Bottom paged before the memory");
    if (!top.paged && (top.addr < S.text_start || top.addr > S.text_end))
        return fail(why, "current Top outside memory text");
    return true;
}
}  // namespace

std::string logical_sequence() {
    const StoreState& S = st();
    std::string seq;
    append_swap(&seq, 0, S.swap_boundary);
    append_memory(&seq, S.text_start, part2_size());
    append_memory(&seq, current_limit() + 1, part3_size());
    append_swap(&seq, S.swap_boundary, S.swap_used);
    return seq;
}

// Mirrors the order in logical_sequence. With a boundary of 100, 50 bytes of text and 20 above,
// swap offset 105 has index 100 + 50 + 20 + 5 = 175. An address in the free room after text_end
// gives -1.
int64_t logical_index(const TextPos& p) {
    const StoreState& S = st();
    int64_t s = S.swap_boundary;
    if (p.paged) {
        if (p.swap_offset < 0 || p.swap_offset >= S.swap_used) return -1;
        if (p.swap_offset < s) return p.swap_offset;
        return s + part2_size() + part3_size() + (p.swap_offset - s);
    }
    if (p.addr >= S.text_start && p.addr <= S.text_end) return s + (p.addr - S.text_start);
    if (p.addr > current_limit() && p.addr <= S.area_end)
        return s + part2_size() + (p.addr - current_limit() - 1);
    return -1;
}

namespace {
// Slots must lie end to end in slot order, so each Top is expected just past the previous slot's
// last byte. On failure views holds only the slots before the bad one.
bool walk_slots(const std::string& seq, std::vector<SlotView>* views, std::string* why) {
    const StoreState& S = st();
    int64_t at = 0;
    for (int i = 0; i <= S.last_slot; ++i) {
        const TextPos* pos = S.slots[i].positions;
        SlotView v;
        v.top = logical_index(pos[kTop]);
        if (v.top != at) return fail(why, "slot %lld Top at %lld, expected %lld", i, v.top, at);
        // The first mark from Top on ends the slot; a stray one inside the text would cut it short
        // and make the later comparisons fail.
        size_t mark = seq.find(static_cast<char>(kEot), static_cast<size_t>(at));
        if (mark == std::string::npos) return fail(why, "slot %lld has no end-of-text mark", i);
        v.mark = static_cast<int64_t>(mark);
        v.text = seq.substr(static_cast<size_t>(at), mark - static_cast<size_t>(at) + 1);
        std::vector<uint32_t> entries = line_entries(v.text);
        if (pos[kBottom].line + 1u != entries.size()) {
            return fail(why, "slot %lld Bottom line %lld, lines %lld", i, pos[kBottom].line,
                        static_cast<long long>(entries.size()));
        }
        if (!check_table(entries, S.slots[i].lines, i, why)) return false;
        int64_t end = v.mark;
        if (i == S.current_slot) {
            // With Bottom paged, text_end is merely the last byte in memory, so the two are
            // compared only when Bottom is in memory.
            if (!pos[kBottom].paged && S.text_end != pos[kBottom].addr)
                return fail(why, "text_end is not Bottom");
        } else {
            // A slot that is not current has a trailer after its mark, and its Bottom stands on
            // the trailer's last byte.
            end = v.mark + kTrailerBytes;
            if (end >= static_cast<int64_t>(seq.size()))
                return fail(why, "slot %lld trailer cut off", i);
        }
        if (logical_index(pos[kBottom]) != end)
            return fail(why, "slot %lld Bottom at %lld, expected %lld", i,
                        logical_index(pos[kBottom]), end);
        // Bottom's offset is that of the mark in the last line, even where Bottom itself stands on
        // the trailer.
        if (pos[kBottom].offset != entries.back() - 1)
            return fail(why, "slot %lld Bottom offset wrong", i);
        views->push_back(v);
        at = end + 1;
    }
    // Bytes left over after the last slot belong to nothing and count as a failure.
    if (at != static_cast<int64_t>(seq.size()))
        return fail(why, "data end at %lld, sequence %lld", at, static_cast<long long>(seq.size()));
    return true;
}
}  // namespace

std::string slot_text(int slot) {
    std::string seq = logical_sequence();
    std::vector<SlotView> views;
    if (!walk_slots(seq, &views, nullptr) || slot >= static_cast<int>(views.size())) return "";
    const std::string& t = views[static_cast<size_t>(slot)].text;
    return t.substr(0, t.size() - 1);
}

// Goes from pointers to slots to positions, each stage relying on the one before. texts is
// replaced only on success.
bool check_store(std::string* why, std::vector<std::string>* texts) {
    if (!check_pointers(why)) return false;
    std::string seq = logical_sequence();
    std::vector<SlotView> views;
    if (!walk_slots(seq, &views, why)) return false;
    const StoreState& S = st();
    for (int i = 0; i <= S.last_slot; ++i) {
        const SlotView& v = views[static_cast<size_t>(i)];
        // Running sums of the entries: 4 and 2 give starts 0 and 4. The last entry is left out, as
        // no line starts after the mark.
        std::vector<uint32_t> starts{0};
        std::vector<uint32_t> entries = line_entries(v.text);
        for (size_t k = 0; k + 1 < entries.size(); ++k)
            starts.push_back(starts.back() + entries[k]);
        for (int k = 0; k < kNamedCount; ++k) {
            // walk_slots has already checked Bottom, which may stand on a trailer, outside the
            // range check_position accepts.
            if (k == kBottom) continue;
            const TextPos& p = S.slots[i].positions[k];
            // Address 0 in memory means unset, and its other fields must then be zero too. Top has
            // no such exemption.
            if (k != kTop && p.addr == 0 && !p.paged) {
                if (p.line || p.offset || p.swap_offset)
                    return fail(why, "slot %lld unset position %lld not zero", i, k);
                continue;
            }
            if (!check_position(p, v, starts, i, k, why)) return false;
        }
    }
    if (texts) {
        texts->clear();
        for (const SlotView& v : views) texts->push_back(v.text.substr(0, v.text.size() - 1));
    }
    return true;
}
