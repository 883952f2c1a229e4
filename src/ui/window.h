// Windows: framed rectangles from a pool of nine, stacked and closed in the
// reverse order of opening, and wprint, the one formatted print into a window
// with its %-directives and "@c[n]" / "@[n,text]" markup.
#pragma once
#include <cstdint>

constexpr int kWindowPool = 9;
constexpr int kWindowText = 81;  // title and prompt, zero-terminated
constexpr int kPrintBuffer = 512;

// Colour classes.
enum ColourClass : uint16_t {
    kClassMainEdit = 0,
    kClassMenus = 1,
    kClassHelp = 2,
    kClassFileNames = 3,
    kClassQuestion = 4,
    kClassSetup = 5,
    kClassError = 6,
    kClassColours = 7,
};

// Attribute selectors of set_attr and "@c[n]".
enum AttrSelector { kSelNormal = 1, kSelHighlight = 2, kSelBorder = 3, kSelField = 5 };

struct Window {
    uint16_t in_use;
    int16_t top, bottom, left, right;
    int16_t inner_rows, inner_cols;
    uint16_t colour_class;
    char title[kWindowText];
    char prompt[kWindowText];
    uint8_t attr_current, attr_field, attr_border, attr_normal, attr_highlight;
    Window* newer;
    Window* older;
};

struct WindowPool {
    Window windows[kWindowPool];
    Window* top_window;
};

WindowPool& window_pool();
void reset_windows();  // all entries free, no top window

// A window that could not be opened (all nine in use) is nullptr; every
// operation here takes nullptr as "none" and does nothing with it.
Window* open_window(bool save, int top, int left, int height, int width, const char* title,
                    const char* prompt, int colour_class);
Window* close_window(Window* w);
void close_windows_to(Window* w);
Window* release_window(Window* w);
void set_window_colours(Window* w, int colour_class);
void set_attr(Window* w, int selector);
void set_window_text(Window* w, const char* title, const char* prompt);
void redraw_frame(Window* w);
void move_window(Window* w, int top, int left, int height, int width);
void window_goto(const Window* w, int row, int col);
void window_where(const Window* w, int* row, int* col);
void put_char(const Window* w, uint8_t ch);     // a code page 437 character
void put_code(const Window* w, uint32_t code);  // a code point, or kWideRest
void window_put_char(const Window* w, uint8_t ch);
void clear_to_line_end(const Window* w);
void clear_to_window_end(const Window* w);
void window_scroll(const Window* w, int kind, int top, int left, int bottom, int right, int count);
void save_screen(const Window* w);
void restore_screen(const Window* w);
void window_cursor_kind(const Window* w, int kind);
void print_command_line(Window* w, const char* text);

// One wprint argument: a 16-bit number or a text.
struct WArg {
    int16_t value = 0;
    const char* text = nullptr;
    WArg(int v) : value(static_cast<int16_t>(v)) {}
    WArg(unsigned v) : value(static_cast<int16_t>(v)) {}
    WArg(long v) : value(static_cast<int16_t>(v)) {}
    WArg(unsigned long v) : value(static_cast<int16_t>(v)) {}
    WArg(char v) : value(static_cast<uint8_t>(v)) {}
    WArg(unsigned char v) : value(v) {}
    WArg(const char* t) : text(t) {}
};

// Directives take the arguments in order; a missing argument counts as 0 or
// as an empty text, a number given to %s as an empty text.
void wprint_args(Window* w, int row, int col, const char* format, const WArg* args, int count);

template <class... A>
void wprint(Window* w, int row, int col, const char* format, A... args) {
    if constexpr (sizeof...(A) == 0) {
        wprint_args(w, row, col, format, nullptr, 0);
    } else {
        const WArg list[] = {WArg(args)...};
        wprint_args(w, row, col, format, list, static_cast<int>(sizeof...(A)));
    }
}
