// The swap file and the paging steps. Each step keeps the logical sequence
// (swap [0,s), text_start..text_end, current_limit+1..area_end, swap [s,used))
// unchanged byte for byte. A step checks its reads and writes before it moves
// anything in memory, so a failing disk costs the step, never the text.
#include "store/swap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "platform/terminal.h"
#include "settings/setup_values.h"

Handle create_beside_swap(const char* name, const char* stem, char* path_out) {
    // The field comes from TOQ.CFG unchecked: it may lack its terminator.
    // A path typed without its closing "/" still names the directory.
    char dir[sizeof setup().swap_path + 2];
    std::memcpy(dir, setup().swap_path, sizeof setup().swap_path);
    dir[sizeof setup().swap_path] = '\0';
    size_t n = std::strlen(dir);
    if (n > 0 && dir[n - 1] != '/') std::memcpy(dir + n, "/", 2);
    int err = 0;
    delete_file(dir, name);
    Handle h = 0;
    if (join_path(path_out, dir, name)) h = create_exclusive_file(dir, name, &err);
    // A swap path we may not write (a read-only current directory, say):
    // a private name of its own in $TMPDIR, else /tmp, instead.
    if (h == 0) {
        const char* tmpdir = std::getenv("TMPDIR");
        char fallback[kPathMax];
        std::snprintf(fallback, sizeof fallback, "%s/", tmpdir && *tmpdir ? tmpdir : "/tmp");
        h = create_unique_file(fallback, stem, ".TMP", path_out, &err);
    }
    if (h == 0) path_out[0] = '\0';
    return h;
}

namespace {
StoreState& st() {
    return store_state();
}
int32_t buf_size() {
    return st().swap_buffer_size;
}

bool open_swap_file() {
    StoreState& s = st();
    if (s.swap_handle != 0) return true;
    Handle h = create_beside_swap(kSwapFileName, "TOQSWAP-", s.swap_name);
    if (h == 0) {
        report_error("can't open swap file");
        return false;
    }
    s.swap_handle = h;
    term_set_fatal_unlink(s.swap_name);
    return true;
}

// Every named position of the slots in use, then every tracked local one.
template <typename F>
void for_each_position(F f) {
    StoreState& s = st();
    for (int i = 0; i <= s.last_slot; ++i) {
        for (TextPos& p : s.slots[i].positions) f(p);
    }
    for (int i = 0; i < s.local_count; ++i) f(*s.locals[i]);
}

void raise_swap_offsets(int32_t from, int32_t n) {
    for_each_position([&](TextPos& p) {
        if (p.paged && p.swap_offset >= from) p.swap_offset += n;
    });
}

int32_t min32(int32_t a, int32_t b) {
    return a < b ? a : b;
}
}  // namespace

SwappingNotice::SwappingNotice() {
    notice_open("Swapping");
}

SwappingNotice::~SwappingNotice() {
    notice_close();
    if (st().hooks.after_notice) st().hooks.after_notice();
}

bool slot_above_in_memory() {
    return current_limit() < st().area_end;
}

namespace {
// The index of the run that starts at logical offset o, the run that holds
// o split in two; the map's size when o is the end of the swap bytes.
size_t split_at(int32_t o) {
    std::vector<SwapRun>& map = st().swap_map;
    int32_t start = 0;
    for (size_t i = 0; i < map.size(); ++i) {
        if (start == o) return i;
        if (o < start + map[i].len) {
            const SwapRun tail{start + map[i].len - o, map[i].at + (o - start)};
            map[i].len = o - start;
            map.insert(map.begin() + static_cast<long>(i) + 1, tail);
            return i + 1;
        }
        start += map[i].len;
    }
    return map.size();
}

// Neighbours that lie one after the other in the file become one run.
void join_runs(std::vector<SwapRun>* runs) {
    std::vector<SwapRun>& r = *runs;
    size_t out = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i].len == 0) continue;
        if (out > 0 && r[out - 1].at + r[out - 1].len == r[i].at) {
            r[out - 1].len += r[i].len;
        } else {
            r[out++] = r[i];
        }
    }
    r.resize(out);
}

void release_runs(const std::vector<SwapRun>& runs) {
    StoreState& s = st();
    for (const SwapRun& run : runs) {
        auto at = std::lower_bound(s.swap_holes.begin(), s.swap_holes.end(), run,
                                   [](const SwapRun& a, const SwapRun& b) { return a.at < b.at; });
        s.swap_holes.insert(at, run);
    }
    join_runs(&s.swap_holes);
    // A hole at the end of the file is room the file's end can give again.
    if (!s.swap_holes.empty() &&
        s.swap_holes.back().at + s.swap_holes.back().len == s.swap_file_end) {
        s.swap_file_end = s.swap_holes.back().at;
        s.swap_holes.pop_back();
    }
}

