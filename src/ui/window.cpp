// The window pool, frames, titles and prompts, and wprint with its format
// expander and markup parser. Nothing here writes past the 512-byte run and
// conversion buffers, whatever the format or the arguments.
#include "ui/window.h"

#include <cstdio>
#include <cstring>

#include "settings/setup_values.h"
#include "ui/video.h"

namespace {
// Keeps windows in a fixed pool, chained by older and newer from top_window, and draws text into
// them through the video calls. open_window takes a free entry, saves the cells beneath if asked,
// draws the frame and links the entry; close_window puts the cells back and unlinks it. Those
// cells lie on one stack, so windows that saved must be closed newest first. In wprint_args an
// Expander fills in the arguments and a Printer cuts runs at the inner width. Writing uses
// attr_current, so set_attr comes before the text it is meant for.
WindowPool g_pool;

constexpr uint8_t kFrameTopLeft = 0xC9, kFrameTopRight = 0xBB, kFrameBottomLeft = 0xC8,
                  kFrameBottomRight = 0xBC, kFrameHorizontal = 0xCD, kFrameVertical = 0xBA;

int rows_on_screen() {
    return video_state().screen_rows;
}
int cols_on_screen() {
    return video_state().screen_cols;
}

void copy_text(char* out, const char* in) {
    std::snprintf(out, kWindowText, "%s", in ? in : "");
}

// Height and width include the frame. Top 5, left 10, height 6 and width 20 give bottom 10, right
// 29 and an inside of 4 x 18, which is rows 6 to 9 and columns 11 to 28 on the screen.
void set_geometry(Window* w, int top, int left, int height, int width) {
    w->top = static_cast<int16_t>(top);
    w->left = static_cast<int16_t>(left);
    w->bottom = static_cast<int16_t>(top + height - 1);
    w->right = static_cast<int16_t>(left + width - 1);
    w->inner_rows = static_cast<int16_t>(height - 2);
    w->inner_cols = static_cast<int16_t>(width - 2);
}

// Works from any place in the chain; the top pointer moves only when w was the newest. Nothing is
// drawn here, so close_window restores the cells first.
void unlink(Window* w) {
    if (w->older) w->older->newer = w->newer;
    if (w->newer) w->newer->older = w->older;
    if (g_pool.top_window == w) g_pool.top_window = w->older;
    w->in_use = 0;
    w->newer = nullptr;
    w->older = nullptr;
}

void frame_char(const Window* w, int row, int col, uint8_t ch) {
    move_cursor(row, col);
    put_char_attr(ch, w->attr_current);
}

void draw_frame_lines(const Window* w) {
    // move_cursor ignores 0, so an edge there would be drawn at the old cursor place and must be
    // left out. With top and left 0, height 27 and width 82 on a 25 x 80 screen, no edge is drawn
    // and the inside fills the screen.
    const bool top = w->top != 0, bottom = w->bottom <= rows_on_screen();
    const bool left = w->left != 0, right = w->right <= cols_on_screen();
    for (int c = w->left + 1; c <= w->left + w->inner_cols; ++c) {
        if (c < 1 || c > cols_on_screen()) continue;
        if (top) frame_char(w, w->top, c, kFrameHorizontal);
        if (bottom) frame_char(w, w->bottom, c, kFrameHorizontal);
    }
    for (int r = w->top + 1; r <= w->bottom - 1; ++r) {
        if (r < 1 || r > rows_on_screen()) continue;
        if (left) frame_char(w, r, w->left, kFrameVertical);
        if (right) frame_char(w, r, w->right, kFrameVertical);
    }
    if (top && left) frame_char(w, w->top, w->left, kFrameTopLeft);
    if (top && right) frame_char(w, w->top, w->right, kFrameTopRight);
    if (bottom && left) frame_char(w, w->bottom, w->left, kFrameBottomLeft);
    if (bottom && right) frame_char(w, w->bottom, w->right, kFrameBottomRight);
}

// A label on a horizontal edge: the edge drawn again, then the text between
// B5h and C6h, centred on the inner width.
void draw_edge_label(Window* w, int row, const char* text) {
    wprint(w, row, 1, "@[%d,\xCD]", w->inner_cols);
    int length = static_cast<int>(std::strlen(text));
    // For inner width 20 and a text of 5, the column is 10 - 2 - 1 = 7 and the label's 9 cells end
    // in column 15. The lower limit of 1 matters because wprint takes column 0 as the cursor's
    // place.
    int col = w->inner_cols / 2 - length / 2 - 1;
    if (col < 1) col = 1;
    wprint(w, row, col, "\xB5 %s \xC6", text);
}
}  // namespace

