// The renderer's bytes fed to libvterm give back exactly the grid: every
// cell's glyph (wide characters whole), colours and blink, the cursor, a
// blank terminal around a grid smaller than it and the top-left part of a
// grid larger than it. Random grids, edits and scrolls with fixed seeds.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <random>
#include <string>

#include "palette.h"
#include "platform/screen.h"
#include "platform/unicode.h"
#include "ui/video.h"

namespace {

// A libvterm terminal that stands in for the real one. frame() takes the renderer's bytes for the
// current grid, counts them and feeds them in; matches() then reads the result through cell() and
// the cursor fields, which the property callback keeps up to date. The struct owns vt, while
// screen and state belong to vt and go with it.
struct Term {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    bool cursor_visible = true;
    int cursor_shape = 0;
    size_t bytes = 0;

    Term(int rows, int cols) {
        vt = vterm_new(rows, cols);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        state = vterm_obtain_state(vt);
        // libvterm keeps the pointer to this table instead of copying it, so the table must
        // outlive the constructor. One static table serves all Terms because the lambda captures
        // nothing and finds its Term through the user pointer.
        static VTermScreenCallbacks cb = {};
        cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            Term* t = static_cast<Term*>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE) t->cursor_visible = val->boolean;
            if (prop == VTERM_PROP_CURSORSHAPE) t->cursor_shape = val->number;
            return 1;
        };
        // Set before the reset, so that the cursor properties the reset announces already reach
        // this Term.
        vterm_screen_set_callbacks(screen, &cb, this);
        vterm_screen_reset(screen, 1);
        // What the terminal layer switches on before the first frame.
        feed("\x1b[?7l");
    }
    ~Term() { vterm_free(vt); }
    // A copy would free vt a second time, and the callbacks would still write to the Term they
    // were registered with.
    Term(const Term&) = delete;
    Term& operator=(const Term&) = delete;

    void feed(const std::string& s) {
        vterm_input_write(vt, s.data(), s.size());
        vterm_screen_flush_damage(screen);
    }
    void frame() {
        std::string out;
        render_frame(out);
        bytes += out.size();
        // Looks at each CSI sequence's first byte after its digits. In ESC[3@ the scan passes the
        // 3 and stops at '@', which counts; in ESC[1;5H it stops at ';', which does not. Output
        // that ends in digits gives npos and is passed over.
        for (size_t at = out.find("\x1b["); at != std::string::npos;
             at = out.find("\x1b[", at + 2)) {
            size_t end = out.find_first_not_of("0123456789", at + 2);
            if (end != std::string::npos && (out[end] == '@' || out[end] == 'P')) ++shifts;
        }
        feed(out);
    }
    int shifts = 0;  // ICH and DCH sent
    VTermScreenCell cell(int r, int c) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
        return cell;
    }
};

// Compares with the exact palette RGB in truecolor, otherwise with the ANSI index for the PC
// colour, which is looked up separately for foreground and background.
bool colour_is(const VTermColor& col, int pc, bool background, bool truecolor) {
    if (truecolor) {
        const VgaRgb want = pc_vga_rgb(pc);
        return VTERM_COLOR_IS_RGB(&col) && col.rgb.red == want.r && col.rgb.green == want.g &&
               col.rgb.blue == want.b;
    }
    if (!VTERM_COLOR_IS_INDEXED(&col)) return false;
    // The default flags can be set beside the colour's type, so a cell left in the terminal's
    // default colours must be refused explicitly, even if its index would fit.
    if (VTERM_COLOR_IS_DEFAULT_FG(&col) || VTERM_COLOR_IS_DEFAULT_BG(&col)) return false;
    return col.indexed.idx == pc_ansi_index(pc, background);
}

// True for the left half only; kWideRest is ruled out before char_kind is asked. A position
// without a cell gives false, so callers may probe past an edge.
bool wide_at(int r, int c) {
    const Cell* cell = screen_cell(r, c);
    return cell && cell->ch != kWideRest && char_kind(cell->ch) == CharKind::kWide;
}