// Room for n bytes in the file: the first hole that holds them, else the
// end of the file, else what the holes have. False when the offsets would
// pass what 32 bits hold.
bool take_room(int32_t n, std::vector<SwapRun>* got) {
    StoreState& s = st();
    for (size_t i = 0; i < s.swap_holes.size(); ++i) {
        SwapRun& h = s.swap_holes[i];
        if (h.len < n) continue;
        got->push_back({n, h.at});
        h.at += n;
        h.len -= n;
        if (h.len == 0) s.swap_holes.erase(s.swap_holes.begin() + static_cast<long>(i));
        return true;
    }
    if (n <= INT32_MAX - s.swap_file_end) {
        got->push_back({n, s.swap_file_end});
        s.swap_file_end += n;
        return true;
    }
    int32_t free = 0;
    for (const SwapRun& h : s.swap_holes) free += std::min(h.len, INT32_MAX - free);
    if (free < n) return false;
    while (n > 0) {
        SwapRun& h = s.swap_holes.front();
        const int32_t m = std::min(n, h.len);
        got->push_back({m, h.at});
        h.at += m;
        h.len -= m;
        n -= m;
        if (h.len == 0) s.swap_holes.erase(s.swap_holes.begin());
    }
    return true;
}

// Calls f(file offset, count, bytes done before) for each run of the
// logical bytes [o, o + n), in order; false when f fails or the bytes are
// not all in the map.
template <typename F>
bool each_run(int32_t o, uint32_t n, F f) {
    const std::vector<SwapRun>& map = st().swap_map;
    int64_t start = 0;
    uint32_t done = 0;
    for (size_t i = 0; i < map.size() && done < n; ++i) {
        const int64_t end = start + map[i].len;
        const int64_t from = o + static_cast<int64_t>(done);
        if (from < end) {
            const uint32_t skip = static_cast<uint32_t>(from - start);
            const uint32_t m = std::min(n - done, static_cast<uint32_t>(map[i].len) - skip);
            if (!f(static_cast<uint32_t>(map[i].at) + skip, m, done)) return false;
            done += m;
        }
        start = end;
    }
    return done == n;
}
}  // namespace

int swap_write(uint32_t addr, uint32_t n, int32_t offset) {
    if (!open_swap_file()) return 0;
    StoreState& s = st();
    if (n == 0) return 1;
    mem_at(addr + n - 1);
    const bool ok = each_run(offset, n, [&](uint32_t at, uint32_t m, uint32_t done) {
        return seek_file(s.swap_handle, at) && write_block(s.swap_handle, mem_at(addr + done), m);
    });
    if (!ok) {
        report_error("error writing to swap file");
        return 0;
    }
    s.stats.swap_written_bytes += n;
    notice_progress();
    return 1;
}

int swap_read_host(uint8_t* dest, uint32_t n, int32_t offset) {
    StoreState& s = st();
    if (n == 0) return 1;
    const bool ok =
        s.swap_handle != 0 && each_run(offset, n, [&](uint32_t at, uint32_t m, uint32_t done) {
            return seek_file(s.swap_handle, at) && read_block(s.swap_handle, dest + done, m) == m;
        });
    if (!ok) {
        report_error("error reading swap file");
        return 0;
    }
    s.stats.swap_read_bytes += n;
    notice_progress();
    return 1;
}

int swap_read(uint32_t addr, uint32_t n, int32_t offset) {
    if (n == 0) return 1;
    mem_at(addr + n - 1);
    note_write(addr, n);
    return swap_read_host(mem_at(addr), n, offset);
}

