// Several files on screen: the Other menu, the loading of a further file with
// the window it gets, the window hand-over of a switch, split and zoom, the
// divider, and the windows of the files that stay when one closes. In split
// mode the panes show the two most recently used files.
#include "editor/other_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/status_line.h"
#include "editor/view.h"
#include "platform/files.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save.h"
#include "store/slots.h"
#include "store/swap.h"
#include "ui/chooser.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// The layout has two panes, whatever the pane count of TOQ.CFG says.
constexpr int kPanes = 2;
constexpr int kEditTop = 3;
constexpr int kDividerHighest = 6;  // Resize moves the divider no higher
constexpr int kDividerGap = 3;      // ... and no lower than R - 3
constexpr uint8_t kHandle = 18;
constexpr int kItemsBytes = 1200;
constexpr const char* kNoMoreSlots = "No more file slots";

enum OtherChoice { kEsc = 0, kOpen = 1, kZoom = 2, kResize = 3, kFirstFile = 6 };

StoreState& st() {
    return store_state();
}
int screen_rows() {
    return video_state().screen_rows;
}
int screen_cols() {
    return video_state().screen_cols;
}
bool split_mode() {
    return setup().split_screen != 0;
}
int file_count() {
    return st().last_slot + 1;
}
// From TOQ.CFG unchecked, or stored on a taller screen: each layout clamps
// it to the screen it has, and the setting stays as it is.
int divider() {
    return std::clamp<int>(setup().split_row, 5, screen_rows() - kDividerGap);
}

Window* window_of(int k) {
    View probe;
    probe.window = st().slots[k].window;
    return view_window(probe);
}
int16_t number_of(Window* w) {
    View probe;
    set_view_window(probe, w);
    return static_cast<int16_t>(probe.window);
}

void zoom_geometry(Window* w) {
    move_window(w, kEditTop, 0, screen_rows() - 1, screen_cols() + 2);
}
void upper_geometry(Window* w) {
    move_window(w, kEditTop, 0, divider() - 2, screen_cols() + 2);
}
void lower_geometry(Window* w) {
    const int d = divider();
    move_window(w, d, 0, screen_rows() - d + 2, screen_cols() + 2);
}
Window* open_lower_pane(const char* title) {
    const int d = divider();
    Window* w = open_window(false, d, 0, screen_rows() - d + 2, screen_cols() + 2, title, "",
                            kClassMainEdit);
    set_attr(w, kSelNormal);
    return w;
}

// The upper pane's frame first: the lower pane's title stands on the
// divider row they share.
void redraw_frames() {
    for (int upper = 1; upper >= 0; --upper) {
        for (int i = 0; i <= st().last_slot; ++i) {
            Window* w = window_of(i);
            if (w && (w->top == kEditTop) == (upper == 1)) redraw_frame(w);
        }
    }
}

void blank(const View& v) {
    Window* w = view_window(v);
    window_goto(w, 1, 1);
    clear_to_window_end(w);
}

using Painter = void (*)(View& v, int selector);

// Paints slot k in its own window with the selector and comes back to the
// current file; the ages stay as they are.
void paint_slot(View& v, int k, int selector, Painter paint = repaint_view) {
    const int from = st().current_slot;
    if (k == from) {
        paint(v, selector);
        return;
    }
    if (!stash_current(&v)) return;
    if (!switch_slot(&v, k)) {
        switch_slot_retrying(&v, from);
        return;
    }
    paint(v, selector);
    if (stash_current(&v) && switch_slot_retrying(&v, from)) return;
    // Stuck on k: it is the current file now, and the ages say so.
    age_for_switch(st().current_slot);
    paint(v, kSelNormal);
}

// The slot whose pane a further file takes: the one reached by older_slot
// (pane count - 1) times; -1 when that slot shows nothing.
int pane_to_take() {
    int k = st().current_slot;
    for (int i = 1; i < kPanes && k >= 0; ++i) k = older_slot(k);
    return k >= 0 && st().slots[k].window != 0 ? k : -1;
}

