// The loader's two phases: pieces read straight to their place in memory
// (one swap buffer of room always left free), then, when the file's own
// beginning would have to go, the rest read into the free room and written
// on to the swap file. Each piece of the file is read once.
#include "store/load.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "store/encoding.h"
#include "store/swap.h"
#include "store/undo.h"

namespace {

StoreState& st() {
    return store_state();
}

enum class Step { kMore, kComplete, kPhaseTwo, kFailed };

struct Load {
    Handle h = 0;
    uint32_t b = 0;
    uint8_t last_byte = 0;  // the last byte read so far, for a CR LF split between pieces
    bool any_byte = false;
    bool read_failed = false;  // the disk failed: what came is not the whole file
    bool break_known = false;  // the first line end has been seen
    // The indentation sample: lines that begin with a tab or a blank, up to
    // kIndentSample of them, within the first kIndentScanBytes.
    bool at_line_start = true;
    uint32_t indent_scanned = 0;
    uint32_t tab_lines = 0;
    uint32_t blank_lines = 0;
    EncodingScan encoding;
};

constexpr uint32_t kIndentSample = 1000;
constexpr uint32_t kIndentScanBytes = 1u << 20;

void note_indentation(Load& ld, uint32_t first, uint32_t n) {
    if (ld.indent_scanned >= kIndentScanBytes) return;
    n = std::min(n, kIndentScanBytes - ld.indent_scanned);
    ld.indent_scanned += n;
    const uint8_t* bytes = mem_at(first);
    for (uint32_t i = 0; i < n && ld.tab_lines + ld.blank_lines < kIndentSample; ++i) {
        const uint8_t c = bytes[i];
        if (ld.at_line_start) {
            ld.tab_lines += c == '\t';
            ld.blank_lines += c == ' ';
        }
        ld.at_line_start = is_eol(c);
    }
}

// The file keeps the line break its first line end has: CR LF for a CR LF or
// a lone CR, LF for a lone LF (and for a text without any).
void note_line_break(Load& ld, uint32_t first, uint32_t last) {
    for (uint32_t a = first; a <= last && !ld.break_known; ++a) {
        uint8_t c = byte_at(a);
        if (c == kEot) return;
        if (!is_eol(c)) continue;
        st().slots[st().current_slot].crlf = c == kCr;
        ld.break_known = true;
    }
}

// Reads up to want bytes to text_end + 1; the bytes stay in the free room.
uint32_t read_piece(Load& ld, uint32_t want) {
    StoreState& S = st();
    if (want == 0) return 0;
    uint32_t at = S.text_end + 1;
    mem_at(at + want - 1);
    note_write(at, want);
    uint32_t n = read_block(ld.h, mem_at(at), want);
    S.stats.file_read_bytes += n;
    notice_progress();
    if (int err = read_block_error(); err != 0) {
        show_disk_error(err);
        ld.read_failed = true;
        return 0;
    }
    return n;
}

// Scans n bytes just read to text_end + 1: Bottom ends on the last byte kept.
void scan_piece(Load& ld, uint32_t n, bool* at_mark) {
    StoreState& S = st();
    TextPos& bottom = cur_pos(kBottom);
    uint32_t first = S.text_end + 1;
    uint32_t last = S.text_end + n;
    uint32_t line = bottom.line;
    LineTable& table = line_table();
    bool join = ld.any_byte && ld.last_byte == kCr && line > 0 && table.back() == 0;
    uint32_t scan = first;
    // The last entry, still growing, is taken out and comes back with the
    // scan's first one.
    uint32_t c = table.back();
    table.pop_back();
    uint32_t k = scan_lines(c, &scan, last, &table, join ? &table.back() : nullptr);
    if (k > 0 && !ld.break_known) note_line_break(ld, first, last);
    note_indentation(ld, first, n);
    note_encoding(ld.encoding, mem_at(first), n);
    bottom.line = line + k;
    bottom.addr = scan;
    *at_mark = byte_at(scan) == kEot;
    ld.last_byte = byte_at(last);
    ld.any_byte = true;
}

void grow_last_entry() {
    line_table().back() += 1;
}

Step phase_one(Load& ld) {
    StoreState& S = st();
    TextPos& top = cur_pos(kTop);
    TextPos& bottom = cur_pos(kBottom);
    int64_t want = static_cast<int64_t>(room_after_current()) - ld.b;
    bool can_page = slot_above_in_memory() || top.addr - S.text_start >= ld.b;
    // The file's beginning must be in memory before the rest goes to the swap
    // file: with no room to spare and none to make, half the room is used.
    if (want <= 0 && !can_page && !ld.any_byte) want = room_after_current() / 2;
    if (want > 0) {
        uint32_t n = read_piece(ld, static_cast<uint32_t>(want));
        if (ld.read_failed) return Step::kFailed;
        bool at_mark = false;
        if (n > 0) scan_piece(ld, n, &at_mark);
        if (n > 0) S.text_end = bottom.addr;
        if (n < want || at_mark) {
            if (!at_mark) {
                grow_last_entry();
                S.text_end += 1;
                bottom.addr = S.text_end;
                put_byte(bottom.addr, kEot);
            }
            bottom.paged = 0;
            return Step::kComplete;
        }
    }
    // Room comes from the slots above first, then from the slots below; the
    // file's own beginning never goes out in this phase.
    if (!ld.any_byte && want <= 0 && !can_page) {
        report_message(kMsgOutOfSwap);
        return Step::kFailed;
    }
    if (can_page) {
        if (page_out_before() == 0) {
            report_message(kMsgOutOfSwap);
            return Step::kFailed;
        }
        // Before its first byte the file has no place that paging could
        // move: it starts after text_end, wherever that is now.
        if (!ld.any_byte) top.addr = bottom.addr = S.text_end + 1;
        return Step::kMore;
    }
    return Step::kPhaseTwo;
}

// Writes the bytes text_end + 1 .. text_end + n to the swap file after Bottom.
bool write_after_bottom(uint32_t n) {
    StoreState& S = st();
    TextPos& bottom = cur_pos(kBottom);
    int32_t at = bottom.swap_offset + 1;
    if (!open_swap_room(at, static_cast<int32_t>(n))) {
        report_message(kMsgOutOfSwap);
        return false;
    }
    if (!swap_write(S.text_end + 1, n, at)) {
        close_swap_room(at, static_cast<int32_t>(n));
        return false;
    }
    bottom.swap_offset += static_cast<int32_t>(n);
    return true;
}

bool phase_two(Load& ld) {
    StoreState& S = st();
    TextPos& bottom = cur_pos(kBottom);
    bottom.swap_offset = S.swap_boundary - 1;
    bool wrote = false;
    bool at_mark = false;
    for (;;) {
        uint32_t want = room_after_current();
        if (want > ld.b) want = ld.b;
        if (want == 0) {
            report_message(kMsgOutOfSwap);
            return false;
        }
        uint32_t n = read_piece(ld, want);
        if (ld.read_failed) return false;
        if (n == 0) break;
        bottom.paged = 1;
        scan_piece(ld, n, &at_mark);
        if (n < want && !at_mark) {
            grow_last_entry();
            bottom.addr += 1;
            put_byte(bottom.addr, kEot);
            at_mark = true;
        }
        if (!write_after_bottom(byte_distance(S.text_end, bottom.addr))) return false;
        wrote = true;
        if (at_mark) return true;
    }
    grow_last_entry();
    put_byte(S.text_end + 1, kEot);
    if (wrote) return write_after_bottom(1);
    S.text_end += 1;
    bottom.addr = S.text_end;
    bottom.paged = 0;
    return true;
}

void make_empty_text() {
    StoreState& S = st();
    S.text_end += 1;
    TextPos top;
    top.addr = S.text_end;
    put_byte(top.addr, kEot);
    FileSlot& slot = S.slots[S.current_slot];
    for (TextPos& p : slot.positions) p = TextPos{};
    slot.positions[kTop] = top;
    slot.positions[kBottom] = top;
    slot.lines.assign(1, 1);
    slot.lines.shrink_to_fit();
}

// A failed load leaves nothing of the file behind: its swap bytes and its
// memory go, and the slot holds an empty text.
void drop_partial(uint32_t top_addr, int32_t first_swap) {
    StoreState& S = st();
    const TextPos& bottom = cur_pos(kBottom);
    if (bottom.paged && bottom.swap_offset >= first_swap) {
        close_swap_room(first_swap, bottom.swap_offset - first_swap + 1);
    }
    S.text_end = top_addr - 1;
    make_empty_text();
}

// How the loaded text ended in the file: the text is the file's first
// `kept` bytes, so a shorter text was ended by the file's own Ctrl-Z, and
// one that is more than a byte shorter left bytes unloaded after it.
void note_end_mark(uint64_t file_size) {
    uint64_t kept = 0;
    for (uint32_t n : line_table()) kept += n;
    kept -= 1;  // the mark
    FileSlot& slot = st().slots[st().current_slot];
    slot.eot_on_disk = kept < file_size ? 1 : 0;
    slot.cut_at_mark = kept + 1 < file_size ? kCutPending : 0;
    if (slot.cut_at_mark)
        report_errorf("Ctrl-Z at byte %" PRIu64 ": the rest of the file is not loaded", kept + 1);
}

// Room for the entries of a file of size bytes, as if its lines were four
// bytes long: the pages of the room no line takes are never touched, so
// they cost address space only, and the table grows without copies.
void reserve_for(LineTable* t, uint64_t size) {
    constexpr uint64_t kMostReserved = uint64_t{1} << 26;
    t->reserve(static_cast<size_t>(std::min(size / 4, kMostReserved)) + 64);
}

int read_text(Handle h, uint64_t size, EncodingScan* encoding) {
    StoreState& S = st();
    Load ld;
    ld.h = h;
    ld.b = static_cast<uint32_t>(S.swap_buffer_size);
    FileSlot& slot = S.slots[S.current_slot];
    for (TextPos& p : slot.positions) p = TextPos{};
    TextPos& top = slot.positions[kTop];
    TextPos& bottom = slot.positions[kBottom];
    top.addr = S.text_end + 1;
    bottom.addr = top.addr;
    slot.lines.assign(1, 0);
    reserve_for(&slot.lines, size);
    Step step;
    do {
        step = phase_one(ld);
    } while (step == Step::kMore);
    bool ok = step != Step::kFailed;
    int32_t first_swap = S.swap_boundary;
    if (step == Step::kPhaseTwo) ok = phase_two(ld);
    close_file(h);
    if (!ok) {
        drop_partial(top.addr, first_swap);
        return 0;
    }
    bottom.offset = entry_at(bottom.line) - 1;
    // Mostly tab-indented lines: the file's indentation is tabs.
    slot.tab_indent = ld.tab_lines > ld.blank_lines;
    *encoding = ld.encoding;
    return 1;
}

bool is_makefile_name(const char* name) {
    const size_t n = std::strlen(name);
    return std::strcmp(name, "Makefile") == 0 || std::strcmp(name, "makefile") == 0 ||
           std::strcmp(name, "GNUmakefile") == 0 ||
           (n > 3 && std::strcmp(name + n - 3, ".mk") == 0);
}
}  // namespace