namespace {
// The logical swap bytes [o, o + n) leave the sequence; their runs go to out.
void cut_runs(int32_t o, int32_t n, std::vector<SwapRun>* out) {
    StoreState& s = st();
    const size_t i = split_at(o);
    const size_t j = split_at(o + n);
    out->assign(s.swap_map.begin() + static_cast<long>(i),
                s.swap_map.begin() + static_cast<long>(j));
    s.swap_map.erase(s.swap_map.begin() + static_cast<long>(i),
                     s.swap_map.begin() + static_cast<long>(j));
    join_runs(&s.swap_map);
    raise_swap_offsets(o + n, -n);
    s.swap_used -= n;
}

// Runs put back into the sequence at o, as n logical bytes.
void splice_runs(int32_t o, int32_t n, const std::vector<SwapRun>& runs) {
    StoreState& s = st();
    const size_t i = split_at(o);
    s.swap_map.insert(s.swap_map.begin() + static_cast<long>(i), runs.begin(), runs.end());
    join_runs(&s.swap_map);
    raise_swap_offsets(o, n);
    s.swap_used += n;
}

void drop_clean_copy() {
    StoreState& s = st();
    release_runs(s.clean_runs);
    s.clean_runs.clear();
    s.clean_len = 0;
}
}  // namespace

int open_swap_room(int32_t o, int32_t n) {
    StoreState& s = st();
    if (n <= 0) return 1;
    // Offsets are 32-bit signed: the swap bytes never grow past what they hold.
    if (n > INT32_MAX - s.swap_used) return 0;
    std::vector<SwapRun> room;
    if (!take_room(n, &room)) return 0;
    splice_runs(o, n, room);
    return 1;
}

int close_swap_room(int32_t o, int32_t n) {
    if (n <= 0) return 1;
    std::vector<SwapRun> gone;
    cut_runs(o, n, &gone);
    release_runs(gone);
    return 1;
}

void adjust_for_paging(int32_t delta, uint32_t out_start, uint32_t in_start, uint32_t move_from,
                       uint32_t move_to) {
    int32_t s = st().swap_boundary;
    uint32_t t = static_cast<uint32_t>(delta < 0 ? -delta : delta);
    for_each_position([&](TextPos& p) {
        if (!is_set(p)) return;
        if (in_start && p.paged && p.swap_offset >= s &&
            static_cast<uint32_t>(p.swap_offset - s) < t) {
            p.paged = 0;
            p.addr = in_start + static_cast<uint32_t>(p.swap_offset - s);
            return;
        }
        if (out_start && !p.paged && p.addr >= out_start && p.addr - out_start < t) {
            p.paged = 1;
            p.swap_offset = s + static_cast<int32_t>(p.addr - out_start);
            return;
        }
        if (p.paged) return;
        if (move_from && p.addr >= move_from && p.addr <= move_to) {
            p.addr += static_cast<uint32_t>(delta);
        }
    });
}

uint32_t page_out_above() {
    StoreState& s = st();
    uint32_t limit = current_limit();
    uint32_t r = byte_distance(limit, s.area_end);
    if (r > static_cast<uint32_t>(buf_size())) r = static_cast<uint32_t>(buf_size());
    int32_t r32 = static_cast<int32_t>(r);
    if (r == 0 || !open_swap_room(s.swap_boundary, r32)) return 0;
    const SwappingNotice notice;
    uint32_t out = s.area_end - r + 1;
    if (!swap_write(out, r, s.swap_boundary)) {
        close_swap_room(s.swap_boundary, r32);
        return 0;
    }
    copy_descending(limit + 1, limit + 1 + r, s.area_end - r - limit);
    adjust_for_paging(r32, out, 0, limit + 1, s.area_end - r);
    return r;
}

uint32_t page_out_before() {
    StoreState& s = st();
    if (slot_above_in_memory()) return page_out_above();
    uint32_t b = static_cast<uint32_t>(buf_size());
    if (s.text_end < s.text_start || s.text_end - s.text_start + 1 <= b) return 0;
    const SwappingNotice notice;
    if (!open_swap_room(s.swap_boundary, buf_size())) {
        return 0;
    }
    if (!swap_write(s.text_start, b, s.swap_boundary)) {
        close_swap_room(s.swap_boundary, buf_size());
        return 0;
    }
    copy_ascending(s.text_start + b, s.text_start, s.text_end - s.text_start + 1 - b);
    adjust_for_paging(-buf_size(), s.text_start, 0, s.text_start + b, s.text_end);
    s.text_end -= b;
    s.swap_boundary += buf_size();
    return b;
}

int page_out_after() {
    StoreState& s = st();
    if (slot_above_in_memory()) return page_out_above() > 0 ? 1 : 0;
    uint32_t b = static_cast<uint32_t>(buf_size());
    if (s.text_end < s.text_start || s.text_end - s.text_start + 1 <= b) return 0;
    const SwappingNotice notice;
    if (!open_swap_room(s.swap_boundary, buf_size())) {
        return 0;
    }
    uint32_t out = s.text_end - b + 1;
    if (!swap_write(out, b, s.swap_boundary)) {
        close_swap_room(s.swap_boundary, buf_size());
        return 0;
    }
    s.text_end -= b;
    adjust_for_paging(buf_size(), out, 0, 0, 0);
    return 1;
}