WindowPool& window_pool() {
    return g_pool;
}

void reset_windows() {
    std::memset(&g_pool, 0, sizeof g_pool);
}

Window* open_window(bool save, int top, int left, int height, int width, const char* title,
                    const char* prompt, int colour_class) {
    Window* w = nullptr;
    for (Window& entry : g_pool.windows) {
        if (!entry.in_use) {
            w = &entry;
            break;
        }
    }
    // Returns before anything is saved or drawn, so a full pool leaves no push behind.
    if (!w) return nullptr;
    std::memset(w, 0, sizeof *w);
    w->in_use = 1;
    set_geometry(w, top, left, height, width);
    copy_text(w->title, title);
    copy_text(w->prompt, prompt);
    set_window_colours(w, colour_class);
    set_attr(w, kSelNormal);
    // Saving must precede the clearing below. close_window takes one push off the stack, so it
    // suits a window opened with save; release_window drops a window without touching the stack.
    if (save) save_block(top, left, height, width);

    int r0 = top < 1 ? 1 : top, c0 = left < 1 ? 1 : left;
    int rows = height, cols = width;
    if (r0 + rows - 1 > rows_on_screen()) rows = rows_on_screen() - r0 + 1;
    if (c0 + cols - 1 > cols_on_screen()) cols = cols_on_screen() - c0 + 1;
    if (rows > 0 && cols > 0) clear_block(w->attr_normal, r0, c0, rows, cols);
    redraw_frame(w);

    if (g_pool.top_window) g_pool.top_window->newer = w;
    w->older = g_pool.top_window;
    w->newer = nullptr;
    g_pool.top_window = w;
    return w;
}

Window* close_window(Window* w) {
    if (!w || !w->in_use) return g_pool.top_window;
    restore_block(w->top, w->left, w->bottom, w->right);
    unlink(w);
    return g_pool.top_window;
}

void close_windows_to(Window* w) {
    if (!w || !w->in_use) return;
    // Goes from the newest down to w, itself included, which is the order the save stack needs.
    while (g_pool.top_window) {
        Window* top = g_pool.top_window;
        close_window(top);
        if (top == w) break;
    }
}

// Leaves the window's cells on the screen and any push it made on the save stack.
Window* release_window(Window* w) {
    if (w && w->in_use) unlink(w);
    return g_pool.top_window;
}

void set_window_colours(Window* w, int colour_class) {
    if (!w) return;
    w->colour_class = static_cast<uint16_t>(colour_class);
    if (setup().monitor_type == 1) {
        const bool main = colour_class == kClassMainEdit;
        w->attr_normal = main ? 0x0F : 0x70;
        w->attr_highlight = main ? 0x07 : 0x70;
        w->attr_border = main ? 0x0F : 0x70;
        w->attr_field = main ? 0x70 : 0x0F;
        return;
    }
    // A class outside the table takes the colours of class 0, though colour_class keeps the number
    // given.
    const int k = colour_class >= 0 && colour_class < kColourClasses ? colour_class : 0;
    const uint8_t* c = setup().colours[k];
    // The background fills the high four bits: background 1 and normal 7 give 0x17. The field
    // attribute uses the background colour for its text, so field 3 with background 1 gives 0x31.
    // attr_current is not changed here, so a set_attr call must follow before the new colours
    // show.
    w->attr_normal = static_cast<uint8_t>(c[kBackground] * 16 + c[kNormal]);
    w->attr_highlight = static_cast<uint8_t>(c[kBackground] * 16 + c[kHighlight]);
    w->attr_border = static_cast<uint8_t>(c[kBackground] * 16 + c[kBorder]);
    w->attr_field = static_cast<uint8_t>(c[kField] * 16 + c[kBackground]);
}