// Cells moved by hand as the toolkit never moves them: a wide character's
// half left alone becomes a blank, as the toolkit's own moves leave it.
void mend_row(int r) {
    // Works in place from left to right. If a deletion removes a wide character's left half, its
    // kWideRest now follows some other cell and turns into a space; the attribute stays as it was.
    for (int c = 0; c < screen_state().cols; ++c) {
        Cell* cell = screen_cell(r, c);
        const Cell* next = screen_cell(r, c + 1);
        const bool lone_rest = cell->ch == kWideRest && (c == 0 || !wide_at(r, c - 1));
        const bool lone_wide = wide_at(r, c) && (!next || next->ch != kWideRest);
        if (lone_rest || lone_wide) cell->ch = 0x20;
    }
}

// What the terminal must show for a grid cell: a wide character with its
// right half, and a half without the other as a blank (so is a wide
// character the terminal has no room for beside it).
Cell shown_cell(int r, int c, int term_cols) {
    Cell want = *screen_cell(r, c);
    // The terminal's width decides here, not the grid's. With 90 terminal columns on a 120 column
    // grid, a wide character in column 89 (from 0) has its right half in the grid but not on the
    // terminal, so a blank is expected.
    const Cell* next = c + 1 < term_cols ? screen_cell(r, c + 1) : nullptr;
    const bool paired = want.ch == kWideRest ? c > 0 && wide_at(r, c - 1)
                                             : !wide_at(r, c) || (next && next->ch == kWideRest);
    if (!paired) want.ch = 0x20;
    return want;
}

// Every cell of the terminal: the grid's where the grid is, default blanks around it.
::testing::AssertionResult matches(const Term& t, int term_rows, int term_cols) {
    const ScreenState& s = screen_state();
    for (int r = 0; r < term_rows; ++r) {
        for (int c = 0; c < term_cols; ++c) {
            VTermScreenCell got = t.cell(r, c);
            // libvterm reports a cell that holds no character as 0, which looks the same as a
            // space and is compared as one.
            uint32_t ch = got.chars[0] ? got.chars[0] : 0x20;
            if (r >= s.rows || c >= s.cols) {
                if (ch != 0x20 || !VTERM_COLOR_IS_DEFAULT_BG(&got.bg))
                    return ::testing::AssertionFailure() << "outside the grid at " << r << "," << c;
                continue;
            }
            const Cell want = shown_cell(r, c, term_cols);
            if (want.ch == kWideRest) {
                // libvterm marks the column covered by a wide character's right half with all bits
                // set. Colours and blink are checked on the left half only.
                if (got.chars[0] != 0xFFFFFFFFu)
                    return ::testing::AssertionFailure() << "no right half at " << r << "," << c;
                continue;
            }
            if (ch != want.ch)
                return ::testing::AssertionFailure() << "glyph at " << r << "," << c << ": "
                                                     << std::hex << ch << " for " << int(want.ch);
            // The attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
            // blink in bit 7. So 0x17 is colour 7 on colour 1, and 0x97 is the same, blinking.
            if (!colour_is(got.fg, want.attr & 0x0F, false, s.truecolor) ||
                !colour_is(got.bg, (want.attr >> 4) & 0x07, true, s.truecolor))
                return ::testing::AssertionFailure() << "colour at " << r << "," << c
                                                     << " for attr " << std::hex << int(want.attr);
            if (got.attrs.blink != ((want.attr & 0x80) != 0))
                return ::testing::AssertionFailure() << "blink at " << r << "," << c;
        }
    }
    bool hidden = s.shape == CursorShape::hidden;
    // The two flags have opposite senses, so equal values mean that the terminal and the grid
    // disagree.
    if (t.cursor_visible == hidden) return ::testing::AssertionFailure() << "cursor visibility";
    if (!hidden) {
        VTermPos pos;
        vterm_state_get_cursorpos(t.state, &pos);
        // A cursor outside the visible part is expected at its nearest edge: with 43 grid rows on
        // 30 terminal rows, cursor_row 40 must show at row 29.
        int want_r = std::clamp(s.cursor_row, 0, std::min(s.rows, term_rows) - 1);
        int want_c = std::clamp(s.cursor_col, 0, std::min(s.cols, term_cols) - 1);
        if (pos.row != want_r || pos.col != want_c)
            return ::testing::AssertionFailure() << "cursor at " << pos.row << "," << pos.col;
        int shape = s.shape == CursorShape::block       ? VTERM_PROP_CURSORSHAPE_BLOCK
                    : s.shape == CursorShape::underline ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                        : VTERM_PROP_CURSORSHAPE_BAR_LEFT;
        if (t.cursor_shape != shape) return ::testing::AssertionFailure() << "cursor shape";
    }
    return ::testing::AssertionSuccess();
}

