// Write, Append and Bridge. Write goes through the platform's save job, so an
// existing file keeps its old text until the range is whole; the printer gets
// the range's bytes alone. Append reads the file through the PendingInsert's
// buffer; the store holds no Ctrl-Z inside a text, so a file with one before
// its last byte is refused whole rather than cut, and so is a file the text
// cannot take within its 2 GB, before a byte of it is read.
#include "commands/write_append.h"

#include <cstdio>
#include <cstring>

#include "commands/range.h"
#include "editor/other_file.h"
#include "editor/view.h"
#include "platform/files.h"
#include "platform/report.h"
#include "platform/terminal.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/range_write.h"
#include "store/swap.h"
#include "ui/chooser.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

constexpr const char* kAppendEotText = "can't append a file with a Ctrl-Z before its end";
constexpr int kItemsBytes = kSlotCount * (kSlotItemBytes + 1);

bool is_printer(const char* name) {
    return std::strcmp(name, "LST:") == 0;
}

// The kept name is offered as the target unless it names the file itself.
void forget_own_name() {
    PathState& ps = path_state();
    const FileSlot& slot = store_state().slots[store_state().current_slot];
    char own[kPathMax];
    const bool joined = join_path(own, slot.path, slot.name);
    if (std::strcmp(ps.kept_name, slot.name) == 0 ||
        (joined && std::strcmp(ps.kept_name, own) == 0))
        ps.kept_name[0] = '\0';
}

void write_to_printer(const TextPos& a, const TextPos& b) {
    int err = 0;
    const Handle h = create_file("", "LST:", &err);
    if (h == 0) {
        show_disk_error(err);
        return;
    }
    const Piece r = write_range(h, a, b);
    // The job ends here, so that a pipe to the spooler prints it now. Esc
    // may have halted a printer that took nothing: that is no disk error.
    bool halted = false;
    const bool ended = printer_close(&halted);
    if (halted) return;
    if (r == Piece::kWriteFailed || (r == Piece::kOk && !ended)) show_disk_error(kDiskFull);
}

void write_to_file(const char* dir, const char* name, const TextPos& a, const TextPos& b) {
    SaveJob job;
    int err = 0;
    if (save_begin(dir, name, SaveOptions{}, &job, &err) == 0) {
        show_disk_error(err);
        return;
    }
    Piece r = write_range(job.h, a, b);
    const FileSlot& slot = store_state().slots[store_state().current_slot];
    if (r == Piece::kOk && slot.eot_on_disk) {
        const uint8_t mark = kEot;
        if (!write_block(job.h, &mark, 1)) r = Piece::kWriteFailed;
    }
    char left[kPathMax];
    if (save_end(&job, r == Piece::kOk, &err, left, sizeof left)) return;
    // A piece that could not be read back has had the swap file's message.
    if (r != Piece::kReadFailed) show_disk_error(r == Piece::kWriteFailed ? kDiskFull : err);
}

// ---- Append --------------------------------------------------------------

// Between pieces of a long read: a resize or an ending signal is served now,
// not after the whole file. The buffer is empty first, so that a rescue
// does not take the file's bytes for typed text.
void serve_signals(PendingInsert* pi) {
    pending_clear(pi);
    if (term_signal_pending()) term_service_signals();
}

// The current text and the file together within what a text may hold.
bool fits_the_text(uint64_t file_size) {
    const uint64_t now = size_free().size_bytes;
    return now <= kMaxFileBytes && file_size <= kMaxFileBytes - now;
}

// True when no byte 26 stands anywhere but as the file's last byte. Reads
// the whole file through the buffer; the caller goes back to its start.
bool eot_only_at_end(Handle h, PendingInsert* pi) {
    bool mark_before = false;  // the last piece ended with a 26
    while (refill_reader(h, pi)) {
        if (mark_before) return false;
        for (int32_t i = 0; i <= pi->last; ++i) {
            if (byte_at(pi->buffer + static_cast<uint32_t>(i)) != kEot) continue;
            if (i < pi->last) return false;
            mark_before = true;
        }
        serve_signals(pi);
    }
    return read_block_error() == 0;
}