// Every window on screen moved to the geometry of its place (one window in
// zoom mode or with one shown, else the upper pane or the lower) and
// painted, the current file's last.
void paint_windows(View& v, Painter paint) {
    StoreState& S = st();
    int shown = 0;
    for (int i = 0; i <= S.last_slot; ++i) shown += S.slots[i].window != 0 ? 1 : 0;
    if (!split_mode() || shown < 2) {
        release_other_windows(v);
        zoom_geometry(view_window(v));
        paint(v, kSelNormal);
        return;
    }
    for (int i = 0; i <= S.last_slot; ++i) {
        Window* w = window_of(i);
        if (!w) continue;
        if (w->top == kEditTop) {
            upper_geometry(w);
        } else {
            lower_geometry(w);
        }
    }
    for (int i = 0; i <= S.last_slot; ++i) {
        if (S.slots[i].window != 0 && i != S.current_slot) paint_slot(v, i, kSelHighlight, paint);
    }
    paint(v, kSelNormal);
    redraw_frames();
}

// ---- a further file -------------------------------------------------------

enum HandKind { kHandZoom, kHandNewPane, kHandTaken };

// What the window choice changed, so that a failed load can take it back.
struct Handover {
    HandKind kind = kHandZoom;
    Window* window = nullptr;  // the new file's window
    int from_slot = -1;        // kHandTaken: the slot whose pane it was
};

Handover choose_window(View& v, const char* name) {
    StoreState& S = st();
    Handover h;
    const int taken = pane_to_take();
    if (split_mode() && file_count() < kPanes) {
        Window* upper = view_window(v);
        upper_geometry(upper);
        repaint_view(v, kSelHighlight);
        h.window = open_lower_pane(name);
        if (h.window) {
            h.kind = kHandNewPane;
            set_view_window(v, h.window);
            return h;
        }
        zoom_geometry(upper);  // no window left in the pool: one window, as in zoom mode
    } else if (split_mode() && taken >= 0) {
        repaint_in_place(v, kSelHighlight);
        h.kind = kHandTaken;
        h.from_slot = taken;
        h.window = window_of(taken);
        S.slots[taken].window = 0;
        set_view_window(v, h.window);
        return h;
    }
    h.window = view_window(v);
    S.slots[S.current_slot].window = 0;
    return h;
}

// After a load that failed and was taken out again: every window as before.
void give_back(View& v, const Handover& h) {
    StoreState& S = st();
    FileSlot& cur = S.slots[S.current_slot];
    if (cur.window == 0) {
        cur.window = static_cast<int16_t>(v.window);
    } else {
        v.window = cur.window;
    }
    if (h.kind == kHandNewPane) {
        release_window(h.window);
        zoom_geometry(view_window(v));
    } else if (h.kind == kHandTaken) {
        S.slots[h.from_slot].window = number_of(h.window);
        paint_slot(v, h.from_slot, kSelHighlight);
    }
    set_window_text(view_window(v), cur.name, "");
    redraw_frames();
    redraw_status_area();
    repaint_view(v, kSelNormal);
}

// Stash, room, a new slot after the current one, the load. 0 when nothing
// was loaded; the new slot is then gone again and the file that was current
// is current once more.
int load_slot(View& v, const char* dir, const char* name) {
    StoreState& S = st();
    Window* notice = open_loading_notice();
    const int from = S.current_slot;
    bool ready = stash_current(&v) != 0;
    while (ready && room_after_current() < static_cast<uint32_t>(S.swap_buffer_size)) {
        if (page_out_before() == 0) break;
    }
    if (ready && room_after_current() == 0) report_message(kMsgOutOfSwap);
    if (ready && (room_after_current() == 0 || !insert_slot())) {
        switch_slot_retrying(&v, from);  // the stashed file comes back
        ready = false;
    }
    if (!ready) {
        close_windows_to(notice);
        restore_cursor_kind();
        return 0;
    }
    for (int i = 0; i <= S.last_slot; ++i) S.slots[i].age += 1;
    FileSlot& slot = S.slots[S.current_slot];
    slot.age = 0;
    slot.window = static_cast<int16_t>(v.window);
    std::snprintf(slot.path, sizeof slot.path, "%s", dir);
    std::snprintf(slot.name, sizeof slot.name, "%s", name);
    View fresh;
    fresh.window = v.window;
    v = fresh;
    const int loaded = load_file(&v);
    close_windows_to(notice);
    restore_cursor_kind();
    if (!loaded) close_current_file(&v);
    return loaded;
}

// ---- the Other menu -------------------------------------------------------