int grid_cols() {
    return video_state().screen_cols;
}

// Text-like rows: a run of characters, then blanks to the end in one attribute.
void random_text_rows(std::mt19937& rng) {
    const int cols = grid_cols();
    // Both ends of len are possible: 0 leaves the whole row blank, and cols fills it, so that
    // clear_block gets a width of 0.
    std::uniform_int_distribution<int> len(0, cols), byte(0, 255), attr(0, 255);
    // Rows and columns count from 1 for move_cursor, clear_block and scroll_block, but from 0 for
    // screen_cell.
    for (int r = 1; r <= video_state().screen_rows; ++r) {
        uint8_t a = static_cast<uint8_t>(attr(rng));
        move_cursor(r, 1);
        int n = len(rng);
        for (int c = 0; c < n; ++c) put_char_attr(static_cast<uint8_t>(byte(rng)), a);
        clear_block(a, r, n + 1, 1, cols - n);
    }
}

// Makes one change to the grid, with kind, place and content all drawn from rng. The draws form a
// single sequence, so adding, removing or reordering one changes every later edit of the same
// seed.
void random_edit(std::mt19937& rng) {
    const int cols = grid_cols();
    std::uniform_int_distribution<int> pick(0, 11), row(1, video_state().screen_rows), col(1, cols),
        byte(0, 255), attr(0, 255), small(1, 4);
    int rows = video_state().screen_rows;
    // Five times in twelve the attribute is 0x17, so separate edits often share colours. The
    // switch below draws again, so the kind of edit does not depend on this choice.
    uint8_t a = static_cast<uint8_t>(pick(rng) < 5 ? 0x17 : attr(rng));
    switch (pick(rng)) {
        case 0:
        case 1: {  // a few cells
            move_cursor(row(rng), col(rng));
            for (int k = small(rng); k > 0; --k) put_char_attr(static_cast<uint8_t>(byte(rng)), a);
            break;
        }
        case 2: {  // a text line with its blanks
            int r = row(rng);
            int n = col(rng);
            move_cursor(r, 1);
            for (int c = 0; c < n; ++c) put_char_attr(static_cast<uint8_t>('a' + c % 26), a);
            clear_block(a, r, n + 1, 1, cols - n);
            break;
        }
        case 3: {  // a window-sized block
            int top = row(rng), left = col(rng);
            clear_block(a, top, left, small(rng) * 3, small(rng) * 10);
            break;
        }
        case 4:
        case 5:
        case 6: {  // a full-width scroll of a text window, then its new row
            // The limits keep the window at three rows or more, larger than the highest count of
            // 2. With 25 rows, top is at most 23 and bottom is then 25.
            int top = std::min(row(rng), rows - 2);
            int bottom = std::min(rows, top + 2 + static_cast<int>(rng() % 30));
            bool up = rng() & 1;
            int count = small(rng) == 1 ? 2 : 1;
            scroll_block(a, up ? 2 : 3, top, 1, bottom, cols, count);
            // The fresh row is at the bottom after a scroll up and at the top after a scroll down.
            // Up to 59 characters go there; with a count of 2 the other fresh row gets no text.
            move_cursor(up ? bottom : top, 1);
            for (int c = static_cast<int>(rng() % 60); c > 0; --c)
                put_char_attr(static_cast<uint8_t>(byte(rng)), a);
            break;
        }
        case 7: {  // sideways
            scroll_block(a, static_cast<int>(rng() & 1), row(rng), col(rng), rows, cols,
                         small(rng));
            break;
        }
        case 8: {
            set_cursor_kind(static_cast<int>(rng() % 4));
            break;
        }
        case 9: {  // wide and accented characters, as the line painter writes them
            move_cursor(row(rng), col(rng));
            constexpr uint32_t kChars[] = {0x4E2D, 0x1F600, 0xE9, 0x00C7, 0x6587, 0x0436};
            for (int k = small(rng); k > 0; --k) {
                const uint32_t cp = kChars[rng() % 6];
                // A wide character takes two cells, so its kWideRest follows at once. A later edit
                // may overwrite just one half, which shown_cell then expects as a blank.
                put_code_attr(cp, a);
                if (char_kind(cp) == CharKind::kWide) put_code_attr(kWideRest, a);
            }
            break;
        }
        case 10:
        case 11: {  // characters typed into or deleted from a row: its tail moves sideways
            int r = row(rng) - 1, c = col(rng) - 1, n = small(rng);
            Cell* line = screen_cell(r, 0);
            // Cells of the tail that survive the move. With 80 columns, c = 10 and n = 3 it is 67:
            // typing moves cells 10-76 to 13-79, deleting moves 13-79 to 10-76. Near the right
            // edge the difference can be negative, and the max stops it from becoming a huge size
            // for memmove.
            int keep = std::max(0, cols - c - n);
            if (pick(rng) < 6) {
                std::memmove(line + c + n, line + c, sizeof(Cell) * keep);
                for (int k = c; k < std::min(cols, c + n); ++k)
                    line[k] = Cell{cp437_code_point(static_cast<uint8_t>(byte(rng))), a};
            } else {
                std::memmove(line + c, line + c + n, sizeof(Cell) * keep);
                // The move to the left never writes the last column, so this still reads the row's
                // old last attribute. The blanks then either continue that colour or bring in a
                // new one.
                uint8_t edge = pick(rng) < 5 ? line[cols - 1].attr : a;
                for (int k = c + keep; k < cols; ++k) line[k] = Cell{' ', edge};
            }
            // The raw moves can part the halves of a wide character, so the row is mended before
            // any frame is rendered from it.
            mend_row(r);
            move_cursor(r + 1, std::min(cols, c + n + 1));
            break;
        }
        default: {
            move_cursor(row(rng), col(rng));
            break;
        }
    }
}