void set_attr(Window* w, int selector) {
    if (!w) return;
    // clang-format off
    switch (selector) {
        case kSelNormal: w->attr_current = w->attr_normal; break;
        case kSelHighlight: w->attr_current = w->attr_highlight; break;
        case kSelBorder: w->attr_current = w->attr_border; break;
        case kSelField: w->attr_current = w->attr_field; break;
        default: break;
    }
    // clang-format on
}

void set_window_text(Window* w, const char* title, const char* prompt) {
    if (!w) return;
    copy_text(w->title, title);
    copy_text(w->prompt, prompt);
}

void redraw_frame(Window* w) {
    if (!w) return;
    // frame_char writes with attr_current, so the border colour is chosen first. The labels come
    // after the lines because they overwrite part of them. Normal is selected at the end, whatever
    // was current before.
    set_attr(w, kSelBorder);
    draw_frame_lines(w);
    if (w->title[0] && w->top != 0) draw_edge_label(w, 0, w->title);
    if (w->prompt[0] && w->bottom <= rows_on_screen()) {
        draw_edge_label(w, w->inner_rows + 1, w->prompt);
    }
    set_attr(w, kSelNormal);
}

// Changes only the stored place and the frame: the cells at the old place stay, and close_window
// will restore into the new rectangle.
void move_window(Window* w, int top, int left, int height, int width) {
    if (!w) return;
    set_geometry(w, top, left, height, width);
    redraw_frame(w);
}

// Relative row 0 is the top edge (titles go there); move_cursor itself
// ignores a screen row or column of 0.
void window_goto(const Window* w, int row, int col) {
    if (!w) return;
    move_cursor(w->top + row, w->left + col);
}

void window_where(const Window* w, int* row, int* col) {
    int r = 0, c = 0;
    read_cursor(&r, &c);
    if (w) {
        r -= w->top;
        c -= w->left;
    }
    if (row) *row = r;
    if (col) *col = c;
}

void put_char(const Window* w, uint8_t ch) {
    if (w) put_char_attr(ch, w->attr_current);
}

void put_code(const Window* w, uint32_t code) {
    if (w) put_code_attr(code, w->attr_current);
}

void window_put_char(const Window* w, uint8_t ch) {
    put_char(w, ch);
}

void clear_to_line_end(const Window* w) {
    if (!w) return;
    int r = 0, c = 0;
    read_cursor(&r, &c);
    // The last inner column, just inside the frame. With left 10 and inner width 18 it is 28, so
    // from screen column 25 four cells are cleared, and the cursor stays where it was.
    int last = w->left + w->inner_cols;
    if (c > last) return;
    clear_block(w->attr_current, r, c, 1, last - c + 1);
}

void clear_to_window_end(const Window* w) {
    if (!w) return;
    clear_to_line_end(w);
    int r = 0, c = 0;
    read_cursor(&r, &c);
    int last_row = w->top + w->inner_rows;
    if (r < last_row && w->inner_cols > 0) {
        clear_block(w->attr_current, r + 1, w->left + 1, last_row - r, w->inner_cols);
    }
}

void window_scroll(const Window* w, int kind, int top, int left, int bottom, int right, int count) {
    if (!w) return;
    scroll_block(w->attr_current, kind, w->top + top, w->left + left, w->top + bottom,
                 w->left + right, count);
}

// Takes the inside without the frame, on the same stack as open_window's saves, so restore_screen
// must undo it before an older push is restored.
void save_screen(const Window* w) {
    if (w) save_block(w->top + 1, w->left + 1, w->inner_rows, w->inner_cols);
}

