// Saving writes the stored bytes unchanged (the end-of-text mark only when the
// file had one): the paged-out beginning through the swap buffer, the
// in-memory part in one write, the paged-out end through the swap buffer.
// Nothing in the store moves; the platform's save job keeps the old text
// until the new one is whole.
#include "store/save.h"

#include <cstring>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/undo.h"

namespace {
StoreState& st() {
    return store_state();
}
}  // namespace

Piece write_swap_range(Handle h, int32_t from, int32_t to) {
    StoreState& S = st();
    for (int32_t p = from; p < to;) {
        int32_t piece = to - p < S.swap_buffer_size ? to - p : S.swap_buffer_size;
        uint32_t n = static_cast<uint32_t>(piece);
        // A piece that cannot be read back would put stray bytes into the
        // file: the save fails instead.
        if (!swap_read(S.swap_buffer, n, p)) return Piece::kReadFailed;
        if (!write_block(h, mem_at(S.swap_buffer), n)) return Piece::kWriteFailed;
        S.stats.file_written_bytes += n;
        notice_progress();
        p += piece;
    }
    return Piece::kOk;
}

Piece write_memory(Handle h, uint32_t from, uint32_t to) {
    StoreState& S = st();
    if (to <= from) return Piece::kOk;
    uint32_t n = to - from;
    mem_at(to - 1);
    if (!write_block(h, mem_at(from), n)) return Piece::kWriteFailed;
    S.stats.file_written_bytes += n;
    notice_progress();
    return Piece::kOk;
}

namespace {
// The text from Top, with the mark at Bottom when the file had one on disk.
Piece write_all(Handle h) {
    StoreState& S = st();
    const TextPos& top = cur_pos(kTop);
    const TextPos& bottom = cur_pos(kBottom);
    const uint32_t mark = S.slots[S.current_slot].eot_on_disk ? 1 : 0;
    int32_t s = S.swap_boundary;
    Piece r = Piece::kOk;
    uint32_t start = top.addr;
    if (top.paged) {
        r = write_swap_range(h, top.swap_offset, s);
        start = S.text_start;
    }
    uint32_t end = S.text_end + (bottom.paged ? 1 : mark);
    if (r == Piece::kOk) r = write_memory(h, start, end);
    if (r == Piece::kOk && bottom.paged)
        r = write_swap_range(h, s, bottom.swap_offset + static_cast<int32_t>(mark));
    return r;
}

// One write of the text to dir + name; *written gets the file's stamp when
// the write succeeded.
int write_saving(const char* dir, const char* name, const SaveOptions& options,
                 FileStamp* written) {
    SaveJob job;
    int err = 0;
    if (save_begin(dir, name, options, &job, &err) == 0) {
        show_disk_error(err);
        return 0;
    }
    Piece r = write_all(job.h);
    char left[kPathMax];
    if (save_end(&job, r == Piece::kOk, &err, left, sizeof left)) {
        *written = job.written;
        return 1;
    }
    // A piece that could not be read back has had its own message.
    if (r != Piece::kReadFailed) show_disk_error(err);
    if (left[0]) return report_errorf("The old text is kept in %s", left);
    return 0;
}

// Someone else wrote the file since it was loaded or saved here (or made it,
// where there was none); a file that is gone has nothing to lose.
bool changed_on_disk(const FileSlot& slot, const char* path) {
    const FileStamp now = path_stamp(path);
    return now.exists && !same_stamp(now, slot.disk);
}

// "New Output File" until a write succeeds or the user gives up. A write to
// the file's own name counts as its save.
int write_elsewhere(FileSlot& slot, const char* own_path) {
    StoreState& S = st();
    while (S.hooks.choose_output) {
        char dir[kPathMax] = {};
        char name[kNameMax] = {};
        if (!S.hooks.choose_output(dir, name)) break;
        dir[kPathMax - 1] = '\0';
        name[kNameMax - 1] = '\0';
        FileStamp written;
        if (!write_saving(dir, name, SaveOptions{}, &written)) continue;
        char path[kPathMax];
        if (join_path(path, dir, name) && std::strcmp(path, own_path) == 0) slot.disk = written;
        return 1;
    }
    return 0;
}
}  // namespace

