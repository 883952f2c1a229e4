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

// Cells of the row being rendered that a shift left unknown, and the cursor
// jumps of the frame so far (a frame of few jumps goes without brackets).
bool g_stale[kScreenCols];
int g_jumps = 0;
constexpr int kMaxPlainJumps = 4;
constexpr int kMaxShift = 8;

bool is_blank(Cell c) {
    return c.ch == 0x20 || c.ch == 0x00;
}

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

Cell& grid_at(int r, int c) {
    return g_screen.grid[r * kScreenCols + c];
}
Cell& shown_at(int r, int c) {
    return g_screen.shown[r * kScreenCols + c];
}

bool cell_same(int r, int c) {
    return g_screen.row_known[r] && !g_stale[c] && grid_at(r, c) == shown_at(r, c);
}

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
    if (c - from > 3 || g_screen.overdrawn) return -1;
    int cost = 0;
    for (int k = from; k < c; ++k) {
        Cell cell = grid_at(r, k);
        if (!cell_same(r, k) || cell.attr != g_screen.pen) return -1;
        cost += kGlyphs[cell.ch].len;
    }
    return cost;
}

int cup_len(int r, int c) {
    if (r == 0 && c == 0) return 3;
    return 3 + num_len(r + 1) + (c != 0 ? 1 + num_len(c + 1) : 0);
}

enum class Horizontal : uint8_t { none, cr, cr_cuf, rewrite, cuf, backspaces, cub, cha };