namespace {
// Brings k bytes from swap offset s into the free room after text_end.
int32_t append_after(int32_t k) {
    StoreState& s = st();
    uint32_t at = s.text_end + 1;
    if (!swap_read(at, static_cast<uint32_t>(k), s.swap_boundary)) return kPageFailed;
    adjust_for_paging(k, 0, at, 0, 0);
    s.text_end += static_cast<uint32_t>(k);
    close_swap_room(s.swap_boundary, k);
    return 0;
}

// A write over a swap piece that failed part way may have spoilt it: the
// piece goes back from the swap buffer it was read into, as far as the disk
// lets it (the failure has had its message; there is nothing else to try).
void put_piece_back(uint32_t n, int32_t offset) {
    (void)swap_write(st().swap_buffer, n, offset);
}

// Swaps the first k bytes of memory for the next k bytes after text_end.
int32_t exchange_piece_after(int32_t k) {
    StoreState& s = st();
    uint32_t n = static_cast<uint32_t>(k);
    if (!swap_read(s.swap_buffer, n, s.swap_boundary)) return kPageFailed;
    if (!swap_write(s.text_start, n, s.swap_boundary)) {
        put_piece_back(n, s.swap_boundary);
        return kPageFailed;
    }
    copy_ascending(s.text_start + n, s.text_start, s.text_end - s.text_start + 1 - n);
    uint32_t in = s.text_end - n + 1;
    copy_ascending(s.swap_buffer, in, n);
    adjust_for_paging(-k, s.text_start, in, s.text_start + n, s.area_end);
    s.swap_boundary += k;
    return k;
}

// Exchanges up to `want` bytes of memory from `mem` with the swap bytes from
// `at`, piece by piece through the swap buffer; from the start, or from the
// end, so that the pieces done are one run at the side the step comes from
// even when a piece fails. Returns the bytes exchanged.
uint32_t exchange_in_place(uint32_t mem, int32_t at, uint32_t want, bool from_end) {
    StoreState& s = st();
    uint32_t done = 0;
    while (done < want) {
        uint32_t n = std::min(want - done, static_cast<uint32_t>(buf_size()));
        uint32_t off = from_end ? want - done - n : done;
        int32_t where = at + static_cast<int32_t>(off);
        if (!swap_read(s.swap_buffer, n, where)) break;
        if (!swap_write(mem + off, n, where)) {
            put_piece_back(n, where);
            break;
        }
        copy_ascending(s.swap_buffer, mem + off, n);
        done += n;
    }
    return done;
}

// Rotates the in-memory text left by `by` bytes.
void rotate_text(uint32_t by) {
    StoreState& s = st();
    uint32_t len = s.text_end - s.text_start + 1;
    if (by == 0 || by >= len) return;
    note_write(s.text_start, len);
    uint8_t* first = mem_at(s.text_start);
    mem_at(s.text_end);
    std::rotate(first, first + by, first + len);
    s.stats.moved_bytes += len;
}

// The same for a k beyond one buffer: in place, then one rotation puts the
// new bytes after the rest; a k of the whole in-memory text moves nothing in
// memory. A piece that fails ends the step with those done.
int32_t exchange_after(int32_t k) {
    StoreState& s = st();
    if (k <= buf_size()) return exchange_piece_after(k);
    uint32_t done =
        exchange_in_place(s.text_start, s.swap_boundary, static_cast<uint32_t>(k), false);
    if (done == 0) return kPageFailed;
    rotate_text(done);
    uint32_t in = s.text_end - done + 1;
    adjust_for_paging(-static_cast<int32_t>(done), s.text_start, in, s.text_start + done,
                      s.area_end);
    s.swap_boundary += static_cast<int32_t>(done);
    return static_cast<int32_t>(done);
}

// Brings in up to `want` bytes of the current file's paged end: one buffer
// when there is room to spare, else an exchange of at most the in-memory text.
int32_t page_in_after_up_to(int32_t want) {
    StoreState& s = st();
    const TextPos& bottom = cur_pos(kBottom);
    if (!bottom.paged) return kPageFailed;
    int32_t rest = bottom.swap_offset - s.swap_boundary + 1;
    int32_t k = min32(rest, buf_size());
    if (k <= 0) return kPageFailed;
    const SwappingNotice notice;
    if (static_cast<uint32_t>(k + buf_size()) < room_after_current()) return append_after(k);
    int32_t len = static_cast<int32_t>(s.text_end - s.text_start + 1);
    return exchange_after(min32(rest, std::max(k, min32(want, len))));
}
}  // namespace