bool backup_name(const char* dir, const char* name, char* out) {
    char joined[kPathMax];
    if (!join_path(joined, dir, name)) return false;
    const size_t n = std::strlen(joined);
    if (n + 5 > static_cast<size_t>(kPathMax)) return false;
    std::memcpy(out, joined, n);
    std::memcpy(out + n, ".BAK", 5);
    return true;
}

int write_text_to(Handle h) {
    return write_all(h) == Piece::kOk ? 1 : 0;
}

int write_text(const char* dir, const char* name) {
    FileStamp written;
    return write_saving(dir, name, SaveOptions{}, &written);
}

int save_file(const View* view) {
    StoreState& S = st();
    FileSlot& slot = S.slots[S.current_slot];
    char own_path[kPathMax];
    if (!join_path(own_path, slot.path, slot.name)) own_path[0] = '\0';
    if (changed_on_disk(slot, own_path) && S.hooks.confirm_overwrite &&
        !S.hooks.confirm_overwrite())
        return 0;
    // The bytes after a Ctrl-Z that ended the text exist only in the file:
    // its first save keeps it whole as the backup, and no later save of
    // this text replaces that backup.
    const bool must_keep = slot.cut_at_mark == kCutPending;
    char bak[kPathMax];
    const bool have_bak = own_path[0] && backup_name(slot.path, slot.name, bak);
    SaveOptions options;
    options.bak = have_bak ? bak : nullptr;
    options.make_bak =
        view->new_file == 0 && slot.cut_at_mark != kCutKept && (setup().make_bak != 0 || must_keep);
    options.bak_needed = must_keep;
    // A file deleted since it was loaded comes back with the mode it had.
    options.mode_if_gone = slot.disk.exists ? static_cast<int>(slot.disk.mode) : -1;
    int ok = 0;
    if (must_keep && !have_bak) {
        show_disk_error(kNoBackup);
    } else {
        // Any other failed backup is not reported: the save goes on.
        FileStamp written;
        ok = write_saving(slot.path, slot.name, options, &written);
        if (ok) slot.disk = written;
        if (ok && must_keep) slot.cut_at_mark = kCutKept;
    }
    if (!ok) ok = write_elsewhere(slot, own_path);
    if (ok) {
        slot.changed = 0;
        mark_saved();
    }
    return ok;
}

int save_if_changed(const View* view) {
    seal_step();
    const FileSlot& slot = st().slots[st().current_slot];
    if (slot.changed == 0 && view->new_file == 0) return 1;
    return save_file(view);
}

namespace {
// Takes the current file's bytes out of the swap file and out of memory.
void release_current() {
    StoreState& S = st();
    const TextPos& top = cur_pos(kTop);
    const TextPos& bottom = cur_pos(kBottom);
    int32_t s = S.swap_boundary;
    if (top.paged || bottom.paged) {
        int32_t start = top.paged ? top.swap_offset : s;
        int32_t length = bottom.paged ? bottom.swap_offset - start + 1 : s - start;
        close_swap_room(start, length);
        set_swap_boundary(start);
    }
    S.text_end = (top.paged ? S.text_start : top.addr) - 1;
}

// The closed slot stays in the tables until the switch is done; its Top
// then stands for the next slot's, so that current_limit and the room
// after the text see through it. Its other positions are forgotten.
void forget_closed(int closed) {
    StoreState& S = st();
    TextPos next_top;
    if (closed < S.last_slot) next_top = S.slots[closed + 1].positions[kTop];
    for (TextPos& p : S.slots[closed].positions) p = TextPos{};
    S.slots[closed].positions[kTop] = next_top;
}
}  // namespace

int close_current_file(View* view) {
    StoreState& S = st();
    forget_history(S.current_slot);
    if (S.last_slot == 0) {
        reset_swap();
        return 1;
    }
    int closed = S.current_slot;
    release_current();
    int next = -1;
    for (int i = 0; i <= S.last_slot; ++i) {
        if (S.slots[i].age == 1 && next < 0) next = i;
        S.slots[i].age -= 1;
    }
    if (next < 0) next = closed > 0 ? closed - 1 : closed + 1;  // ages out of step: a neighbour
    forget_closed(closed);
    switch_slot_retrying(view, next);
    remove_slot(closed);
    return 0;
}