struct Sizes {
    int term_rows, term_cols, grid_rows, grid_cols;
};

// Plays twelve reproducible runs, each with a first full frame and 60 frames of edits, checking
// the whole terminal after each. A failed ASSERT leaves only this function, so a caller's loop
// still goes on to its next size.
void run_seeds(Sizes z, bool truecolor = false) {
    const int term_rows = z.term_rows, term_cols = z.term_cols;
    int shifts = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        reset_video();
        // The grid takes its size from here, so this comes before video_init. The size the
        // renderer may paint on is set separately afterwards and can be smaller or larger.
        set_stand_in_terminal(z.grid_rows, z.grid_cols);
        video_init();
        screen_set_terminal_size(term_rows, term_cols);
        screen_state().truecolor = truecolor;
        // Each seed starts on an empty terminal right after reset_video, so the first frame has to
        // paint the whole grid and nothing can be left over from the seed before.
        Term t(term_rows, term_cols);
        random_text_rows(rng);
        t.frame();
        const std::string where = std::to_string(z.grid_cols) + "x" + std::to_string(z.grid_rows) +
                                  " grid on " + std::to_string(term_cols) + "x" +
                                  std::to_string(term_rows) + ", seed " + std::to_string(seed);
        ASSERT_TRUE(matches(t, term_rows, term_cols)) << where << " first frame";
        for (int step = 0; step < 60; ++step) {
            // One to three edits go into each frame: a draw of 2 runs k = 2, 1, 0. The renderer
            // therefore also meets changes that overlap between two frames.
            for (int k = static_cast<int>(rng() % 3); k >= 0; --k) random_edit(rng);
            t.frame();
            ASSERT_TRUE(matches(t, term_rows, term_cols)) << where << " step " << step;
        }
        shifts += t.shifts;
    }
    // Rows shifted sideways went as ICH or DCH where the grid is the terminal's width.
    if (term_cols == z.grid_cols) {
        // A renderer that repainted whole rows would pass matches() too; this count shows that the
        // shift sequences were really used.
        EXPECT_GT(shifts, 0);
    }
}

}  // namespace

