// The cell grid and its diff renderer. The renderer keeps a model of the
// terminal (shown cells, pen, cursor) and every byte it emits updates that
// model, so a frame is always the shortest path from what is shown to the grid.
#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace {

// clang-format off
// IBM code page 437 with the glyphs a PC shows for the control codes.
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

struct Glyph {
    char bytes[4];  // zero-terminated UTF-8 (at most 3 bytes here)
    uint8_t len;
};

constexpr Glyph encode(char32_t cp) {
    Glyph g{};
    if (cp < 0x80) {
        g.bytes[0] = static_cast<char>(cp);
        g.len = 1;
    } else if (cp < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        g.len = 2;
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        g.len = 3;
    }
    return g;
}

constexpr std::array<Glyph, 256> make_glyphs() {
    std::array<Glyph, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = encode(kCp437[i]);
    return t;
}

constexpr std::array<Glyph, 256> kGlyphs = make_glyphs();
static_assert(kGlyphs[0xB0].len == 3 && kGlyphs[0x41].len == 1 && kGlyphs[0xFF].len == 2);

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
constexpr Cell kBlank = {0x20, 0x07};
constexpr int kPenUnknown = -1;
constexpr int kPenDefault = -2;

ScreenState g_screen;

bool is_blank(Cell c) { return c.ch == 0x20 || c.ch == 0x00; }

void put_num(std::string& o, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) o.push_back(buf[--len]);
}

