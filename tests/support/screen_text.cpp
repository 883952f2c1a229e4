// Text views of the headless grid for expectations.
#include "screen_text.h"

#include <cstdio>

#include "app/reset.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "settings/setup_values.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

// Prepares a marked grid and a toolkit for screen tests, then turns the grid into text. The row
// readers take 1-based rows and subtract one for screen_cell; screen_rows_text collects them, and
// screen_snapshot quotes that result as C++ source.
Window* reset_toolkit() {
    reset_all_units();
    return open_toolkit();
}

Window* open_toolkit() {
    video_init();
    const VideoState& v = video_state();
    // On a 25 x 80 screen the frame starts at 0, 0 and is given sizes 27 and 82.
    return open_window(false, 0, 0, v.screen_rows + 2, v.screen_cols + 2, "", "", kClassMainEdit);
}

void screen_reset_marked(int rows, int cols) {
    reset_video();
    screen_state().mode_fill = Cell{kScreenMarker, 0x07};  // kept through start-up
    set_stand_in_terminal(rows, cols);
    set_screen_size(GridSize{rows, cols});
    for (int r = 0; r < screen_rows(); ++r)
        for (int c = 0; c < cols; ++c) *screen_cell(r, c) = Cell{kScreenMarker, 0x07};
}

std::string screen_row_text(int row) {
    std::string out;
    size_t keep = 0;
    for (int c = 0; c < screen_state().cols; ++c) {
        const Cell* cell = screen_cell(row - 1, c);
        if (!cell) break;
        out += cell_text(*cell);
        // keep counts bytes, not columns, since one cell can be several UTF-8 bytes: "A", "░" and
        // two blanks give 4. Blanks inside the row survive because a later character moves keep
        // past them; a blank row becomes empty.
        if (cell->ch != 0x20 && cell->ch != 0x00) keep = out.size();
    }
    out.resize(keep);
    return out;
}

char cell_byte(const Cell* c) {
    uint8_t b = '?';
    // Sets the fallback again, so the result does not depend on what a failed conversion left in
    // b.
    if (!cp437_byte(c->ch, &b)) b = '?';
    return static_cast<char>(b);
}

std::vector<std::string> screen_rows_text() {
    std::vector<std::string> rows;
    for (int r = 1; r <= screen_rows(); ++r) rows.push_back(screen_row_text(r));
    return rows;
}

std::string screen_row_attrs(int row) {
    std::string out;
    int c = 0;
    const int cols = screen_state().cols;
    while (c < cols) {
        const Cell* cell = screen_cell(row - 1, c);
        if (!cell) break;
        // Extends the run while the attribute stays the same. With ten cells of 07h and seventy of
        // 1Fh, c goes from 0 to 10 to 80.
        int run = 1;
        while (c + run < cols && screen_cell(row - 1, c + run)->attr == cell->attr) ++run;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%02X*%d", out.empty() ? "" : " ", cell->attr, run);
        out += buf;
        c += run;
    }
    return out;
}

std::string screen_snapshot() {
    std::string out = "{\n";
    for (const std::string& row : screen_rows_text()) {
        out += "    \"";
        for (char ch : row) {
            if (ch == '"' || ch == '\\') out.push_back('\\');
            out.push_back(ch);
        }
        out += "\",\n";
    }
    out += "}\n";
    return out;
}
