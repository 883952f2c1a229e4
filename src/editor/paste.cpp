// Pasted text goes in through the PendingInsert buffer in pieces, so that it
// needs no room of its own in the memory block; a piece never ends between
// the CR and the LF of a line break.
#include "editor/paste.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/span.h"
#include "store/textpos.h"
#include "ui/window.h"

namespace {

int count_breaks(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == kLf;
    return n;
}

}  // namespace

std::string with_line_breaks(const std::string& text, const std::string& line_break) {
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
    const LineBreak lb = line_break(store_state().current_slot);
    const std::string text =
        with_line_breaks(pasted, std::string(reinterpret_cast<const char*>(lb.bytes), lb.size));
    if (text.empty()) return;
    TextPos line = cur_pos(kCurrent);
    LocalTrack track(&line);
    to_line_start(&line);
    const int row = v.row;

    // The editing loop has flushed the typed characters: the buffer is free.
    const int piece_max = store_state().pending.capacity;
    bool whole = true;
    for (size_t at = 0; at < text.size() && whole;) {
        int n = static_cast<int>(std::min(text.size() - at, static_cast<size_t>(piece_max)));
        if (at + n < text.size() && text[at + n - 1] == static_cast<char>(kCr)) --n;
        whole = insert_bytes(reinterpret_cast<const uint8_t*>(text.data() + at),
                             static_cast<uint32_t>(n), &cur_pos(kCurrent)) == 1;
        at += static_cast<size_t>(n);
    }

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
    // A UTF-8 file takes the pasted bytes as they are; PC bytes take the
    // code page 437 characters the paste shows.
    insert_pasted(v, utf8_text() ? text : paste_cp437(text));
    return true;
}