void append_text(char* out, size_t size, const char* text) {
    const size_t n = std::strlen(out);
    if (n + 1 < size) std::snprintf(out + n, size - n, "%s", text);
}

void build_other_items(char* out, size_t size) {
    std::snprintf(out, size, "Open other file,Zoom (in/out),Resize window,Help,");
    for (int d = 0; d <= st().last_slot; ++d) {
        if (d == st().current_slot) continue;
        char item[kSlotItemBytes];
        slot_item(d, item, sizeof item);
        append_text(out, size, ",");
        append_text(out, size, item);
    }
}

// 1 when a file was opened (the menu is closed either way).
int open_other_file(View& v, Window* menu) {
    if (file_count() >= kSlotCount) {
        report_error(kNoMoreSlots);
        close_windows_to(menu);
        return 0;
    }
    char dir[kPathMax] = {};
    char name[kOutNameSize] = {};
    Window* chooser = choose_file(6, 5, "OPEN OTHER FILE", dir, name, false);
    close_windows_to(menu);
    if (!chooser) return 0;
    (void)load_into_new_slot(v, dir, name);  // a failed load has had its message
    return 1;
}

void resize_windows(View& v) {
    Window* box =
        open_window(true, 1, 22, 3, 38, "Resize Windows", "<Esc> when done", kClassQuestion);
    wprint(box, 1, 2, "Use cursor keys to adjust divider");
    Window* frame = editor().frame;
    const int rows = screen_rows();
    int d = divider();
    window_goto(frame, d, 1);
    put_char(frame, kHandle);
    for (;;) {
        const uint8_t k = read_raw_key(frame, d, 1);
        if (k == KEY_ESC) break;
        if (k == KEY_UP && d > kDividerHighest) {
            window_scroll(frame, 2, kEditTop + 1, 1, rows, screen_cols(), 1);
            --d;
        } else if (k == KEY_DOWN && d < rows - kDividerGap) {
            window_scroll(frame, 3, kEditTop + 1, 1, rows, screen_cols(), 1);
            ++d;
        }
    }
    close_windows_to(box);
    setup().split_row = static_cast<uint16_t>(d);
    lay_out_panes(v);
}

}  // namespace

Window* open_loading_notice() {
    Window* w = open_window(true, 15, kPlacementCols / 2 - 7, 3, 16, "", "", kClassQuestion);
    wprint(w, 1, 2, "@c[%d]Loading File", kSelNormal);
    set_cursor_kind(kCursorHidden);
    notice_drawn();
    return w;
}

void slot_item(int d, char* out, int size) {
    const FileSlot& slot = st().slots[d];
    char where[kPathMax + kNameMax];
    std::snprintf(where, sizeof where, "%s%s", slot.path, slot.name);
    // A comma would split the menu item; a long path shows its end.
    for (char* p = where; *p; ++p) {
        if (*p == ',') *p = ';';
    }
    const size_t n = std::strlen(where);
    const size_t room = static_cast<size_t>(kSlotItemShown - 2);
    if (n > room) {
        std::snprintf(out, static_cast<size_t>(size), "%d %c%s", d, kPathCutMarker,
                      where + n - room + 1);
    } else {
        std::snprintf(out, static_cast<size_t>(size), "%d %s", d, where);
    }
}

int load_into_new_slot(View& v, const char* dir, const char* name) {
    if (file_count() >= kSlotCount) {
        report_error(kNoMoreSlots);
        return 0;
    }
    const Handover h = choose_window(v, name);
    if (!load_slot(v, dir, name)) {
        give_back(v, h);
        return 0;
    }
    init_view(v);
    set_window_text(view_window(v), name, "");
    redraw_frames();
    return 1;
}

int switch_to_slot(View& v, int k) {
    StoreState& S = st();
    const int from = S.current_slot;
    if (k == from || k < 0 || k > S.last_slot) return 0;
    int gave = -1;  // the slot whose window k takes
    if (split_mode()) repaint_in_place(v, kSelHighlight);
    if (S.slots[k].window == 0) {
        const int taken = split_mode() ? pane_to_take() : -1;
        gave = taken >= 0 ? taken : from;
        S.slots[k].window = gave == from ? static_cast<int16_t>(v.window) : S.slots[gave].window;
        S.slots[gave].window = 0;
    }
    if (!switch_to_file(&v, k)) {
        if (gave >= 0) {
            S.slots[gave].window = S.slots[k].window;
            S.slots[k].window = 0;
            v.window = S.slots[from].window;
        }
        if (split_mode()) repaint_in_place(v, kSelNormal);
        return 0;
    }
    if (gave >= 0) {
        set_window_text(view_window(v), S.slots[k].name, "");
        redraw_frames();
        blank(v);
    }
    redraw_status_area();
    status_write(cur_pos(kCurrent).line, v.col);
    repaint_view(v, kSelNormal);
    return 1;
}

