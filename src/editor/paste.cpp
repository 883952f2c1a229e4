// Pasted text goes through the PendingInsert buffer in pieces, so that it
// needs no room of its own in the memory block; a piece never ends between
// the CR and the LF of a line break.
#include "editor/paste.h"

#include <cstring>

#include "editor/editor.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "store/edit.h"
#include "store/textpos.h"
#include "ui/window.h"

namespace {

// The bytes Enter puts into the current file: CR LF when its first line end
// is CR LF or a lone CR, LF otherwise (a lone LF, or no line end at all).
const char* file_line_break() {
    TextPos p = cur_pos(kTop);
    LocalTrack track(&p);
    to_line_end(&p);
    return pos_byte(p) == kCr ? "\r\n" : "\n";
}

// Puts n bytes at the cursor through the PendingInsert; false after the
// store's message when they did not all go in.
bool insert_piece(const char* bytes, int n) {
    PendingInsert& pi = store_state().pending;
    for (int i = 0; i < n; ++i)
        *mem_at(pi.buffer + static_cast<uint32_t>(i)) = static_cast<uint8_t>(bytes[i]);
    pi.last = n - 1;
    pi.insert_at = n;
    return pending_flush(&pi, &cur_pos(kCurrent)) == 1;
}

int count_breaks(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == kLf;
    return n;
}

}  // namespace

std::string with_line_breaks(const std::string& text, const char* line_break) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == kCr && i + 1 < text.size() && text[i + 1] == kLf) continue;  // the LF says it
        if (c == kCr || c == kLf) {
            out += line_break;
        } else if (c != kEot) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void insert_pasted(View& v, const std::string& pasted) {
    const std::string text = with_line_breaks(pasted, file_line_break());
    if (text.empty()) return;
    TextPos line = cur_pos(kCurrent);
    LocalTrack track(&line);
    to_line_start(&line);
    const int row = v.row;

    PendingInsert& pi = store_state().pending;
    pending_clear(&pi);
    const int piece_max = pi.capacity;
    bool whole = true;
    for (size_t at = 0; at < text.size() && whole;) {
        int n = static_cast<int>(std::min(text.size() - at, static_cast<size_t>(piece_max)));
        if (at + n < text.size() && text[at + n - 1] == static_cast<char>(kCr)) --n;
        whole = insert_piece(text.data() + at, n);
        at += static_cast<size_t>(n);
    }
    pending_clear(&pi);

    // Still on the window: the rows from the paste's first line down, once.
    const int new_row = row + count_breaks(text);
    if (whole && row >= 1 && new_row <= view_height(v)) {
        draw_rows_from(v, line, row, 1);
        v.row = static_cast<int16_t>(new_row);
        v.col = static_cast<int16_t>(display_column(cur_pos(kCurrent)));
    } else {
        repaint_view(v, kSelNormal);
    }
    v.goal_col = v.col;
}

bool paste_block(View& v) {
    std::string text;
    bool too_long = false;
    if (!take_paste(&text, &too_long)) return false;
    if (too_long) {
        report_error(kPasteTooLongText);
        return true;
    }
    insert_pasted(v, text);
    return true;
}