void restore_screen(const Window* w) {
    if (w) restore_block(w->top + 1, w->left + 1, w->top + w->inner_rows, w->left + w->inner_cols);
}

void window_cursor_kind(const Window*, int kind) {
    set_cursor_kind(kind);
}

void print_command_line(Window* w, const char* text) {
    if (!w || !text) return;
    for (const char* p = text; *p; ++p) {
        const bool upper = *p >= 'A' && *p <= 'Z';
        set_attr(w, upper ? kSelBorder : kSelHighlight);
        // Column 0 means at the cursor, so the characters follow one another. A lone @ comes out
        // as itself, since wprint_args adds it when the text ends there.
        wprint(w, 0, 0, "%c", *p);
    }
    set_attr(w, kSelNormal);
    clear_to_line_end(w);
}

// ---- wprint -------------------------------------------------------------

namespace {

// Hands out the expanded characters of a format, one at a time.
struct Expander {
    const char* format;
    const WArg* args;
    int count;
    int next_arg = 0;
    char conv[kPrintBuffer] = {};
    int conv_len = 0;
    int conv_pos = 0;

    // A missing argument gives null, which directive turns into the value 0 or an empty text.
    const WArg* take() { return next_arg < count ? &args[next_arg++] : nullptr; }

    void directive(bool left, int width, char letter) {
        char text[kPrintBuffer] = {};
        const WArg* a = take();
        int16_t value = a ? a->value : 0;
        switch (letter) {
            case 'c':
                if (static_cast<uint8_t>(value) != 0) text[0] = static_cast<char>(value);
                break;
            case 'd':
                std::snprintf(text, sizeof text, "%d", value);
                break;
            case 'x':
                std::snprintf(text, sizeof text, "%x",
                              static_cast<unsigned>(static_cast<uint16_t>(value)));
                break;
            case 's':
                if (a && a->text) std::snprintf(text, sizeof text, "%s", a->text);
                break;
            default:
                break;
        }
        // Padded to the width, within the conversion buffer.
        int length = static_cast<int>(std::strlen(text));
        // Text and padding together stay within kPrintBuffer - 1. The text 42 with width 5 gives
        // three blanks and then 42, or 42 and then three blanks with the minus sign.
        if (width > kPrintBuffer - 1) width = kPrintBuffer - 1;
        int pad = width > length ? width - length : 0;
        std::memset(left ? conv + length : conv, ' ', pad);
        std::memcpy(left ? conv : conv + pad, text, length);
        conv_len = length + pad;
        conv_pos = 0;
    }

    // 0 at the end of the text.
    int next() {
        // Goes round again after a directive, because its result may be empty and the next format
        // character is then due.
        for (;;) {
            if (conv_pos < conv_len) return static_cast<uint8_t>(conv[conv_pos++]);
            if (!format || !*format) return 0;
            if (*format != '%') return static_cast<uint8_t>(*format++);
            const char* start = format++;
            bool left = false;
            if (*format == '-') {
                left = true;
                ++format;
            }
            int width = 0;
            while (*format >= '0' && *format <= '9') {
                if (width < 10000) width = width * 10 + (*format - '0');
                ++format;
            }
            char letter = *format;
            if (letter == 'c' || letter == 'd' || letter == 'x' || letter == 's') {
                ++format;
                directive(left, width, letter);
                continue;
            }
            // Not a directive of ours: hand the text out as it stands.
            int n = static_cast<int>(format - start);
            // So %5q prints as %5q, and %% as two signs. At the end of the format the 0 is not
            // stepped over, so the next call still finds the end.
            if (letter) ++n, ++format;
            std::snprintf(conv, sizeof conv, "%.*s", n, start);
            conv_len = static_cast<int>(std::strlen(conv));
            conv_pos = 0;
        }
    }
};

// Collects plain characters into runs and writes each run at column c,
// clipped to the window's inner width.
struct Printer {
    Window* w;
    int c;
    char run[kPrintBuffer] = {};
    int run_len = 0;

