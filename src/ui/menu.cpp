// Menus from one comma-separated items text, chosen by first letter or by the
// highlight bar; the centred "ERROR" box; the notice window the store opens
// while it pages. Help toggling goes through the viewer's hook.
#include "ui/menu.h"

#include <algorithm>
#include <cstring>

#include "platform/progress.h"
#include "platform/report.h"
#include "ui/help_hook.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

struct MenuItem {
    const char* label;
    int length;
    char key;  // first character in upper case; blank for a separator
};

struct MenuItems {
    MenuItem item[kMaxMenuItems];
    int count = 0;
    int widest = 0;
};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A trailing comma adds nothing; an empty item is a separator.
MenuItems parse_items(const char* text) {
    MenuItems m;
    const char* p = text ? text : "";
    while (*p && m.count < kMaxMenuItems) {
        const char* start = p;
        while (*p && *p != ',') ++p;
        const int length = static_cast<int>(p - start);
        m.item[m.count++] = {start, length, length ? upper(*start) : ' '};
        m.widest = std::max(m.widest, length);
        if (*p == ',') ++p;
    }
    return m;
}

bool is_separator(const MenuItems& m, int i) {
    return m.item[i - 1].length == 0;
}

// The next item in a direction that is not a separator, wrapping round.
int step_item(const MenuItems& m, int from, int direction) {
    int i = from;
    for (int tries = 0; tries < m.count; ++tries) {
        i += direction;
        if (i > m.count) i = 1;
        if (i < 1) i = m.count;
        if (!is_separator(m, i)) return i;
    }
    return from;
}

int item_with_key(const MenuItems& m, uint8_t key) {
    for (int i = 1; i <= m.count; ++i) {
        if (!is_separator(m, i) && static_cast<uint8_t>(m.item[i - 1].key) == key) return i;
    }
    return 0;
}

uint8_t menu_key(uint8_t k) {
    if (k >= KEY_ALT_A && k <= KEY_ALT_Z) return static_cast<uint8_t>(k - KEY_ALT_A + 'A');
    if (k >= 'a' && k <= 'z') return static_cast<uint8_t>(k - 'a' + 'A');
    return k;
}

// One running menu: where its bars stand and what help is showing.
struct MenuRun {
    Window* w;
    const char* items_text;
    MenuItems items;
    int row, col, step, bar;
    int selected;
    char help_key;  // besides "H"; 0 for none
    Window* help;
    bool follows_terminal;  // a new terminal size ends the menu (kMenuResized)
};

using HelpToggle = void (*)(MenuRun& m, void* context);

int item_row(const MenuRun& m) {
    return m.row + m.step * (m.selected - 1);
}

void draw_bars(const MenuRun& m) {
    draw_menu_items(m.w, m.row, m.col, m.step, m.items_text, m.items.count, m.selected, m.bar);
}

bool is_help_key(const MenuRun& m, uint8_t k) {
    return k == 'H' || (m.help_key != 0 && k == static_cast<uint8_t>(upper(m.help_key)));
}

// A menu that follows the terminal reads at a safe point while no saved
// window (its help) is open.
bool resized(const MenuRun& m) {
    return m.follows_terminal && video_state().push_depth == 0 && screen_size_stale();
}

uint8_t read_menu_key(const MenuRun& m) {
    if (m.follows_terminal) return get_safe_point_key(m.w, item_row(m), m.col, nullptr);
    return get_command_key(m.w, item_row(m), m.col, nullptr);
}

