// The bytes that bring the terminal to the grid. Every byte emitted updates
// the picture of the terminal in ScreenState::term, and where two ways are
// possible (a row shifted or painted, the cursor's row first or last) both
// are tried on that picture and the shorter kept.
#include "platform/screen_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include "platform/size_rule.h"
#include "platform/terminal.h"
#include "platform/unicode.h"

namespace {

// PC colour order (blue = 1, red = 4) against ANSI order (red = 1, blue = 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kVga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

constexpr char kTooSmall[] = "terminal too small";
constexpr char kSyncBegin[] = "\x1b[?2026h";
constexpr char kSyncEnd[] = "\x1b[?2026l";
constexpr int kMaxPlainJumps = 4;  // a frame of few jumps goes without brackets
constexpr int kMaxShift = 8;

void put_num(std::string& o, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) o.push_back(buf[--len]);
}

int num_len(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

void put_csi_n(std::string& o, int n, char final) {
    o += "\x1b[";
    if (n != 1) put_num(o, n);
    o.push_back(final);
}

int csi_n_len(int n) {
    return 3 + (n != 1 ? num_len(n) : 0);
}

void put_param(std::string& o, bool* first, const char* text) {
    if (!*first) o.push_back(';');
    *first = false;
    o += text;
}

void put_colour(const ScreenState& s, std::string& o, bool* first, int colour, bool background) {
    if (!*first) o.push_back(';');
    *first = false;
    if (s.truecolor) {
        o += background ? "48;2;" : "38;2;";
        put_num(o, kVga[colour][0]);
        o.push_back(';');
        put_num(o, kVga[colour][1]);
        o.push_back(';');
        put_num(o, kVga[colour][2]);
        return;
    }
    int a = kAnsi[colour & 7];
    int base = background ? ((colour & 8) ? 100 : 40) : ((colour & 8) ? 90 : 30);
    put_num(o, base + a);
}

// Bit 7 is blink, as on the PC in the text mode the editor sets; backgrounds
// are the eight dark colours.
void set_pen(ScreenState& s, std::string& o, int attr) {
    int pen = s.term.pen;
    if (pen == attr) return;
    o += "\x1b[";
    bool first = true;
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    bool blink = (attr & 0x80) != 0;
    if (pen < 0) {
        if (pen == kPenUnknown) put_param(o, &first, "0");
        put_colour(s, o, &first, fg, false);
        put_colour(s, o, &first, bg, true);
        if (blink) put_param(o, &first, "5");
    } else {
        if ((pen & 0x0F) != fg) put_colour(s, o, &first, fg, false);
        if (((pen >> 4) & 0x07) != bg) put_colour(s, o, &first, bg, true);
        if (((pen & 0x80) != 0) != blink) put_param(o, &first, blink ? "5" : "25");
    }
    o.push_back('m');
    s.term.pen = attr;
}

void reset_pen(ScreenState& s, std::string& o) {
    o += "\x1b[0m";
    s.term.pen = kPenDefault;
}

// The bytes of a cell's character on the wire: the one place a cell becomes
// bytes.
struct Glyph {
    char bytes[4];
    uint8_t size;
    operator std::string_view() const { return {bytes, size}; }
};

Glyph glyph(Cell c) {
    Glyph g{};
    // A control code would act on the terminal: none is ever put in a cell.
    const bool control = c.ch < 0x20 || (c.ch >= 0x7F && c.ch < 0xA0) || c.ch > kMaxCodePoint;
    const uint32_t cp = control ? 0x20 : c.ch;
    g.size = static_cast<uint8_t>(utf8_encode(cp, reinterpret_cast<uint8_t*>(g.bytes)));
    return g;
}

// A wide character: c and the cell after it, which the grid keeps together.
bool starts_pair(const Cell* row, int c, int cols) {
    return c + 1 < cols && row[c + 1].ch == kWideRest;
}

bool is_paired(const Cell& c) {
    return c.ch == kWideRest;
}

// The cell at c goes out as a wide character with the cell after it.
bool sends_pair(const Cell* row, int c, int cols) {
    return starts_pair(row, c, cols) && !is_paired(row[c]) &&
           char_kind(row[c].ch) == CharKind::kWide;
}

// A shift of the shown row's tail by n at f that moves every wide
// character whole: f and the end of a deletion are no right halves, and
// no character is pushed half over the right edge.
bool shift_keeps_pairs(const ScreenState& s, int r, int f, int n) {
    const Cell* shown = shown_row(s, r);
    const int cols = s.cols;
    if (is_paired(shown[f])) return false;
    if (n < 0) return f - n >= cols || !is_paired(shown[f - n]);
    return cols - n <= f || !is_paired(shown[cols - n]);
}

void advance_cursor_col(ScreenState& s, int cells) {
    if (s.term.cursor_col < 0) return;
    s.term.cursor_col += cells;
    // Autowrap is off, so the cursor sticks at the last column: treat it as unknown.
    if (s.term.cursor_col >= s.term_cols) s.term.cursor_col = -1;
}

void put_cup(std::string& o, int r, int c) {
    o += "\x1b[";
    if (r != 0 || c != 0) put_num(o, r + 1);
    if (c != 0) {
        o.push_back(';');
        put_num(o, c + 1);
    }
    o.push_back('H');
}

// Bytes to rewrite the unchanged cells from the terminal cursor up to c on
// its row, or -1 when they cannot be rewritten with the current pen.
int rewrite_cost(const ScreenState& s, int r, int c) {
    int from = s.term.cursor_col;
    if (c - from > 3 || s.overdrawn) return -1;
    int cost = 0;
    for (int k = from; k <= c && k < s.cols; ++k) {
        Cell cell = grid_row(s, r)[k];
        if (is_paired(cell)) return -1;  // the cursor would land beside its cell
        if (k == c) break;
        if (!cell_same(s, r, k) || cell.attr != s.term.pen ||
            starts_pair(grid_row(s, r), k, s.cols))
            return -1;
        cost += glyph(cell).size;
    }
    return cost;
}

int cup_len(int r, int c) {
    if (r == 0 && c == 0) return 3;
    return 3 + num_len(r + 1) + (c != 0 ? 1 + num_len(c + 1) : 0);
}

enum class Horizontal : uint8_t { none, cr, cr_cuf, rewrite, cuf, backspaces, cub, cha };

// The cheapest way along row r from column `from` (-1: unknown) to c.
Horizontal horizontal_move(const ScreenState& s, int r, int from, int c, int* cost) {
    if (from == c) {
        *cost = 0;
        return Horizontal::none;
    }
    Horizontal how = Horizontal::cha;
    *cost = 1 << 20;
    auto take = [&](Horizontal h, int n) {
        if (n < *cost) {
            *cost = n;
            how = h;
        }
    };
    if (c == 0) take(Horizontal::cr, 1);
    if (from >= 0 && c > from) {
        int rewrite = rewrite_cost(s, r, c);
        if (rewrite >= 0) take(Horizontal::rewrite, rewrite);
        take(Horizontal::cuf, csi_n_len(c - from));
    }
    if (from >= 0 && c < from) {
        take(Horizontal::backspaces, from - c);
        take(Horizontal::cub, csi_n_len(from - c));
    }
    if (c > 0) take(Horizontal::cr_cuf, 1 + csi_n_len(c));
    take(Horizontal::cha, csi_n_len(c + 1));
    return how;
}

// The grid's cells of row r from the terminal cursor up to c, sent again.
void rewrite_to(const ScreenState& s, std::string& o, int r, int c) {
    for (int k = s.term.cursor_col; k < c; ++k) o += std::string_view(glyph(grid_row(s, r)[k]));
}

// The bytes of a move from the terminal cursor to (r, c) the way
// horizontal_move chose along the row, after the row change.
void put_relative_move(const ScreenState& s, std::string& o, int r, int c, Horizontal how) {
    const int dr = r - s.term.cursor_row;
    const int from = s.term.cursor_col;
    if (how == Horizontal::cr) o.push_back('\r');
    if (dr > 0 && dr <= csi_n_len(dr)) o.append(static_cast<size_t>(dr), '\n');
    if (dr > 0 && dr > csi_n_len(dr)) put_csi_n(o, dr, 'B');
    if (dr < 0 && -2 * dr <= csi_n_len(-dr)) {
        for (int k = dr; k < 0; ++k) o += "\x1bM";
    }
    if (dr < 0 && -2 * dr > csi_n_len(-dr)) put_csi_n(o, -dr, 'A');
    switch (how) {
        case Horizontal::cr_cuf:
            o.push_back('\r');
            put_csi_n(o, c, 'C');
            break;
        case Horizontal::rewrite:
            rewrite_to(s, o, r, c);
            break;
        case Horizontal::cuf:
            put_csi_n(o, c - from, 'C');
            break;
        case Horizontal::backspaces:
            o.append(static_cast<size_t>(from - c), '\b');
            break;
        case Horizontal::cub:
            put_csi_n(o, from - c, 'D');
            break;
        case Horizontal::cha:
            put_csi_n(o, c + 1, 'G');
            break;
        default:
            break;
    }
}

// Moves by line feeds, reverse indexes or CUD/CUU only go between rows of the
// full-screen scrolling region, so none of them scrolls.
void move_to(ScreenState& s, std::string& o, int r, int c) {
    TermModel& t = s.term;
    if (t.cursor_row == r && t.cursor_col == c) return;
    // A gap of a few one-byte cells (the blank between two words) is always
    // cheapest rewritten: every control sequence costs three bytes or more.
    if (t.cursor_row == r && t.cursor_col >= 0 && c > t.cursor_col && c - t.cursor_col <= 3 &&
        rewrite_cost(s, r, c) == c - t.cursor_col) {
        rewrite_to(s, o, r, c);
        t.cursor_col = c;
        return;
    }
    int best = cup_len(r, c);
    bool relative = false;
    int vertical = 0;  // bytes of the row change
    int dr = r - t.cursor_row;
    Horizontal how = Horizontal::none;
    if (t.cursor_row >= 0 && r < s.term_rows) {
        if (dr > 0) vertical = std::min(dr, csi_n_len(dr));
        if (dr < 0) vertical = std::min(-2 * dr, csi_n_len(-dr));
        int across = 0;
        how = horizontal_move(s, r, t.cursor_col, c, &across);
        if (vertical + across < best) relative = true;
    }
    // Unchanged cells rewritten in passing do not end a run.
    if (!(relative && dr == 0 && how == Horizontal::rewrite)) ++t.jumps;
    if (relative) {
        put_relative_move(s, o, r, c, how);
    } else {
        put_cup(o, r, c);
    }
    t.cursor_row = r;
    t.cursor_col = c;
}

// Erasing to the end of the grid row: EL where the terminal ends with the
// grid or before it, else ECH, so that nothing right of the grid is coloured.
int erase_cost(const ScreenState& s, int c) {
    return s.term_cols <= s.cols ? 3 : csi_n_len(s.cols - c);
}

void emit_erase(const ScreenState& s, std::string& o, int c) {
    if (s.term_cols <= s.cols) {
        o += "\x1b[K";
    } else {
        put_csi_n(o, s.cols - c, 'X');
    }
}

// Sends the cell at (r, c): a wide character with its right half, which the
// terminal fills with it. One whose right half the terminal has no room for
// goes as a blank.
void send_cell(ScreenState& s, std::string& o, int r, int c) {
    const Cell* want = grid_row(s, r);
    Cell* shown = shown_row(s, r);
    const Cell cell = want[c];
    const bool pair = sends_pair(want, c, visible_cols(s));
    move_to(s, o, r, c);
    set_pen(s, o, cell.attr);
    // The grid keeps no half alone, and no mark without its character; one
    // that came apart anyway goes as a blank, so that it takes its own cell.
    const bool alone =
        !pair && (is_paired(cell) || (cell.ch >= 0x300 && char_kind(cell.ch) != CharKind::kNarrow));
    o += glyph(alone ? Cell{0x20, cell.attr} : cell);
    advance_cursor_col(s, pair ? 2 : 1);
    shown[c] = cell;
    if (pair) shown[c + 1] = want[c + 1];
}

void paint_row(ScreenState& s, std::string& o, int r) {
    int first = 0, last = 0;
    if (!changed_span(s, r, &first, &last)) return;

    // The row's trailing blanks in one attribute can go as one erase; the
    // erase paints with the pen, so the pen must be exactly that attribute
    // (blink is not carried by erased cells).
    const Cell* want = grid_row(s, r);
    const int cols = visible_cols(s);
    uint8_t tail_attr = want[cols - 1].attr;
    int tail = blank_tail(s, r);
    int erase_from = -1;
    if (tail < cols && !(tail_attr & 0x80) && last >= tail && !s.overdrawn) {
        int e = std::max(tail, first);
        if (last - e + 1 > erase_cost(s, e)) erase_from = e;
    }
    int write_end = erase_from >= 0 ? erase_from - 1 : last;

    Cell* shown = shown_row(s, r);
    for (int c = first; c <= write_end; ++c) {
        if (cell_same(s, r, c)) continue;
        // A right half goes with its character, which fills it.
        const bool half = is_paired(want[c]) && c > 0 && sends_pair(want, c - 1, visible_cols(s));
        send_cell(s, o, r, half ? c - 1 : c);
    }
    if (erase_from >= 0) {
        move_to(s, o, r, erase_from);
        set_pen(s, o, tail_attr);
        emit_erase(s, o, erase_from);
    }
    // Cells that were not sent are unchanged and the erased ones now match.
    std::memcpy(shown, want, sizeof(Cell) * cols);
    s.term.row_known[r] = 1;
    std::fill(s.term.stale.begin(), s.term.stale.end(), 0);
}

// Sends ICH or DCH at (r, f) and moves the picture's row with it: inserted
// cells are unknown; cells shifted in at the right edge are blanks in the pen.
void shift_row(ScreenState& s, std::string& o, int r, int f, int n) {
    move_to(s, o, r, f);
    Cell* row = shown_row(s, r);
    const int cols = s.cols;
    if (n > 0) {
        put_csi_n(o, n, '@');
        std::memmove(row + f + n, row + f, sizeof(Cell) * static_cast<size_t>(cols - f - n));
        std::fill(s.term.stale.begin() + f, s.term.stale.begin() + f + n, 1);
        return;
    }
    int k = -n;
    // The right edge fills with the pen: make it the grid's blanks there.
    const Cell edge = grid_row(s, r)[cols - 1];
    if (!(edge.attr & 0x80) && blank_tail(s, r) <= cols - k) set_pen(s, o, edge.attr);
    put_csi_n(o, k, 'P');
    std::memmove(row + f, row + f + k, sizeof(Cell) * static_cast<size_t>(cols - f - k));
    bool known_pen = s.term.pen >= 0 && !(s.term.pen & 0x80);
    for (int c = cols - k; c < cols; ++c) {
        row[c] = Cell{0x20, static_cast<uint8_t>(known_pen ? s.term.pen : 0)};
        s.term.stale[c] = !known_pen;
    }
}

// The shift of the row's tail each way (> 0 right) that fixes the most cells,
// and how many it fixes.
void best_shifts(const ScreenState& s, int r, int first, int best_n[2], int best_fixed[2]) {
    for (int n = 1; n <= kMaxShift && first + n < s.cols; ++n) {
        for (int way = 0; way < 2; ++way) {
            int fixed = cells_fixed_by_shift(s, r, first, way == 0 ? n : -n);
            if (fixed > best_fixed[way]) {
                best_fixed[way] = fixed;
                best_n[way] = way == 0 ? n : -n;
            }
        }
    }
}

// A row whose tail moved sideways (a character typed or deleted in a line)
// goes cheaper as ICH or DCH and the few cells around it: each way is tried
// on the picture and the shortest kept. They shift the terminal's whole row,
// so only where the grid is as wide as the terminal; a cleared screen has
// nothing to shift.
void render_row(ScreenState& s, std::string& o, int r, bool cleared) {
    int first = 0, last = 0;
    if (row_same(s, r) || !changed_span(s, r, &first, &last)) return;
    // A shift and the cells it leaves cost more than a few cells rewritten.
    if (cleared || !s.term.row_known[r] || s.term_cols != s.cols || s.overdrawn ||
        last - first < 4) {
        paint_row(s, o, r);
        return;
    }
    int best_n[2] = {0, 0}, best_fixed[2] = {0, 0};
    best_shifts(s, r, first, best_n, best_fixed);
    FrameScratch& x = s.scratch;
    save_row(s, r, x.row_before);
    x.painted.clear();
    paint_row(s, x.painted, r);
    save_row(s, r, x.row_best);
    for (int way = 0; way < 2; ++way) {
        // Fewer fixed cells than the shift's own bytes cannot pay.
        if (best_fixed[way] <= 3 || !shift_keeps_pairs(s, r, first, best_n[way])) continue;
        restore_row(s, r, x.row_before);
        x.shifted.clear();
        shift_row(s, x.shifted, r, first, best_n[way]);
        paint_row(s, x.shifted, r);
        if (x.shifted.size() < x.painted.size()) {
            save_row(s, r, x.row_best);
            std::swap(x.painted, x.shifted);
        }
    }
    restore_row(s, r, x.row_best);
    o += x.painted;
}

void put_scroll(ScreenState& s, std::string& o, const ScrollNote& n, int k, bool clean) {
    if (clean) {
        set_pen(s, o, n.attr);
    } else if (s.term.pen != kPenDefault) {
        reset_pen(s, o);
    }
    bool whole = n.top == 0 && n.bottom == s.term_rows - 1;
    if (!whole) {
        o += "\x1b[";
        put_num(o, n.top + 1);
        o.push_back(';');
        put_num(o, n.bottom + 1);
        o.push_back('r');
    }
    put_csi_n(o, k, n.count > 0 ? 'S' : 'T');
    if (!whole) o += "\x1b[r";
    s.term.cursor_row = s.term.cursor_col = -1;  // the margins moved it home
}

void replay_scroll(ScreenState& s, std::string& o, const ScrollNote& n) {
    int h = n.bottom - n.top + 1;
    int k = n.count > 0 ? n.count : -n.count;
    if (n.top < 0 || n.bottom >= s.rows || n.bottom >= s.term_rows || k == 0 || k >= h) return;

    // Scrolled-in rows are erased with the pen across the terminal's whole
    // width; beyond the grid they must stay default, so there the pen is reset
    // and the rows are left unknown.
    bool clean = s.term_cols <= s.cols && !(n.attr & 0x80);
    TermModel& trial = s.scratch.scrolled;
    trial.shown = s.term.shown;
    trial.row_known = s.term.row_known;
    scroll_model(trial, s.cols, n, clean);
    int before = cells_differing(s, s.term, n.top, n.bottom);
    int after = cells_differing(s, trial, n.top, n.bottom);
    if (after >= before) return;

    put_scroll(s, o, n, k, clean);
    std::swap(s.term.shown, trial.shown);
    std::swap(s.term.row_known, trial.row_known);
}

void render_cursor(ScreenState& s, std::string& o) {
    TermModel& t = s.term;
    if (s.shape == CursorShape::hidden) {
        if (t.cursor_visible != 0) o += "\x1b[?25l";
        t.cursor_visible = 0;
        return;
    }
    int r = std::clamp(s.cursor_row, 0, visible_rows(s) - 1);
    int c = std::clamp(s.cursor_col, 0, visible_cols(s) - 1);
    move_to(s, o, r, c);
    if (t.cursor_shape != static_cast<int>(s.shape)) {
        o += s.shape == CursorShape::block ? "\x1b[2 q"
             : s.shape == CursorShape::bar ? "\x1b[6 q"
                                           : "\x1b[4 q";
        t.cursor_shape = static_cast<int>(s.shape);
    }
    if (t.cursor_visible != 1) o += "\x1b[?25h";
    t.cursor_visible = 1;
}

void render_notice(ScreenState& s, std::string& o) {
    if (s.notice_drawn) return;
    o += kSyncBegin;
    reset_pen(s, o);
    o += "\x1b[2J\x1b[?25l";
    s.overdrawn = false;
    int len = static_cast<int>(sizeof kTooSmall - 1);
    int shown_len = std::min(len, std::max(s.term_cols, 1));
    int row = std::max(s.term_rows, 1) / 2;
    int col = std::max(0, (s.term_cols - shown_len) / 2);
    put_cup(o, row, col);
    o.append(kTooSmall, static_cast<size_t>(shown_len));
    o += kSyncEnd;
    screen_invalidate();
    s.notice_drawn = true;
}

// The blank most of the grid shows, so that a full repaint can clear to it;
// -1 when the clear must stay default (the terminal is larger than the grid,
// or no blank is there that an erase can paint).
int clear_attr(const ScreenState& s) {
    if (s.term_cols != s.cols || s.term_rows != s.rows) return -1;
    return commonest_blank(s);
}

void begin_full_repaint(ScreenState& s, std::string& o) {
    int attr = clear_attr(s);
    if (attr < 0) {
        reset_pen(s, o);
    } else {
        set_pen(s, o, attr);
    }
    o += "\x1b[2J";
    s.overdrawn = false;
    bool known = attr >= 0;
    std::fill(s.term.row_known.begin(), s.term.row_known.end(), known);
    if (known)
        std::fill(s.term.shown.begin(), s.term.shown.end(), Cell{0x20, static_cast<uint8_t>(attr)});
    s.full_repaint = false;
}

// The rows in order, `last` (-1: none) after the others, then the cursor.
void render_rows(ScreenState& s, std::string& o, bool whole, int last) {
    for (int r = 0; r < visible_rows(s); ++r) {
        if (r != last) render_row(s, o, r, whole);
    }
    if (last >= 0) render_row(s, o, last, whole);
    render_cursor(s, o);
}

// The row to try last: the cursor's, when a changed row below it can make
// the order matter; -1 for none.
int row_to_try_last(const ScreenState& s, bool whole) {
    const int rows = visible_rows(s);
    int last = whole || s.shape == CursorShape::hidden ? -1 : std::clamp(s.cursor_row, 0, rows - 1);
    int lowest = rows - 1;
    while (lowest > last && row_same(s, lowest)) --lowest;
    if (last >= 0 && (lowest <= last || row_same(s, last))) last = -1;
    return last;
}

}  // namespace