TEST(RenderVterm, RandomGridsAndEditsAtTheTerminalsSize) {
    for (const Sizes z : {Sizes{25, 80, 25, 80}, Sizes{43, 80, 43, 80}, Sizes{24, 80, 24, 80},
                          Sizes{40, 120, 40, 120}, Sizes{60, 200, 60, 200}})
        run_seeds(z);
}

TEST(RenderVterm, GridInTheCornerOfALargerTerminal) {
    for (const Sizes z : {Sizes{30, 100, 25, 80}, Sizes{50, 150, 40, 120}}) run_seeds(z);
}

// Inside a dialog the grid keeps its size while the terminal shrinks.
TEST(RenderVterm, TheTopLeftPartOfAGridLargerThanTheTerminal) {
    for (const Sizes z : {Sizes{24, 80, 25, 80}, Sizes{30, 100, 43, 120}, Sizes{40, 90, 40, 120}})
        run_seeds(z);
}

TEST(RenderVterm, TruecolorPalette) {
    run_seeds(Sizes{25, 80, 25, 80}, true);
}

TEST(RenderVterm, RepaintAfterResizeAndTheTooSmallNotice) {
    std::mt19937 rng(7);
    reset_video();
    video_init();
    screen_set_terminal_size(25, 80);
    Term t(25, 80);
    random_text_rows(rng);
    t.frame();
    // Only the renderer is told of the smaller size; the libvterm terminal keeps its 25 x 80
    // cells.
    screen_set_terminal_size(20, 70);
    t.frame();
    EXPECT_FALSE(t.cursor_visible);
    std::string notice;
    // The notice has 18 characters, so centred in 70 columns it starts at (70 - 18) / 2 = 26 and
    // ends at 43; row 10 is the middle of 20.
    for (int c = 26; c < 44; ++c) notice += static_cast<char>(t.cell(10, c).chars[0]);
    EXPECT_EQ(notice, "terminal too small");
    screen_set_terminal_size(25, 80);
    // The notice has replaced the picture, so this frame must bring back the whole grid although
    // no cell was edited meanwhile.
    t.frame();
    EXPECT_TRUE(matches(t, 25, 80));
}

TEST(RenderVterm, OneRowScrollCostsAboutARow) {
    std::mt19937 rng(3);
    reset_video();
    video_init();
    screen_set_terminal_size(25, 80);
    Term t(25, 80);
    random_text_rows(rng);
    t.frame();
    // Leaves the first full frame out of the count.
    size_t before = t.bytes;
    scroll_block(0x17, 2, 3, 1, 24, 80, 1);
    move_cursor(24, 1);
    put_text("the new last line of the window, as the editor paints it after a scroll", 0x17);
    t.frame();
    EXPECT_TRUE(matches(t, 25, 80));
    // The new line alone is 71 bytes, which leaves at most 68 for the scroll, colours and cursor.
    // Painting the window's 22 rows again would not fit.
    EXPECT_LT(t.bytes - before, 140u);
}