int32_t page_in_after() {
    return page_in_after_up_to(0);
}

namespace {
// Room to spare: the in-memory text moves up and the piece comes in below.
int32_t prepend_before(int32_t k) {
    StoreState& s = st();
    uint32_t n = static_cast<uint32_t>(k);
    uint32_t len = s.text_end - s.text_start + 1;
    s.swap_boundary -= k;
    copy_descending(s.text_start, s.text_start + n, len);
    if (!swap_read(s.text_start, n, s.swap_boundary)) {
        copy_ascending(s.text_start + n, s.text_start, len);
        s.swap_boundary += k;
        return kPageFailed;
    }
    adjust_for_paging(k, 0, s.text_start, s.text_start, s.text_end);
    s.text_end += n;
    close_swap_room(s.swap_boundary, k);
    return k;
}

// Brings in k bytes before text_start and sends out the k bytes from `out`
// (the top of the area, or the end of the current file), moving the rest of
// memory from text_start through out - 1 up.
int32_t exchange_before(int32_t k, uint32_t out) {
    StoreState& s = st();
    uint32_t n = static_cast<uint32_t>(k);
    s.swap_boundary -= k;
    if (!swap_read(s.swap_buffer, n, s.swap_boundary)) {
        s.swap_boundary += k;
        return kPageFailed;
    }
    if (!swap_write(out, n, s.swap_boundary)) {
        put_piece_back(n, s.swap_boundary);
        s.swap_boundary += k;
        return kPageFailed;
    }
    copy_descending(s.text_start, s.text_start + n, out - s.text_start);
    copy_ascending(s.swap_buffer, s.text_start, n);
    adjust_for_paging(k, out, s.text_start, s.text_start, out - 1);
    return k;
}

// The same with the end of the in-memory text for a k beyond one buffer:
// in place, then one rotation puts the new bytes first.
int32_t exchange_end_before(int32_t k) {
    StoreState& s = st();
    uint32_t want = static_cast<uint32_t>(k);
    if (k <= buf_size()) return exchange_before(k, s.text_end - want + 1);
    uint32_t done = exchange_in_place(s.text_end - want + 1, s.swap_boundary - k, want, true);
    if (done == 0) return kPageFailed;
    rotate_text(s.text_end - s.text_start + 1 - done);
    s.swap_boundary -= static_cast<int32_t>(done);
    uint32_t out = s.text_end - done + 1;
    adjust_for_paging(static_cast<int32_t>(done), out, s.text_start, s.text_start, out - 1);
    return static_cast<int32_t>(done);
}

// Brings in up to `want` bytes before text_start: one buffer when there is
// room to spare or a slot above is in memory, else an exchange of at most
// the in-memory text with its end.
int32_t page_in_before_up_to(int32_t want) {
    StoreState& s = st();
    int32_t k = min32(s.swap_boundary, buf_size());
    if (k <= 0) return kPageFailed;
    const SwappingNotice notice;
    if (static_cast<uint32_t>(k + buf_size()) < room_after_current()) return prepend_before(k);
    if (slot_above_in_memory()) {
        k = min32(k, static_cast<int32_t>(byte_distance(current_limit(), s.area_end)));
        int32_t r = exchange_before(k, s.area_end - static_cast<uint32_t>(k) + 1);
        if (r != kPageFailed) s.text_end += static_cast<uint32_t>(k);
        return r;
    }
    int32_t len = static_cast<int32_t>(s.text_end - s.text_start + 1);
    return exchange_end_before(min32(s.swap_boundary, std::max(k, min32(want, len))));
}
}  // namespace

int32_t page_in_before() {
    return page_in_before_up_to(0);
}

