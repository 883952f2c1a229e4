// Copy, Move, Zap and Undelete over ranges of the current file, and the
// undelete buffer: the first region of the memory block, holding a 16-bit
// count, that many bytes of text and a 16-bit zero. An insertion that cannot
// complete leaves the text as it was.
#include "commands/copy_move.h"

#include <algorithm>

#include "commands/range.h"
#include "editor/view.h"
#include "platform/report.h"
#include "store/edit.h"
#include "store/range_io.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

constexpr uint32_t kCountAndZero = 4;  // the 16-bit count and the closing zero

TextPos& current() {
    return cur_pos(kCurrent);
}

void put_word(uint32_t addr, uint16_t value) {
    put_byte(addr, static_cast<uint8_t>(value & 0xFF));
    put_byte(addr + 1, static_cast<uint8_t>(value >> 8));
}

// "ok to delete anyway?" for a range the buffer cannot hold; true on Y.
bool delete_anyway() {
    Window* w = open_window(true, 9, 21, 4, 38, "", "", kClassQuestion);
    wprint(w, 1, 2, "text too large for undelete buffer");
    wprint(w, 2, 2, "ok to delete anyway?");
    const uint8_t k = read_raw_key(w, 2, 23);
    close_window(w);
    return k == 'Y' || k == 'y';
}

// The range prompt of Copy, Move and Zap; false (window closed, nothing
// done) when no range was chosen.
bool choose_range(const char* name, char help_letter, TextPos** start, TextPos** end) {
    Window* prompt = nullptr;
    const int chosen =
        ask_range(3, 6, name, store_state().current_slot, start, end, help_letter, &prompt);
    close_windows_to(prompt);
    return chosen == 1;
}

// A copy of s..e at the cursor, which stays on the screen where it was, on
// the first character of the copy; the rows from it are painted again.
void insert_at_cursor(View& v, const TextPos& s, const TextPos& e) {
    if (insert_copy_before(s, e, &current())) {
        draw_rows_from(v, current(), v.row, v.col);
    } else {
        repaint_view(v, kSelNormal);
    }
}

}  // namespace

uint16_t undelete_count() {
    const StoreState& st = store_state();
    const uint32_t at = st.undelete_buffer;
    const uint32_t count = byte_at(at) | byte_at(at + 1) << 8;
    if (st.undelete_size < kCountAndZero) return 0;
    return static_cast<uint16_t>(std::min(count, st.undelete_size - kCountAndZero));
}

int save_range_for_undelete(const TextPos& start, const TextPos& end) {
    const StoreState& st = store_state();
    const uint32_t n = range_length(start, end);
    if (n + kCountAndZero > st.undelete_size) return delete_anyway() ? 1 : 0;
    const uint32_t at = st.undelete_buffer;
    if (!read_range(start, n, at + 2)) {
        // Part of the text could not be read back: keep the text, and nothing
        // half-saved in the buffer.
        put_word(at, 0);
        return 0;
    }
    put_word(at, static_cast<uint16_t>(n));
    put_word(at + 2 + n, 0);
    return 1;
}

void copy_command(View& v, int /*count*/) {
    TextPos* start = nullptr;
    TextPos* end = nullptr;
    if (choose_range("COPY", 'C', &start, &end)) insert_at_cursor(v, *start, *end);
}

void move_command(View& v, int /*count*/) {
    TextPos* start = nullptr;
    TextPos* end = nullptr;
    if (!choose_range("MOVE", 'M', &start, &end)) return;
    if (!pos_after(*start, current()) && !pos_after(current(), *end)) {
        report_message(kMsgDestinationInSource);
        return;
    }
    // The range's own named positions follow the text as it moves. When the
    // old copy cannot come out, its message says why and both copies stay.
    if (insert_copy_before(*start, *end, &current())) (void)delete_span(start, *end);
    make_current_resident();
    repaint_view(v, kSelNormal);
}

void zap_command(View& v, int /*count*/) {
    TextPos* start = nullptr;
    TextPos* end = nullptr;
    if (!choose_range("ZAP", 'Z', &start, &end)) return;
    if (!save_range_for_undelete(*start, *end)) return;
    if (delete_span(start, *end)) current() = *start;
    make_current_resident();
    v.col = display_column(current());
    repaint_view(v, kSelNormal);
}

void undelete_command(View& v, int /*count*/) {
    const uint32_t text = store_state().undelete_buffer + 2;
    TextPos s;
    s.addr = text;
    TextPos e;
    e.addr = text + undelete_count();
    insert_at_cursor(v, s, e);
}