int num_len(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

void put_csi_n(std::string& o, int n, char final) {
    o += "\x1b[";
    if (n != 1) put_num(o, n);
    o.push_back(final);
}

int csi_n_len(int n) { return 3 + (n != 1 ? num_len(n) : 0); }

void put_param(std::string& o, bool* first, const char* text) {
    if (!*first) o.push_back(';');
    *first = false;
    o += text;
}

void put_colour(std::string& o, bool* first, int colour, bool background) {
    if (!*first) o.push_back(';');
    *first = false;
    if (g_screen.truecolor) {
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
void set_pen(std::string& o, int attr) {
    int pen = g_screen.pen;
    if (pen == attr) return;
    o += "\x1b[";
    bool first = true;
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    bool blink = (attr & 0x80) != 0;
    if (pen < 0) {
        if (pen == kPenUnknown) put_param(o, &first, "0");
        put_colour(o, &first, fg, false);
        put_colour(o, &first, bg, true);
        if (blink) put_param(o, &first, "5");
    } else {
        if ((pen & 0x0F) != fg) put_colour(o, &first, fg, false);
        if (((pen >> 4) & 0x07) != bg) put_colour(o, &first, bg, true);
        if (((pen & 0x80) != 0) != blink) put_param(o, &first, blink ? "5" : "25");
    }
    o.push_back('m');
    g_screen.pen = attr;
}

void reset_pen(std::string& o) {
    o += "\x1b[0m";
    g_screen.pen = kPenDefault;
}

Cell& grid_at(int r, int c) { return g_screen.grid[r * kScreenCols + c]; }
Cell& shown_at(int r, int c) { return g_screen.shown[r * kScreenCols + c]; }

bool cell_same(int r, int c) { return g_screen.row_known[r] && grid_at(r, c) == shown_at(r, c); }

void emit_glyph(std::string& o, uint8_t ch) {
    const Glyph& g = kGlyphs[ch];
    o.append(g.bytes, g.len);
}

void advance_term_col() {
    if (g_screen.term_col < 0) return;
    ++g_screen.term_col;
    // Autowrap is off, so the cursor sticks at the last column: treat it as unknown.
    if (g_screen.term_col >= g_screen.term_cols) g_screen.term_col = -1;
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
int rewrite_cost(int r, int c) {
    int from = g_screen.term_col;
    if (c - from > 3) return -1;
    int cost = 0;
    for (int k = from; k < c; ++k) {
        Cell cell = grid_at(r, k);
        if (!cell_same(r, k) || cell.attr != g_screen.pen) return -1;
        cost += kGlyphs[cell.ch].len;
    }
    return cost;
}

void move_to(std::string& o, int r, int c) {
    ScreenState& s = g_screen;
    if (s.term_row == r && s.term_col == c) return;
    if (s.term_row == r && s.term_col >= 0 && c > s.term_col) {
        int gap = c - s.term_col;
        int cuf = csi_n_len(gap);
        int rewrite = rewrite_cost(r, c);
        if (rewrite >= 0 && rewrite <= cuf) {
            for (int k = s.term_col; k < c; ++k) emit_glyph(o, grid_at(r, k).ch);
        } else {
            put_csi_n(o, gap, 'C');
        }
    } else if (s.term_row == r && c == 0) {
        o.push_back('\r');
    } else if (s.term_row >= 0 && r == s.term_row + 1 && c == 0 && r < s.term_rows) {
        o += "\r\n";  // the bottom margin is below r, so nothing scrolls
    } else {
        put_cup(o, r, c);
    }
    s.term_row = r;
    s.term_col = c;
}

// Erasing to the end of the grid row: EL where the grid is as wide as the
// terminal, else ECH, so that nothing right of the grid is coloured.
int erase_cost(int c) {
    return g_screen.term_cols == kScreenCols ? 3 : csi_n_len(kScreenCols - c);
}

void emit_erase(std::string& o, int c) {
    if (g_screen.term_cols == kScreenCols) {
        o += "\x1b[K";
    } else {
        put_csi_n(o, kScreenCols - c, 'X');
    }
}

void render_row(std::string& o, int r) {
    int first = -1, last = -1;
    for (int c = 0; c < kScreenCols; ++c) {
        if (!cell_same(r, c)) {
            if (first < 0) first = c;
            last = c;
        }
    }
    if (first < 0) return;

    // The row's trailing blanks in one attribute can go as one erase; the
    // erase paints with the pen, so the pen must be exactly that attribute
    // (blink is not carried by erased cells).
    uint8_t tail_attr = grid_at(r, kScreenCols - 1).attr;
    int tail = kScreenCols;
    while (tail > 0 && is_blank(grid_at(r, tail - 1)) && grid_at(r, tail - 1).attr == tail_attr) --tail;
    int erase_from = -1;
    if (tail < kScreenCols && !(tail_attr & 0x80) && last >= tail) {
        int e = std::max(tail, first);
        if (last - e + 1 > erase_cost(e)) erase_from = e;
    }
    int write_end = erase_from >= 0 ? erase_from - 1 : last;

    for (int c = first; c <= write_end; ++c) {
        if (cell_same(r, c)) continue;
        Cell cell = grid_at(r, c);
        move_to(o, r, c);
        set_pen(o, cell.attr);
        emit_glyph(o, cell.ch);
        advance_term_col();
        shown_at(r, c) = cell;
    }
    if (erase_from >= 0) {
        move_to(o, r, erase_from);
        set_pen(o, tail_attr);
        emit_erase(o, erase_from);
    }
    // Cells that were not sent are unchanged and the erased ones now match.
    std::memcpy(&shown_at(r, 0), &grid_at(r, 0), sizeof(Cell) * kScreenCols);
    g_screen.row_known[r] = true;
}

int diff_cells(int top, int bottom, const Cell* shown, const bool* known) {
    int n = 0;
    for (int r = top; r <= bottom; ++r) {
        if (!known[r]) {
            n += kScreenCols;
            continue;
        }
        for (int c = 0; c < kScreenCols; ++c) n += !(shown[r * kScreenCols + c] == grid_at(r, c));
    }
    return n;
}

// Moves rows of a shown/known picture as the terminal scroll does. With
// clean == false the opened rows are not known.
void scroll_model(Cell* shown, bool* known, const ScrollNote& n, bool clean) {
    int h = n.bottom - n.top + 1;
    int k = n.count > 0 ? n.count : -n.count;
    int keep = h - k;
    int dst = n.count > 0 ? n.top : n.top + k;
    int src = n.count > 0 ? n.top + k : n.top;
    std::memmove(shown + dst * kScreenCols, shown + src * kScreenCols, sizeof(Cell) * kScreenCols * keep);
    std::memmove(known + dst, known + src, sizeof(bool) * keep);
    int open = n.count > 0 ? n.top + keep : n.top;
    for (int r = open; r < open + k; ++r) {
        known[r] = clean;
        for (int c = 0; c < kScreenCols; ++c) shown[r * kScreenCols + c] = Cell{0x20, n.attr};
    }
}

void replay_scroll(std::string& o, const ScrollNote& n) {
    ScreenState& s = g_screen;
    int h = n.bottom - n.top + 1;
    int k = n.count > 0 ? n.count : -n.count;
    if (n.top < 0 || n.bottom >= s.rows || n.bottom >= s.term_rows || k == 0 || k >= h) return;

    // Scrolled-in rows are erased with the pen across the terminal's whole
    // width; beyond the grid they must stay default, so there the pen is reset
    // and the rows are left unknown.
    bool clean = s.term_cols == kScreenCols && !(n.attr & 0x80);
    static Cell trial[kMaxCells];
    static bool trial_known[kMaxScreenRows];
    std::memcpy(trial, s.shown, sizeof(Cell) * kScreenCols * s.rows);
    std::memcpy(trial_known, s.row_known, sizeof(bool) * s.rows);
    scroll_model(trial, trial_known, n, clean);
    int before = diff_cells(n.top, n.bottom, s.shown, s.row_known);
    int after = diff_cells(n.top, n.bottom, trial, trial_known);
    if (after >= before) return;

    if (clean) {
        set_pen(o, n.attr);
    } else if (s.pen != kPenDefault) {
        reset_pen(o);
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
    s.term_row = s.term_col = -1;  // the margins moved it home
    std::memcpy(s.shown, trial, sizeof(Cell) * kScreenCols * s.rows);
    std::memcpy(s.row_known, trial_known, sizeof(bool) * s.rows);
}

void render_cursor(std::string& o) {
    ScreenState& s = g_screen;
    if (s.shape == CursorShape::hidden) {
        if (s.shown_visible != 0) o += "\x1b[?25l";
        s.shown_visible = 0;
        return;
    }
    int r = std::clamp(s.cursor_row, 0, s.rows - 1);
    int c = std::clamp(s.cursor_col, 0, kScreenCols - 1);
    move_to(o, r, c);
    if (s.shown_shape != static_cast<int>(s.shape)) {
        o += s.shape == CursorShape::block ? "\x1b[2 q" : s.shape == CursorShape::bar ? "\x1b[6 q" : "\x1b[4 q";
        s.shown_shape = static_cast<int>(s.shape);
    }
    if (s.shown_visible != 1) o += "\x1b[?25h";
    s.shown_visible = 1;
}

void forget_terminal() {
    ScreenState& s = g_screen;
    s.full_repaint = true;
    s.pen = kPenUnknown;
    s.term_row = s.term_col = -1;
    s.shown_shape = -1;
    s.shown_visible = -1;
    s.scroll_count = 0;
    s.scroll_overflow = false;
}

void render_notice(std::string& o) {
    ScreenState& s = g_screen;
    if (s.notice_drawn) return;
    o += kSyncBegin;
    reset_pen(o);
    o += "\x1b[2J\x1b[?25l";
    int len = static_cast<int>(sizeof kTooSmall - 1);
    int shown_len = std::min(len, std::max(s.term_cols, 1));
    int row = std::max(s.term_rows, 1) / 2;
    int col = std::max(0, (s.term_cols - shown_len) / 2);
    put_cup(o, row, col);
    o.append(kTooSmall, static_cast<size_t>(shown_len));
    o += kSyncEnd;
    forget_terminal();
    s.notice_drawn = true;
}

}  // namespace

ScreenState& screen_state() { return g_screen; }

void reset_screen() {
    g_screen = ScreenState{};
    std::fill(std::begin(g_screen.grid), std::end(g_screen.grid), kBlank);
    std::fill(std::begin(g_screen.shown), std::end(g_screen.shown), kBlank);
}

void screen_use_environment() {
    const char* ct = std::getenv("COLORTERM");
    g_screen.truecolor = ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0);
    screen_invalidate();
}

void screen_set_rows(int rows) {
    rows = rows >= kMaxScreenRows ? kMaxScreenRows : 25;
    g_screen.rows = rows;
    std::fill(std::begin(g_screen.grid), std::end(g_screen.grid), g_screen.mode_fill);
    screen_invalidate();
}

int screen_rows() { return g_screen.rows; }

Cell* screen_cell(int row, int col) {
    if (row < 0 || row >= g_screen.rows || col < 0 || col >= kScreenCols) return nullptr;
    return &grid_at(row, col);
}

void screen_set_cursor(int row, int col) {
    g_screen.cursor_row = row;
    g_screen.cursor_col = col;
}

void screen_set_cursor_shape(CursorShape shape) { g_screen.shape = shape; }

void screen_note_scroll(int top, int bottom, int count, uint8_t attr) {
    ScreenState& s = g_screen;
    if (s.full_repaint || s.scroll_overflow) return;
    if (s.scroll_count == kMaxScrollNotes) {
        // Too many to replay in order: the diff alone is still right.
        s.scroll_overflow = true;
        s.scroll_count = 0;
        return;
    }
    s.scrolls[s.scroll_count++] = ScrollNote{static_cast<int16_t>(top), static_cast<int16_t>(bottom),
                                             static_cast<int16_t>(count), attr};
}

void screen_invalidate() {
    forget_terminal();
    g_screen.notice_drawn = false;
}

void screen_set_terminal_size(int rows, int cols) {
    if (rows != g_screen.term_rows || cols != g_screen.term_cols) screen_invalidate();
    g_screen.term_rows = rows;
    g_screen.term_cols = cols;
}

void render_frame(std::string& out) {
    ScreenState& s = g_screen;
    if (s.term_rows < s.rows || s.term_cols < kScreenCols) {
        render_notice(out);
        return;
    }
    s.notice_drawn = false;
    std::string o;
    o.reserve(4096);
    if (s.full_repaint) {
        reset_pen(o);
        o += "\x1b[2J";
        std::fill(std::begin(s.row_known), std::end(s.row_known), false);
        s.full_repaint = false;
    } else if (!s.scroll_overflow) {
        for (int i = 0; i < s.scroll_count; ++i) replay_scroll(o, s.scrolls[i]);
    }
    s.scroll_count = 0;
    s.scroll_overflow = false;
    for (int r = 0; r < s.rows; ++r) render_row(o, r);
    render_cursor(o);
    if (o.empty()) return;
    out += kSyncBegin;
    out += o;
    out += kSyncEnd;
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
    g_screen.bytes_written += out.size();
    term_write(out.data(), out.size());
}

const char* cp437_utf8(uint8_t ch) { return kGlyphs[ch].bytes; }

uint32_t cp437_code_point(uint8_t ch) { return kCp437[ch]; }
