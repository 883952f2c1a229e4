// The file chooser and its path state. Directory names are Linux paths: "/"
// separates, there are no drives, and names keep their whole length and case.
// Names reach the screen cell by cell, never through wprint's markup, so a
// name holding "@" shows as it is.
#include "ui/chooser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/memory.h"
#include "platform/path_kind.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/field.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int kFieldColumn = 10;  // after "Path: " and "File: " at column 4
constexpr int kListRow = 4;
constexpr const char* kChooserPrompt = "Ctrl-PgDn for new dir; Ctrl-Home for current dir";

alignas(4) uint8_t g_own_listing[kListingBytes];
PathState g_paths;

// The directory as the start of a path: "" stays "" (the system's current
// directory), and a "/" is added unless it ends in one.
std::string dir_prefix(const char* dir) {
    std::string s = dir;
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

void copy_text(char* out, size_t size, const std::string& s) {
    const size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_printer_name(const std::string& t) {
    std::string low;
    for (char c : t) low += lower(c);
    return low == "lst:" || low == "prn:" || low == "prn";
}

// Cells at a window position, never past its right edge and without markup.
void put_cells(const Window* w, int row, int col, const uint8_t* cells, int count) {
    window_goto(w, row, col);
    for (int i = 0; i < count && col + i <= w->inner_cols; ++i) window_put_char(w, cells[i]);
}

// ---- the listing ----------------------------------------------------------

struct Listing {
    uint8_t* base = nullptr;
    uint32_t* index = nullptr;  // count sorted record offsets
    int count = 0;
    int rows = 0;   // list rows of four
    int first = 0;  // first list row shown
};

// Memory given by set_listing_memory, else the store's swap buffer once the
// store is laid out, else ours.
uint8_t* listing_memory(uint32_t* size) {
    if (g_paths.listing) {
        *size = g_paths.listing_size;
        return g_paths.listing;
    }
    const StoreState& st = store_state();
    if (st.swap_buffer != 0 && st.swap_buffer_size > 0) {
        *size = static_cast<uint32_t>(st.swap_buffer_size);
        return mem_at(st.swap_buffer);
    }
    *size = kListingBytes;
    return g_own_listing;
}

// Records up from the start, offsets down from the end, until they would meet.
void build_listing(Listing* l) {
    PathState& ps = g_paths;
    uint32_t size = 0;
    l->base = listing_memory(&size);
    const uintptr_t start = reinterpret_cast<uintptr_t>(l->base);
    const uintptr_t end = (start + size) & ~uintptr_t{3};
    uint32_t* top = reinterpret_cast<uint32_t*>(end);
    const uint32_t room = end > start ? static_cast<uint32_t>(end - start) : 0;
    uint32_t used = 0;
    int count = 0;

    const std::string pattern = dir_prefix(ps.browse_dir) + ps.mask;
    FindEntry e;
    bool full = false;
    for (int err = find_first(pattern.c_str(), kAttrDirectory, &e); err == 0; err = find_next(&e)) {
        const uint32_t need = static_cast<uint32_t>(std::strlen(e.name)) + 2;
        if (full || used + need + 4u * (count + 1) > room) {
            full = true;  // read on to the end, so that the search is closed
            continue;
        }
        uint8_t* rec = l->base + used;
        rec[0] = e.attr == kAttrDirectory ? kListDirectory : kListOther;
        std::memcpy(rec + 1, e.name, need - 1);
        top[-(count + 1)] = used;
        used += need;
        ++count;
    }
    l->index = top - count;
    l->count = count;
    l->rows = (count + kListColumns - 1) / kListColumns;
    l->first = 0;
    const uint8_t* base = l->base;
    std::sort(l->index, l->index + count, [base](uint32_t a, uint32_t b) {
        return std::strcmp(reinterpret_cast<const char*>(base + a),
                           reinterpret_cast<const char*>(base + b)) < 0;
    });
}

// The 15 cells of one entry: 14 for the name, one between columns.
void entry_cells(const uint8_t* rec, uint8_t cells[kListColumnStep]) {
    std::memset(cells, ' ', kListColumnStep);
    const char* name = reinterpret_cast<const char*>(rec + 1);
    const int length = static_cast<int>(std::strlen(name)) + (rec[0] == kListDirectory ? 1 : 0);
    const int shown = std::min(length, kListNameCells);
    for (int i = 0; i < shown; ++i) cells[i] = name[i] ? static_cast<uint8_t>(name[i]) : '/';
    if (length > kListNameCells) cells[kListNameCells - 1] = kListCutMarker;
}

int visible_rows(const Window* w) {
    return w->inner_rows - (kListRow - 1);
}

void draw_list_row(const Window* w, const Listing& l, int list_row, int window_row) {
    window_goto(w, window_row, 1);
    for (int j = 0; j < kListColumns; ++j) {
        const int i = list_row * kListColumns + j;
        if (list_row < 0 || i >= l.count) break;
        uint8_t cells[kListColumnStep];
        entry_cells(l.base + l.index[i], cells);
        put_cells(w, window_row, kListFirstColumn + kListColumnStep * j, cells, kListColumnStep);
    }
    clear_to_line_end(w);
}

void draw_list(const Window* w, const Listing& l) {
    const int visible = visible_rows(w);
    for (int i = 0; i < visible; ++i) {
        const int r = l.first + i;
        draw_list_row(w, l, r < l.rows ? r : -1, kListRow + i);
    }
}

void scroll_list(const Window* w, Listing* l, int key) {
    const int visible = visible_rows(w);
    if (visible <= 0) return;
    switch (key) {
        case KEY_DOWN:
            if (l->first + visible >= l->rows) return;
            ++l->first;
            window_scroll(w, 2, kListRow, 1, w->inner_rows, w->inner_cols, 1);
            draw_list_row(w, *l, l->first + visible - 1, w->inner_rows);
            return;
        case KEY_UP:
            if (l->first == 0) return;
            --l->first;
            window_scroll(w, 3, kListRow, 1, w->inner_rows, w->inner_cols, 1);
            draw_list_row(w, *l, l->first, kListRow);
            return;
        case KEY_PGUP:
            l->first = std::max(0, l->first - visible);
            break;
        case KEY_PGDN:
            if (l->first + visible >= l->rows) return;
            l->first = std::min(l->first + visible, l->rows - visible);
            break;
        default:
            return;
    }
    draw_list(w, *l);
}

// ---- the path line and the new path ---------------------------------------

// "Path: " and the directory with its mask; a path too long for the line
// shows its end.
void show_path_line(Window* w) {
    wprint(w, 1, kListFirstColumn, "@c[%d]Path:@c[%d] ", kSelHighlight, kSelNormal);
    const std::string path = dir_prefix(g_paths.browse_dir) + g_paths.mask;
    const int room = w->inner_cols - kFieldColumn + 1;
    std::string shown = path;
    if (room > 1 && static_cast<int>(path.size()) > room)
        shown = static_cast<char>(kPathCutMarker) + path.substr(path.size() - (room - 1));
    put_cells(w, 1, kFieldColumn, reinterpret_cast<const uint8_t*>(shown.data()),
              static_cast<int>(shown.size()));
    clear_to_line_end(w);
}

// The browsing directory without "." and empty parts or a closing "/".
std::string tidy_directory(const std::string& dir) {
    std::string out;
    size_t p = 0;
    while (p <= dir.size()) {
        size_t q = dir.find('/', p);
        if (q == std::string::npos) q = dir.size();
        const std::string part = dir.substr(p, q - p);
        if (!part.empty() && part != ".") {
            if (!out.empty() || dir[0] == '/') out += '/';
            out += part;
        }
        p = q + 1;
    }
    if (out.empty() && !dir.empty() && dir[0] == '/') out += '/';  // the root
    return out;
}

// A typed directory: absolute, or under the browsing directory.
std::string under_browsing(const std::string& typed) {
    return typed[0] == '/' ? typed : dir_prefix(g_paths.browse_dir) + typed;
}

// The new directory and mask a typed path names, or false.
bool take_new_path(const std::string& typed, std::string* dir, std::string* mask) {
    if (typed.empty()) return false;
    if (is_directory(under_browsing(typed).c_str())) {
        *dir = typed;
        *mask = "*.*";
    } else {
        const size_t slash = typed.rfind('/');
        if (slash == std::string::npos) return false;
        const std::string before = slash == 0 ? "/" : typed.substr(0, slash);
        if (!is_directory(under_browsing(before).c_str())) return false;
        *dir = before;
        *mask = typed.substr(slash + 1);
    }
    *dir = tidy_directory(under_browsing(*dir));
    return dir->size() < static_cast<size_t>(kPathMax) && !mask->empty() &&
           mask->size() < static_cast<size_t>(kMaskSize);
}

// ---- accepting a name -----------------------------------------------------

// A typed name as its directory, completed against the browsing directory, and
// its name; false when either would not fit the out buffers.
bool split_name(const std::string& t, std::string* dir, std::string* name) {
    const size_t slash = t.rfind('/');
    const std::string dir_part = slash == std::string::npos ? "" : t.substr(0, slash + 1);
    *name = slash == std::string::npos ? t : t.substr(slash + 1);
    *dir = !dir_part.empty() && dir_part[0] == '/' ? dir_part
                                                   : dir_prefix(g_paths.browse_dir) + dir_part;
    return dir->size() < static_cast<size_t>(kPathMax) &&
           name->size() < static_cast<size_t>(kOutNameSize);
}

bool accept_name(const char* typed, bool must_exist, char* out_dir, char* out_name) {
    char dir[kPathMax], name[kOutNameSize], path[kPathMax];
    if (!resolve_name(typed, dir, name) || !join_path(path, dir, name)) {
        show_disk_error(kInvalidName);
        return false;
    }
    const int err = test_open(path);
    if (err != 0 && err != kFileNotFound) {
        show_disk_error(err);
        return false;
    }
    if (err == kFileNotFound && must_exist) {
        show_disk_error(kFileNotFound);
        return false;
    }
    std::memcpy(out_dir, dir, std::strlen(dir) + 1);
    std::memcpy(out_name, name, std::strlen(name) + 1);
    return true;
}

void relist(Window* w, Listing* l) {
    build_listing(l);
    draw_list(w, *l);
}

}  // namespace

PathState& path_state() {
    return g_paths;
}

void reset_paths() {
    g_paths = PathState{};
    if (!current_dir(g_paths.browse_dir, kPathMax)) g_paths.browse_dir[0] = '\0';
}

void set_listing_memory(uint8_t* base, uint32_t size) {
    g_paths.listing = base;
    g_paths.listing_size = base ? size : 0;
}

bool is_directory(const char* path) {
    if (!path || !*path) return false;
    if (std::strcmp(path, "/") == 0) return true;
    if (path[std::strlen(path) - 1] == '*') return false;
    return path_is_directory(path);
}

bool resolve_name(const char* typed, char* out_dir, char* out_name) {
    out_dir[0] = out_name[0] = '\0';
    const std::string whole = typed ? typed : "";
    const size_t from = whole.find_first_not_of(' ');
    const std::string t =
        from == std::string::npos ? "" : whole.substr(from, whole.find_last_not_of(' ') + 1 - from);
    std::string dir, name;
    // Linux names may start or end with blanks: a name as it stands in the
    // directory (as the list shows it) is that file, not a new one.
    if (t != whole && split_name(whole, &dir, &name) && !name.empty() &&
        path_exists((dir + name).c_str())) {
        copy_text(out_dir, kPathMax, dir);
        copy_text(out_name, kOutNameSize, name);
        return true;
    }
    if (is_printer_name(t)) {
        copy_text(out_name, kOutNameSize, "LST:");
        return true;
    }
    if (!split_name(t, &dir, &name)) return false;
    copy_text(out_dir, kPathMax, dir);
    copy_text(out_name, kOutNameSize, name);
    return true;
}

bool ask_new_path(Window* w) {
    if (!w) return false;
    window_goto(w, 2, kFieldColumn);
    clear_to_line_end(w);
    // A path too long for the field starts from the browsing directory itself.
    std::string start = dir_prefix(g_paths.browse_dir) + g_paths.mask;
    if (start.size() > static_cast<size_t>(kNameField)) start = std::string("./") + g_paths.mask;
    char text[kNameField + 1];
    copy_text(text, sizeof text, start);
    for (;;) {
        window_goto(w, 1, kFieldColumn);
        const int r = edit_field(w, kNameField, text, false);
        if (r == 0 && text[0]) return false;
        std::string dir, mask;
        if (take_new_path(text, &dir, &mask)) {
            copy_text(g_paths.browse_dir, kPathMax, dir);
            copy_text(g_paths.mask, kMaskSize, mask);
            return true;
        }
        report_error("Invalid Path");
    }
}

Window* choose_file(int top, int left, const char* title, char* out_dir, char* out_name,
                    bool must_exist) {
    const int height = video_state().screen_rows - top - 1;
    Window* w =
        open_window(true, top, left, height, kChooserWidth, title, kChooserPrompt, kClassFileNames);
    if (!w) return nullptr;
    show_path_line(w);
    Listing list;
    relist(w, &list);

    char text[kNameField + 1];
    copy_text(text, sizeof text, g_paths.kept_name);
    for (;;) {
        wprint(w, 2, kListFirstColumn, "@c[%d]File: ", kSelHighlight);
        const int k = edit_field(w, kNameField, text, true);
        if (k == 0 || (k == 1 && text[0] == '\0')) break;
        if (k == 1) {
            if (!accept_name(text, must_exist, out_dir, out_name)) continue;
            if (setup().file_name_keep == 1)
                copy_text(g_paths.kept_name, sizeof g_paths.kept_name, text);
            return w;
        }
        if (k == KEY_CTRL_HOME) {
            if (!current_dir(g_paths.browse_dir, kPathMax)) g_paths.browse_dir[0] = '\0';
            show_path_line(w);
            relist(w, &list);
        } else if (k == KEY_CTRL_PGDN) {
            const bool moved = ask_new_path(w);
            show_path_line(w);
            if (moved) relist(w, &list);
        } else {
            scroll_list(w, &list, k);
        }
    }
    close_window(w);
    return nullptr;
}