// The loop both menus share; the chosen item, 0 for Esc, or kMenuResized.
int run_menu(MenuRun& m, HelpToggle toggle, void* context) {
    for (;;) {
        if (resized(m)) return kMenuResized;
        draw_bars(m);
        uint8_t k = menu_key(read_menu_key(m));
        if (k == KEY_ENTER && m.selected >= 1 && m.selected <= m.items.count &&
            is_help_key(m, static_cast<uint8_t>(m.items.item[m.selected - 1].key))) {
            k = 'H';
        }
        if (k == ' ' || k == KEY_DOWN) {
            m.selected = step_item(m.items, m.selected, 1);
        } else if (k == KEY_UP) {
            m.selected = step_item(m.items, m.selected, -1);
        } else if (k == KEY_HOME) {
            m.selected = step_item(m.items, m.items.count, 1);
        } else if (k == KEY_END) {
            m.selected = step_item(m.items, 1, -1);
        } else if (is_help_key(m, k)) {
            toggle(m, context);
        } else if (k == KEY_ENTER) {
            return m.selected;
        } else if (k == KEY_ESC) {
            return 0;
        } else if (int i = item_with_key(m.items, k); i != 0) {
            m.selected = i;
            draw_bars(m);
            return i;
        }
    }
}

int default_item(const MenuItems& m, char default_key) {
    int i = item_with_key(m, static_cast<uint8_t>(upper(default_key)));
    return i ? i : 1;
}

void finish_menu(const MenuRun& m) {
    window_goto(m.w, item_row(m), m.col);
    restore_cursor_kind();
}

struct PopupHelp {
    int top, right;
    char subject;
    const char* title;
};

void toggle_popup_help(MenuRun& m, void* context) {
    const PopupHelp& h = *static_cast<const PopupHelp*>(context);
    if (m.help) {
        close_window(m.help);
        m.help = nullptr;
    } else {
        m.help = open_menu_help(h.top, h.right, h.subject, h.title);
    }
}

struct WindowHelp {
    char subject;
    const char* title;
    int shift;  // columns the bars moved left for the help shown
};

void toggle_window_help(MenuRun& m, void* context) {
    WindowHelp& h = *static_cast<WindowHelp*>(context);
    window_goto(m.w, m.row, 1);
    clear_to_window_end(m.w);
    if (m.help) {
        close_window(m.help);
        m.help = nullptr;
        m.col += h.shift;
        h.shift = 0;
        return;
    }
    m.help = open_menu_help(m.w->top + m.row, kPlacementCols, h.subject, h.title);
    if (m.help) {
        // Never past the window's first column.
        h.shift = std::min(kHelpShift, m.col - 1);
        m.col -= h.shift;
    }
}

struct SavedCursor {
    int row = 0;
    int col = 0;
};

// The window of the notices the store opens while it pages.
struct MenuState {
    Window* notices[kWindowPool] = {};
    SavedCursor notice_cursors[kWindowPool] = {};
    int notice_count = 0;
};
MenuState g_menus;

// The main frame is the oldest open window.
const Window* main_frame() {
    const Window* w = window_pool().top_window;
    while (w && w->older) w = w->older;
    return w;
}

// A paging step may open the notice in the middle of a row being painted
// from the screen cursor on; closing it puts that cursor back.
void open_notice(const char* text) {
    SavedCursor at;
    read_cursor(&at.row, &at.col);
    const Window* frame = main_frame();
    const int rows = frame ? frame->inner_rows : video_state().screen_rows;
    Window* w =
        open_window(true, rows / 2 - 1, kPlacementCols / 2 - 5, 3, 12, "", "", kClassQuestion);
    wprint(w, 1, 2, "%s", text);
    set_cursor_kind(kCursorHidden);
    if (g_menus.notice_count < kWindowPool) {
        g_menus.notice_cursors[g_menus.notice_count] = at;
        g_menus.notices[g_menus.notice_count++] = w;
    }
    notice_drawn();
}

void close_notice() {
    if (g_menus.notice_count == 0) return;
    Window* w = g_menus.notices[--g_menus.notice_count];
    const SavedCursor at = g_menus.notice_cursors[g_menus.notice_count];
    restore_cursor_kind();
    close_window(w);
    move_cursor(at.row, at.col);
}

}  // namespace