void screen_use_environment() {
    const char* ct = std::getenv("COLORTERM");
    screen_state().truecolor =
        ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0);
    screen_invalidate();
}

void render_frame(std::string& out) {
    ScreenState& s = screen_state();
    if (size_too_small(s.term_rows, s.term_cols)) {
        render_notice(s, out);
        return;
    }
    s.notice_drawn = false;
    FrameScratch& x = s.scratch;
    std::string& o = x.frame;
    o.clear();
    s.term.jumps = 0;
    bool whole = s.full_repaint;
    if (whole) {
        begin_full_repaint(s, o);
    } else if (!s.scroll_overflow && !s.overdrawn) {
        for (int i = 0; i < s.scroll_count; ++i) replay_scroll(s, o, s.scrolls[i]);
    }
    s.scroll_count = 0;
    s.scroll_overflow = false;
    // A frame of few jumps may go cheaper with the cursor's row last, as its
    // changes then tend to end where the cursor goes: both ways are tried.
    int last = row_to_try_last(s, whole);
    if (last >= 0) x.before = s.term;
    size_t head = o.size();
    render_rows(s, o, whole, -1);
    if (last >= 0 && s.term.jumps <= kMaxPlainJumps) {
        x.natural = s.term;
        s.term = x.before;
        x.other.assign(o, 0, head);
        render_rows(s, x.other, false, last);
        if (x.other.size() < o.size()) {
            o.swap(x.other);
        } else {
            s.term = x.natural;
        }
    }
    if (o.empty()) return;
    // A few runs in one write leave nothing half drawn to see.
    bool bracket = whole || s.term.jumps > kMaxPlainJumps;
    if (bracket) out += kSyncBegin;
    out += o;
    if (bracket) out += kSyncEnd;
}

void screen_flush() {
    if (!term_active()) return;
    term_set_repaint_hook(screen_invalidate);
    int rows = 0, cols = 0;
    term_size(&rows, &cols);
    screen_set_terminal_size(rows, cols);
    std::string out;
    render_frame(out);
    if (out.empty()) return;
    screen_state().bytes_written += out.size();
    term_write(out.data(), out.size());
}

void screen_hand_over() {
    screen_flush();
    ScreenState& s = screen_state();
    if (!term_active() || s.notice_drawn) return;
    const int r = std::clamp(s.cursor_row, 0, visible_rows(s) - 1);
    const int c = std::clamp(s.cursor_col, 0, visible_cols(s) - 1);
    if (s.term.cursor_row == r && s.term.cursor_col == c) return;
    std::string o;
    put_cup(o, r, c);
    s.term.cursor_row = r;
    s.term.cursor_col = c;
    s.bytes_written += o.size();
    term_write(o.data(), o.size());
}