// The cheapest way along row r from column `from` (-1: unknown) to c.
Horizontal horizontal_move(int r, int from, int c, int* cost) {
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
        int rewrite = rewrite_cost(r, c);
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

// Moves by line feeds, reverse indexes or CUD/CUU only go between rows of the
// full-screen scrolling region, so none of them scrolls.
void move_to(std::string& o, int r, int c) {
    ScreenState& s = g_screen;
    if (s.term_row == r && s.term_col == c) return;
    // A gap of a few one-byte cells (the blank between two words) is always
    // cheapest rewritten: every control sequence costs three bytes or more.
    if (s.term_row == r && s.term_col >= 0 && c > s.term_col && c - s.term_col <= 3 &&
        rewrite_cost(r, c) == c - s.term_col) {
        for (int k = s.term_col; k < c; ++k) emit_glyph(o, grid_at(r, k).ch);
        s.term_col = c;
        return;
    }
    int best = cup_len(r, c);
    bool relative = false;
    int vertical = 0;  // bytes of the row change
    int dr = r - s.term_row;
    int from = s.term_col;
    Horizontal how = Horizontal::none;
    if (s.term_row >= 0 && r < s.term_rows) {
        if (dr > 0) vertical = std::min(dr, csi_n_len(dr));
        if (dr < 0) vertical = std::min(-2 * dr, csi_n_len(-dr));
        int across = 0;
        how = horizontal_move(r, from, c, &across);
        if (vertical + across < best) relative = true;
    }
    // Unchanged cells rewritten in passing do not end a run.
    if (!(relative && dr == 0 && how == Horizontal::rewrite)) ++g_jumps;
    if (!relative) {
        put_cup(o, r, c);
        s.term_row = r;
        s.term_col = c;
        return;
    }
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
            for (int k = from; k < c; ++k) emit_glyph(o, grid_at(r, k).ch);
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

void paint_row(std::string& o, int r) {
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
    while (tail > 0 && is_blank(grid_at(r, tail - 1)) && grid_at(r, tail - 1).attr == tail_attr)
        --tail;
    int erase_from = -1;
    if (tail < kScreenCols && !(tail_attr & 0x80) && last >= tail && !g_screen.overdrawn) {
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
    std::fill(std::begin(g_stale), std::end(g_stale), false);
}

// What painting one row may change in the renderer's model of the terminal.
struct RowModel {
    Cell shown[kScreenCols];
    int pen, term_row, term_col, jumps;
};

RowModel save_row(int r) {
    RowModel m;
    std::memcpy(m.shown, &shown_at(r, 0), sizeof m.shown);
    m.pen = g_screen.pen;
    m.term_row = g_screen.term_row;
    m.term_col = g_screen.term_col;
    m.jumps = g_jumps;
    return m;
}

void restore_row(int r, const RowModel& m) {
    std::memcpy(&shown_at(r, 0), m.shown, sizeof m.shown);
    g_screen.pen = m.pen;
    g_screen.term_row = m.term_row;
    g_screen.term_col = m.term_col;
    g_jumps = m.jumps;
    std::fill(std::begin(g_stale), std::end(g_stale), false);
}

// Cells from column f on that shifting the shown row's tail by n (> 0 right,
// as ICH does; < 0 left, as DCH does) would bring to the grid's.
int cells_fixed_by_shift(int r, int f, int n) {
    int fixed = 0;
    for (int c = f; c < kScreenCols; ++c) {
        int from = c - n;
        if (from < f || from >= kScreenCols) continue;
        fixed += !(grid_at(r, c) == shown_at(r, c)) && grid_at(r, c) == shown_at(r, from);
    }
    return fixed;
}

// Sends ICH or DCH at (r, f) and moves the model's row with it: inserted
// cells are unknown; cells shifted in at the right edge are blanks in the pen.
void shift_row(std::string& o, int r, int f, int n) {
    move_to(o, r, f);
    Cell* row = &shown_at(r, 0);
    if (n > 0) {
        put_csi_n(o, n, '@');
        std::memmove(row + f + n, row + f, sizeof(Cell) * static_cast<size_t>(kScreenCols - f - n));
        std::fill(g_stale + f, g_stale + f + n, true);
        return;
    }
    int k = -n;
    // The right edge fills with the pen: make it the grid's blanks there.
    const Cell edge = grid_at(r, kScreenCols - 1);
    bool blanks = !(edge.attr & 0x80);
    for (int c = kScreenCols - k; c < kScreenCols; ++c)
        blanks = blanks && is_blank(grid_at(r, c)) && grid_at(r, c).attr == edge.attr;
    if (blanks) set_pen(o, edge.attr);
    put_csi_n(o, k, 'P');
    std::memmove(row + f, row + f + k, sizeof(Cell) * static_cast<size_t>(kScreenCols - f - k));
    bool known_pen = g_screen.pen >= 0 && !(g_screen.pen & 0x80);
    for (int c = kScreenCols - k; c < kScreenCols; ++c) {
        row[c] = Cell{0x20, static_cast<uint8_t>(known_pen ? g_screen.pen : 0)};
        g_stale[c] = !known_pen;
    }
}

bool row_same(int r) {
    return g_screen.row_known[r] &&
           std::memcmp(&grid_at(r, 0), &shown_at(r, 0), sizeof(Cell) * kScreenCols) == 0;
}

// A row whose tail moved sideways (a character typed or deleted in a line)
// goes cheaper as ICH or DCH and the few cells around it: each way is tried
// on the model and the shortest kept. They shift the terminal's whole row,
// so only where the grid is as wide as the terminal; a cleared screen has
// nothing to shift.
void render_row(std::string& o, int r, bool cleared) {
    ScreenState& s = g_screen;
    if (row_same(r)) return;
    int first = 0;
    while (first < kScreenCols && cell_same(r, first)) ++first;
    int last = kScreenCols - 1;
    while (last > first && cell_same(r, last)) --last;
    // A shift and the cells it leaves cost more than a few cells rewritten.
    if (cleared || !s.row_known[r] || s.term_cols != kScreenCols || s.overdrawn ||
        last - first < 4) {
        paint_row(o, r);
        return;
    }
    int best_n[2] = {0, 0}, best_fixed[2] = {0, 0};
    for (int n = 1; n <= kMaxShift && first + n < kScreenCols; ++n) {
        for (int way = 0; way < 2; ++way) {
            int fixed = cells_fixed_by_shift(r, first, way == 0 ? n : -n);
            if (fixed > best_fixed[way]) {
                best_fixed[way] = fixed;
                best_n[way] = way == 0 ? n : -n;
            }
        }
    }
    const RowModel before = save_row(r);
    static std::string plain, trial;
    plain.clear();
    paint_row(plain, r);
    RowModel best = save_row(r);
    std::string* chosen = &plain;
    for (int way = 0; way < 2; ++way) {
        // Fewer fixed cells than the shift's own bytes cannot pay.
        if (best_fixed[way] <= 3) continue;
        restore_row(r, before);
        trial.clear();
        shift_row(trial, r, first, best_n[way]);
        paint_row(trial, r);
        if (trial.size() < chosen->size()) {
            best = save_row(r);
            std::swap(plain, trial);
            chosen = &plain;
        }
    }
    restore_row(r, best);
    o += *chosen;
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
    std::memmove(shown + dst * kScreenCols, shown + src * kScreenCols,
                 sizeof(Cell) * kScreenCols * keep);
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
        o += s.shape == CursorShape::block ? "\x1b[2 q"
             : s.shape == CursorShape::bar ? "\x1b[6 q"
                                           : "\x1b[4 q";
        s.shown_shape = static_cast<int>(s.shape);
    }
    if (s.shown_visible != 1) o += "\x1b[?25h";
    s.shown_visible = 1;
}

// Nothing is known of what the terminal shows, its pen, cursor or scrolls.
void forget_terminal_state(ScreenState& s) {
    s.pen = kPenUnknown;
    s.term_row = s.term_col = -1;
    s.shown_shape = -1;
    s.shown_visible = -1;
    s.scroll_count = 0;
    s.scroll_overflow = false;
}

void forget_terminal() {
    g_screen.full_repaint = true;
    forget_terminal_state(g_screen);
}

void render_notice(std::string& o) {
    ScreenState& s = g_screen;
    if (s.notice_drawn) return;
    o += kSyncBegin;
    reset_pen(o);
    o += "\x1b[2J\x1b[?25l";
    s.overdrawn = false;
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

ScreenState& screen_state() {
    return g_screen;
}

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

void screen_set_size(int rows, int /*cols*/) {
    g_screen.rows = std::clamp(rows, 1, kMaxScreenRows);
    std::fill(std::begin(g_screen.grid), std::end(g_screen.grid), g_screen.mode_fill);
    screen_invalidate();
}

int screen_rows() {
    return g_screen.rows;
}

Cell* screen_cell(int row, int col) {
    if (row < 0 || row >= g_screen.rows || col < 0 || col >= kScreenCols) return nullptr;
    return &grid_at(row, col);
}

void screen_set_cursor(int row, int col) {
    g_screen.cursor_row = row;
    g_screen.cursor_col = col;
}

void screen_set_cursor_shape(CursorShape shape) {
    g_screen.shape = shape;
}

void screen_note_scroll(int top, int bottom, int count, uint8_t attr) {
    ScreenState& s = g_screen;
    if (s.full_repaint || s.scroll_overflow) return;
    if (s.scroll_count == kMaxScrollNotes) {
        // Too many to replay in order: the diff alone is still right.
        s.scroll_overflow = true;
        s.scroll_count = 0;
        return;
    }
    s.scrolls[s.scroll_count++] = ScrollNote{
        static_cast<int16_t>(top), static_cast<int16_t>(bottom), static_cast<int16_t>(count), attr};
}

void screen_invalidate() {
    forget_terminal();
    g_screen.notice_drawn = false;
}

void screen_hand_over() {
    screen_flush();
    ScreenState& s = g_screen;
    if (!term_active() || s.notice_drawn) return;
    const int r = std::clamp(s.cursor_row, 0, s.rows - 1);
    const int c = std::clamp(s.cursor_col, 0, kScreenCols - 1);
    if (s.term_row == r && s.term_col == c) return;
    std::string o;
    put_cup(o, r, c);
    s.term_row = r;
    s.term_col = c;
    s.bytes_written += o.size();
    term_write(o.data(), o.size());
}

void screen_overdrawn() {
    g_screen.overdrawn = true;
    forget_terminal_state(g_screen);
}

void screen_set_terminal_size(int rows, int cols) {
    if (rows != g_screen.term_rows || cols != g_screen.term_cols) screen_invalidate();
    g_screen.term_rows = rows;
    g_screen.term_cols = cols;
}

// The blank most of the grid shows, so that a full repaint can clear to it;
// -1 when the clear must stay default (the terminal is larger than the grid,
// or no blank is there that an erase can paint).
int clear_attr() {
    ScreenState& s = g_screen;
    if (s.term_cols != kScreenCols || s.term_rows != s.rows) return -1;
    int count[256] = {};
    for (int i = 0; i < s.rows * kScreenCols; ++i) {
        Cell c = s.grid[i];
        if (c.ch == 0x20 && !(c.attr & 0x80)) ++count[c.attr];
    }
    int best = -1;
    for (int a = 0; a < 256; ++a) {
        if (count[a] > 0 && (best < 0 || count[a] > count[best])) best = a;
    }
    return best;
}

void begin_full_repaint(std::string& o) {
    ScreenState& s = g_screen;
    int attr = clear_attr();
    if (attr < 0) {
        reset_pen(o);
    } else {
        set_pen(o, attr);
    }
    o += "\x1b[2J";
    s.overdrawn = false;
    bool known = attr >= 0;
    std::fill(std::begin(s.row_known), std::end(s.row_known), known);
    if (known)
        std::fill(std::begin(s.shown), std::end(s.shown), Cell{0x20, static_cast<uint8_t>(attr)});
    s.full_repaint = false;
}

// The renderer's whole model of the terminal, to try a frame two ways.
struct FrameModel {
    Cell shown[kMaxCells];
    bool row_known[kMaxScreenRows];
    int pen, term_row, term_col, shown_shape, shown_visible, jumps;
};

void save_frame(FrameModel& m) {
    const ScreenState& s = g_screen;
    std::memcpy(m.shown, s.shown, sizeof m.shown);
    std::memcpy(m.row_known, s.row_known, sizeof m.row_known);
    m.pen = s.pen;
    m.term_row = s.term_row;
    m.term_col = s.term_col;
    m.shown_shape = s.shown_shape;
    m.shown_visible = s.shown_visible;
    m.jumps = g_jumps;
}

void restore_frame(const FrameModel& m) {
    ScreenState& s = g_screen;
    std::memcpy(s.shown, m.shown, sizeof m.shown);
    std::memcpy(s.row_known, m.row_known, sizeof m.row_known);
    s.pen = m.pen;
    s.term_row = m.term_row;
    s.term_col = m.term_col;
    s.shown_shape = m.shown_shape;
    s.shown_visible = m.shown_visible;
    g_jumps = m.jumps;
}

// The rows in order, `last` (-1: none) after the others, then the cursor.
void render_rows(std::string& o, bool whole, int last) {
    for (int r = 0; r < g_screen.rows; ++r) {
        if (r != last) render_row(o, r, whole);
    }
    if (last >= 0) render_row(o, last, whole);
    render_cursor(o);
}

void render_frame(std::string& out) {
    ScreenState& s = g_screen;
    if (s.term_rows < s.rows || s.term_cols < kScreenCols) {
        render_notice(out);
        return;
    }
    s.notice_drawn = false;
    static std::string o;
    o.clear();
    g_jumps = 0;
    bool whole = s.full_repaint;
    if (whole) {
        begin_full_repaint(o);
    } else if (!s.scroll_overflow && !s.overdrawn) {
        for (int i = 0; i < s.scroll_count; ++i) replay_scroll(o, s.scrolls[i]);
    }
    s.scroll_count = 0;
    s.scroll_overflow = false;
    // A frame of few jumps may go cheaper with the cursor's row last, as its
    // changes then tend to end where the cursor goes: both ways are tried.
    int last =
        whole || s.shape == CursorShape::hidden ? -1 : std::clamp(s.cursor_row, 0, s.rows - 1);
    // Only a changed row below the cursor's can make the order matter.
    int lowest = s.rows - 1;
    while (lowest > last && row_same(lowest)) --lowest;
    if (last >= 0 && (lowest <= last || row_same(last))) last = -1;
    static FrameModel before, natural;
    if (last >= 0) save_frame(before);
    size_t head = o.size();
    render_rows(o, whole, -1);
    if (last >= 0 && g_jumps <= kMaxPlainJumps) {
        save_frame(natural);
        restore_frame(before);
        static std::string other;
        other.assign(o, 0, head);
        render_rows(other, false, last);
        if (other.size() < o.size()) {
            o.swap(other);
        } else {
            restore_frame(natural);
        }
    }
    if (o.empty()) return;
    // A few runs in one write leave nothing half drawn to see.
    bool bracket = whole || g_jumps > kMaxPlainJumps;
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
    g_screen.bytes_written += out.size();
    term_write(out.data(), out.size());
}

const char* cp437_utf8(uint8_t ch) {
    return kGlyphs[ch].bytes;
}

uint32_t cp437_code_point(uint8_t ch) {
    return kCp437[ch];
}