void draw_menu_items(Window* w, int first_row, int col, int step, const char* items, int count,
                     int selected, int bar_width) {
    if (!w) return;
    const MenuItems m = parse_items(items);
    const int width = std::clamp(bar_width, 0, kPrintBuffer - 1);
    for (int i = 1; i <= std::min(count, m.count); ++i) {
        char bar[kPrintBuffer];
        std::memset(bar, ' ', width);
        bar[width] = '\0';
        if (width > 1)
            std::memcpy(bar + 1, m.item[i - 1].label, std::min(m.item[i - 1].length, width - 1));
        set_attr(w, i == selected ? kSelField : kSelNormal);
        wprint(w, first_row + step * (i - 1), col, "%s", bar);
    }
    set_attr(w, kSelNormal);
}

int popup_menu(int top, int left, const char* title, const char* question, const char* items,
               char default_key, char help_subject, Window** out) {
    if (!title) title = "";
    if (!question) question = "";
    MenuRun m{};
    m.items_text = items;
    m.items = parse_items(items);
    m.selected = default_item(m.items, default_key);
    const int title_len = static_cast<int>(std::strlen(title));
    const int question_len = static_cast<int>(std::strlen(question));
    const int inner = std::max({title_len + 4, m.items.widest, question_len}) + 2;
    if (left == 0) left = kPlacementCols - inner - 10;
    m.row = question_len ? 3 : 1;
    m.col = 1;
    m.step = 1;
    m.bar = inner;
    m.w = open_window(true, top, left, m.items.count + m.row + 1, inner + 2, title, "<Esc>",
                      kClassMenus);
    set_cursor_kind(kCursorHidden);
    if (question_len) wprint(m.w, 1, 2, "@c[%d]%s", kSelHighlight, question);

    PopupHelp help{top + m.items.count + 2, left + inner - 3, help_subject, title};
    const int chosen = run_menu(m, toggle_popup_help, &help);
    finish_menu(m);
    if (out) *out = m.w;
    return chosen;
}

int window_menu(Window* w, int row, int col, const char* help_title, const char* items,
                char default_key, char help_key, char help_subject, int* bar) {
    MenuRun m{};
    m.w = w;
    m.follows_terminal = bar != nullptr;
    m.items_text = items;
    m.items = parse_items(items);
    m.selected = default_item(m.items, default_key);
    m.row = row;
    m.col = col;
    m.step = 2;
    m.bar = m.items.widest + 2;
    m.help_key = help_key;
    set_cursor_kind(kCursorHidden);

    WindowHelp help{help_subject, help_title ? help_title : "", 0};
    const int chosen = run_menu(m, toggle_window_help, &help);
    if (m.help) close_window(m.help);
    finish_menu(m);
    if (bar) *bar = m.selected;
    return chosen;
}

Window* open_error_box(const char* text) {
    if (!text) text = "";
    // A longer message is cut so that its box stays on the screen.
    char shown[kErrorTextMax + 1];
    const int length = std::min(static_cast<int>(std::strlen(text)), kErrorTextMax);
    std::memcpy(shown, text, length);
    shown[length] = '\0';
    const VideoState& v = video_state();
    Window* w = open_window(true, v.screen_rows / 2 - 1, kPlacementCols / 2 - (length + 4) / 2, 3,
                            length + 4, "ERROR", "<space>", kClassError);
    set_cursor_kind(kCursorHidden);
    // Selector 4 changes nothing: the message stays in the class's Normal.
    wprint(w, 1, 2, "@c[%d]%s", 4, shown);
    return w;
}

// Like the notice, the box may come up in the middle of a row being painted.
void error_box(const char* text) {
    SavedCursor at;
    read_cursor(&at.row, &at.col);
    Window* w = open_error_box(text);
    beep();
    get_command_key(w, 1, w ? w->inner_cols : 0, nullptr);
    restore_cursor_kind();
    close_window(w);
    move_cursor(at.row, at.col);
}

void install_report_windows() {
    ReportHooks hooks;
    hooks.error_box = error_box;
    hooks.notice_open = open_notice;
    hooks.notice_close = close_notice;
    set_report_hooks(hooks);
}

void reset_menus() {
    g_menus = MenuState{};
}