bool flush_memory() {
    StoreState& s = st();
    const uint32_t limit = current_limit();
    const uint32_t low = s.text_end + 1 - s.text_start;
    const uint32_t high = s.area_end - limit;
    const int32_t at = s.swap_boundary;
    const int32_t n = static_cast<int32_t>(low + high);
    if (high == 0 && low == s.clean_len && s.clean_writes == s.block_writes) {
        // The window that came in, unchanged: its runs still hold it.
        splice_runs(at, n, s.clean_runs);
        s.clean_runs.clear();
        s.clean_len = 0;
    } else {
        drop_clean_copy();
        if (!open_swap_room(at, n)) return false;
        if (!swap_write(s.text_start, low, at) ||
            !swap_write(limit + 1, high, at + static_cast<int32_t>(low))) {
            close_swap_room(at, n);
            return false;
        }
    }
    for_each_position([&](TextPos& p) {
        if (!is_set(p) || p.paged) return;
        p.paged = 1;
        p.swap_offset = p.addr <= s.text_end
                            ? at + static_cast<int32_t>(p.addr - s.text_start)
                            : at + static_cast<int32_t>(low + (p.addr - limit - 1));
    });
    s.text_end = s.text_start - 1;
    return true;
}

namespace {
// With nothing in memory: swap bytes [t0, t0 + k) come in at text_start and
// become the in-memory text, t0 the boundary.
bool bring_window(int32_t t0, int32_t k) {
    StoreState& s = st();
    if (!swap_read(s.text_start, static_cast<uint32_t>(k), t0)) return false;
    s.swap_boundary = t0;
    adjust_for_paging(k, 0, s.text_start, 0, 0);
    s.text_end = s.text_start + static_cast<uint32_t>(k) - 1;
    drop_clean_copy();
    cut_runs(t0, k, &s.clean_runs);
    s.clean_len = static_cast<uint32_t>(k);
    s.clean_writes = s.block_writes;
    return true;
}

}  // namespace

bool bring_in_around(const TextPos& p) {
    StoreState& s = st();
    const int32_t top = cur_pos(kTop).swap_offset;
    const int32_t bottom = cur_pos(kBottom).swap_offset;
    const int32_t room = static_cast<int32_t>(s.area_end - s.text_start + 1) - 2 * buf_size();
    const int32_t k = std::min(room, bottom - top + 1);
    const int32_t t0 = std::clamp(p.swap_offset - k / 2, top, bottom - k + 1);
    return bring_window(t0, k);
}

namespace {
// A position far from the memory comes in with one exchange: all memory
// goes out, the bytes between stay where they lie in the swap file, and a
// window around p comes in.
int32_t jump_to(TextPos* p) {
    StoreState& s = st();
    const SwappingNotice notice;
    const int32_t old_boundary = s.swap_boundary;
    const int32_t old_low = static_cast<int32_t>(s.text_end + 1 - s.text_start);
    if (!flush_memory()) return kPageFailed;
    if (bring_in_around(*p)) return 0;
    // The window would not come in: the text that was in memory comes back.
    bring_window(old_boundary, old_low);
    return kPageFailed;
}

// Farther than the in-memory text reaches: more than one exchange away.
bool far_from_memory(const TextPos& p) {
    const StoreState& s = st();
    const int64_t held = s.text_end + 1 - s.text_start;
    const int64_t b = s.swap_boundary;
    const int64_t distance = p.swap_offset >= b ? p.swap_offset - b : b - p.swap_offset;
    return distance > std::max<int64_t>(held, 2 * buf_size());
}
}  // namespace

int32_t make_resident(TextPos* p) {
    LocalTrack track(p);
    int32_t last = 0;
    if (p->paged && far_from_memory(*p)) {
        last = jump_to(p);
        if (last == kPageFailed) return last;
    }
    while (p->paged) {
        // A far position comes in by large exchanges rather than one buffer at a time.
        int32_t ahead = p->swap_offset - st().swap_boundary + 1;
        int32_t r = ahead > 0 ? page_in_after_up_to(ahead)
                              : page_in_before_up_to(st().swap_boundary - p->swap_offset);
        if (r == kPageFailed) return r;
        last = r;
    }
    return last;
}

int32_t make_current_resident() {
    return make_resident(&cur_pos(kCurrent));
}

void reset_swap() {
    StoreState& s = st();
    s.swap_boundary = 0;
    s.swap_used = 0;
    s.swap_map.clear();
    s.swap_holes.clear();
    s.swap_file_end = 0;
    s.clean_runs.clear();
    s.clean_len = 0;
}

void set_swap_boundary(int32_t value) {
    st().swap_boundary = value;
}

int32_t swap_boundary() {
    return st().swap_boundary;
}

void close_swap_file() {
    StoreState& s = st();
    if (s.swap_handle == 0) return;
    close_file(s.swap_handle);
    s.swap_handle = 0;
    delete_file("", s.swap_name);
    term_set_fatal_unlink(nullptr);
    s.swap_name[0] = '\0';
}