void append_pieces(Handle h, PendingInsert* pi) {
    TextPos p = cur_pos(kCurrent);
    LocalTrack track(&p);
    while (refill_reader(h, pi)) {
        if (byte_at(pi->buffer + static_cast<uint32_t>(pi->last)) == kEot) {
            pi->insert_at = pi->last;
            pending_delete(pi);
        }
        pi->insert_at = pi->last + 1;
        if (!pending_flush(pi, &p)) break;
        serve_signals(pi);
    }
}

}  // namespace

void write_command(View& /*v*/, int /*count*/) {
    TextPos* start = nullptr;
    TextPos* end = nullptr;
    Window* prompt = nullptr;
    const int slot = store_state().current_slot;
    if (!ask_range(3, 7, "WRITE", slot, &start, &end, 'W', &prompt)) {
        close_windows_to(prompt);
        return;
    }
    forget_own_name();
    char dir[kPathMax] = {};
    char name[kOutNameSize] = {};
    if (!choose_file(5, 6, "WRITE TO FILE", dir, name, false)) {
        close_windows_to(prompt);
        return;
    }
    if (is_printer(name)) {
        write_to_printer(*start, *end);
    } else {
        write_to_file(dir, name, *start, *end);
    }
    close_windows_to(prompt);
}

void append_command(View& v, int /*count*/) {
    char dir[kPathMax] = {};
    char name[kOutNameSize] = {};
    Window* chooser = choose_file(3, 10, "APPEND FILE", dir, name, true);
    if (!chooser) return;
    int err = 0;
    uint64_t size = 0;
    const Handle h = is_printer(name) ? 0 : open_for_reading(dir, name, &size, &err);
    if (h == 0) {
        close_windows_to(chooser);
        return;
    }
    if (!fits_the_text(size)) {
        close_file(h);
        close_windows_to(chooser);
        report_error(kFileTooLargeText);
        return;
    }
    PendingInsert& pi = store_state().pending;
    const bool whole = eot_only_at_end(h, &pi);
    pending_clear(&pi);
    if (!whole) {
        close_file(h);
        close_windows_to(chooser);
        if (read_block_error() != 0) {
            show_disk_error(read_block_error());
        } else {
            report_error(kAppendEotText);
        }
        return;
    }
    if (seek_file(h, 0)) append_pieces(h, &pi);
    close_file(h);
    make_current_resident();
    close_windows_to(chooser);
    repaint_view(v, kSelNormal);
    pending_clear(&pi);
}

void bridge_command(View& v, int /*count*/) {
    const StoreState& s = store_state();
    if (s.last_slot == 0) {
        report_message(kMsgNoOtherFile);
        return;
    }
    char items[kItemsBytes] = {};
    for (int d = 0; d <= s.last_slot; ++d) {
        if (d == s.current_slot) continue;
        char item[kSlotItemBytes];
        slot_item(d, item, sizeof item);
        const size_t n = std::strlen(items);
        std::snprintf(items + n, sizeof items - n, "%s%s", n ? "," : "", item);
    }
    Window* menu = nullptr;
    const int k = popup_menu(3, 0, "BRIDGE", "From what file?", items, ' ', 'B', &menu);
    if (k == 0) {
        close_windows_to(menu);
        return;
    }
    const int from = k - 1 < s.current_slot ? k - 1 : k;
    TextPos* start = nullptr;
    TextPos* end = nullptr;
    Window* prompt = nullptr;
    if (!ask_range(s.last_slot + 6, 3, "BRIDGE", from, &start, &end, 'B', &prompt)) {
        close_windows_to(menu);
        return;
    }
    close_windows_to(menu);
    const TextPos e = end == &named(from, kBottom) ? text_end_of(from) : *end;
    if (insert_copy(*start, e, &cur_pos(kCurrent))) make_current_resident();
    repaint_view(v, kSelNormal);
}