    void flush() {
        if (run_len == 0) return;
        // With inner width 18, column 15 and a run of 10, the room is 4: four characters are
        // written, c becomes 19 and the rest is dropped, not wrapped. c has to match the cursor,
        // where put_text writes.
        int room = w->inner_cols - c + 1;
        int n = run_len < room ? run_len : (room > 0 ? room : 0);
        if (n > 0) {
            run[n] = '\0';
            put_text(run, w->attr_current);
            c += n;
        }
        run_len = 0;
    }

    void add(int ch) {
        if (run_len == kPrintBuffer - 1) flush();
        run[run_len++] = static_cast<char>(ch);
    }

    bool past_edge() const { return c + run_len > w->inner_cols; }
};

int decimal(const char* text, int length) {
    int v = 0;
    for (int i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v < 100000) v = v * 10 + (text[i] - '0');
    }
    return v;
}

void expand_repeat(Printer& p, const char* item, int length) {
    const char* comma = static_cast<const char*>(std::memchr(item, ',', length));
    // The item reads as a count, a comma and a text: 3,ab gives ababab, and an item with no comma
    // prints nothing. Only the first comma splits, so the text may hold others.
    if (!comma) return;
    int n = decimal(item, static_cast<int>(comma - item));
    const char* text = comma + 1;
    int text_len = length - static_cast<int>(text - item);
    // Whatever lies beyond the right edge is never written, so stop there.
    for (int i = 0; i < n && !p.past_edge(); ++i) {
        for (int k = 0; k < text_len; ++k) p.add(static_cast<uint8_t>(text[k]));
    }
}

}  // namespace

void wprint_args(Window* w, int row, int col, const char* format, const WArg* args, int count) {
    if (!w) return;
    Printer p{w, col};
    // A column above 0 places the cursor; otherwise the text goes on at the cursor and row is
    // ignored.
    if (col > 0) {
        window_goto(w, row, col);
    } else {
        window_where(w, nullptr, &p.c);
    }
    // Arguments are filled in before the markup is parsed, so @[%d,x] can take its count from an
    // argument, and an @ inside a %s text counts as markup as well.
    Expander e{format, args, count};
    enum State { kText, kAt, kRepeat, kColourOpen, kColour } state = kText;
    char collected[kPrintBuffer] = {};
    int collected_len = 0;
    auto collect = [&](int ch) {
        if (collected_len < kPrintBuffer - 1) collected[collected_len++] = static_cast<char>(ch);
    };
    for (int ch = e.next(); ch != 0; ch = e.next()) {
        switch (state) {
            case kText:
                if (ch == '@') {
                    // The waiting run must go out in the present colour before a colour change can
                    // follow.
                    p.flush();
                    state = kAt;
                } else {
                    p.add(ch);
                }
                break;
            case kAt:
                if (ch == '@') {
                    p.add('@');
                    state = kText;
                } else if (ch == '[') {
                    collected_len = 0;
                    state = kRepeat;
                } else if (ch == 'c') {
                    state = kColourOpen;
                } else {
                    p.add('@');
                    p.add(ch);
                    p.flush();
                    state = kText;
                }
                break;
            case kRepeat:
                if (ch == ']') {
                    expand_repeat(p, collected, collected_len);
                    p.flush();
                    state = kText;
                } else {
                    collect(ch);
                }
                break;
            case kColourOpen:
                collected_len = 0;
                state = kColour;
                break;
            case kColour:
                if (ch == ']') {
                    // The number is a set_attr selector. The change stays with the window after
                    // this call, and an unknown number changes nothing.
                    set_attr(w, decimal(collected, collected_len));
                    state = kText;
                } else {
                    collect(ch);
                }
                break;
        }
    }
    // A text that ends inside a repeat or a colour number still shows what was collected, without
    // its opening characters.
    if (state == kAt) {
        p.add('@');
    } else if (state == kRepeat || state == kColour) {
        for (int i = 0; i < collected_len; ++i) p.add(static_cast<uint8_t>(collected[i]));
    }
    p.flush();
}