void split_windows(View& v) {
    StoreState& S = st();
    release_other_windows(v);
    if (file_count() < 2) return;
    upper_geometry(view_window(v));
    repaint_view(v, kSelNormal);
    const int other = older_slot(S.current_slot);
    if (other < 0) return;
    Window* lower = open_lower_pane(S.slots[other].name);
    if (!lower) return;
    S.slots[other].window = number_of(lower);
    paint_slot(v, other, kSelHighlight);
}

void zoom_window(View& v) {
    release_other_windows(v);
    zoom_geometry(view_window(v));
    repaint_view(v, kSelNormal);
}

void lay_out_panes(View& v) {
    paint_windows(v, repaint_view);
}

void fit_windows_to_screen(View& v) {
    paint_windows(v, repaint_fitted);
}

int close_file_in_windows(View& v) {
    StoreState& S = st();
    Window* closed = view_window(v);
    if (close_current_file(&v)) return 1;
    Window* mine = view_window(v);
    if (closed && closed != mine) {
        // The closed file's pane goes to the most recently used file that
        // is not on screen, or, with none, the other pane takes the room.
        int heir = -1;
        for (int i = 0; i <= S.last_slot; ++i) {
            if (S.slots[i].window == 0 && (heir < 0 || S.slots[i].age < S.slots[heir].age))
                heir = i;
        }
        if (split_mode() && heir >= 0) {
            S.slots[heir].window = number_of(closed);
            set_window_text(closed, S.slots[heir].name, "");
            paint_slot(v, heir, kSelHighlight);
        } else {
            release_window(closed);
            zoom_geometry(mine);
        }
    }
    set_window_text(mine, S.slots[S.current_slot].name, "");
    redraw_frames();
    redraw_status_area();
    repaint_view(v, kSelNormal);
    return 0;
}

void release_other_windows(const View& v) {
    StoreState& S = st();
    for (int i = 0; i <= S.last_slot; ++i) {
        if (S.slots[i].window == 0 || S.slots[i].window == v.window) continue;
        release_window(window_of(i));
        S.slots[i].window = 0;
    }
}

void open_listed_files(View& v, char** names, int count, const long* lines) {
    int opened = 0;
    for (int i = 0; i < count; ++i) {
        char dir[kPathMax] = {};
        char name[kOutNameSize] = {};
        if (!names[i] || std::strlen(names[i]) >= static_cast<size_t>(kPathMax) ||
            !resolve_name(names[i], dir, name)) {
            show_disk_error(kInvalidName);
            continue;
        }
        if (file_count() >= kSlotCount) {
            report_error(kNoMoreSlots);
            break;
        }
        if (!load_into_new_slot(v, dir, name)) continue;
        ++opened;
        if (lines) start_at_line(v, lines[i]);
    }
    if (opened > 0) (void)switch_to_slot(v, 0);  // a refusal has had its message
}

void other_command(View& v, int /*count*/) {
    for (;;) {
        char items[kItemsBytes];
        build_other_items(items, sizeof items);
        Window* menu = nullptr;
        const int choice = popup_menu(3, 0, "OTHER FILE", "", items, 'O', 'O', &menu);
        if (choice == kOpen) {
            if (open_other_file(v, menu)) return;
            continue;
        }
        close_windows_to(menu);
        if (choice == kEsc) return;
        if (choice == kZoom) {
            setup().split_screen = split_mode() ? 0 : 1;
            if (split_mode()) {
                split_windows(v);
            } else {
                zoom_window(v);
            }
            return;
        }
        if (choice == kResize) {
            if (split_mode()) resize_windows(v);
            return;
        }
        if (choice >= kFirstFile) {
            const int i = choice - kFirstFile;
            (void)switch_to_slot(v, i < st().current_slot ? i : i + 1);
            return;
        }
    }
}