const char* const kFileTooLargeText = "File too large: TOQ edits files of up to 2 GB";

int load_file(View* view) {
    StoreState& S = st();
    FileSlot& slot = S.slots[S.current_slot];
    for (TextPos& p : slot.positions) p = TextPos{};
    forget_history(S.current_slot);
    slot.changed = 0;
    slot.crlf = 0;
    slot.eot_on_disk = 0;
    slot.cut_at_mark = 0;
    slot.tab_indent = 0;
    slot.encoding = static_cast<uint8_t>(Encoding::kPcBytes);
    slot.disk = FileStamp{};
    // Even an empty text needs one byte; callers leave a buffer's worth.
    if (room_after_current() == 0 && page_out_before() == 0) {
        report_message(kMsgOutOfSwap);
        return 0;
    }
    int err = 0;
    uint64_t size = 0;
    Handle h = open_for_reading(slot.path, slot.name, &size, &err);
    if (h != 0 && size > kMaxFileBytes) {
        close_file(h);
        report_error(kFileTooLargeText);
        make_empty_text();
        return 0;
    }
    EncodingScan encoding;
    if (h != 0) {
        view->new_file = 0;
        slot.disk = handle_stamp(h);
        if (!read_text(h, size, &encoding)) return 0;
        note_end_mark(size);
        if (is_makefile_name(slot.name)) slot.tab_indent = 1;
        slot.encoding = static_cast<uint8_t>(choose_encoding(encoding, encoding_environment()));
        return 1;
    }
    if (err == kFileNotFound) {
        view->new_file = 1;
        make_empty_text();
        slot.tab_indent = is_makefile_name(slot.name);
        slot.encoding = static_cast<uint8_t>(choose_encoding(encoding, encoding_environment()));
        return 1;
    }
    show_disk_error(err);
    make_empty_text();
    return 0;
}
