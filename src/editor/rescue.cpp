// Unsaved work at a forced end: the typed characters still held are put into
// the text, then every open file whose text changed since it was loaded or
// saved is written to a new file beside it (the printer's to LST.SAV in the
// current directory), created exclusively with the original's permissions;
// when that directory cannot take it whole, in $HOME, else $TMPDIR, readable
// by the user alone. A copy that fails is deleted; the report names only
// copies written whole, or says that none could be. Nothing is shown: the
// terminal may be gone.
#include "editor/rescue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/deletion.h"
#include "editor/editor.h"
#include "platform/report.h"
#include "platform/shown_text.h"
#include "store/edit.h"
#include "store/save.h"
#include "store/slots.h"

namespace {

constexpr int kMaxNumbered = 100;
constexpr int kEntryMax = 255;  // bytes of one directory entry's name
constexpr unsigned kNewFileMode = 0600;

RescueState g_rescue;

// The format with each %s replaced by the next name, its control bytes
// shown escaped: standard error is often the terminal.
void add_line(const char* format, const char* a, const char* b) {
    if (g_rescue.count >= kSlotCount) return;
    char* line = g_rescue.lines[g_rescue.count++];
    const char* names[2] = {a, b};
    int next = 0;
    size_t w = 0;
    const size_t room = RescueState::kLineMax;
    for (const char* f = format; *f && w + 1 < room; ++f) {
        if (f[0] == '%' && f[1] == 's' && next < 2) {
            w += shown_text(names[next++], line + w, room - w);
            ++f;
        } else {
            line[w++] = *f;
        }
    }
    line[w] = '\0';
}

// The directories a copy may go to, in order, the file's own first; "" is
// the current directory.
int rescue_dirs(const char* own, char dirs[3][kPathMax]) {
    int n = 0;
    std::snprintf(dirs[n++], kPathMax, "%s", own);
    const char* home = std::getenv("HOME");
    const char* tmp = std::getenv("TMPDIR");
    for (const char* d : {home, tmp && *tmp ? tmp : "/tmp"}) {
        if (!d || !*d) continue;
        const size_t len = std::strlen(d);
        if (len + 2 > static_cast<size_t>(kPathMax)) continue;
        std::snprintf(dirs[n++], kPathMax, "%s%s", d, d[len - 1] == '/' ? "" : "/");
    }
    return n;
}

// A copy in dir under the first free numbered name, every byte written and
// the file closed. Else nothing is left of it and *err says why (EEXIST only
// when every number is taken).
bool write_copy_in(const char* dir, const char* name, unsigned mode, char* saved_as, int* err) {
    *err = EEXIST;
    for (int n = 0; n < kMaxNumbered && *err == EEXIST; ++n) {
        char copy[kNameMax];
        if (!rescue_name(name, n, copy, sizeof copy)) {
            *err = kInvalidName;
            return false;
        }
        const Handle h = create_exclusive_file(dir, copy, err, mode);
        if (h == 0) continue;
        const bool written = write_text_to(h) == 1;
        *err = written ? kDiskFull : write_block_error();  // a close that fails: as a full disk
        if (close_file(h) && written) {
            join_path(saved_as, dir, copy);
            return true;
        }
        delete_file(dir, copy);  // a short copy must not pass for the text
        return false;
    }
    return false;
}

void write_rescue_copy() {
    const StoreState& s = store_state();
    const FileSlot& slot = s.slots[s.current_slot];
    if (slot.name[0] == '\0') return;
    // The printer's text has no file beside which to go: LST.SAV here.
    const bool printer = std::strcmp(slot.name, "LST:") == 0;
    const char* stem = printer ? "LST" : slot.name;
    char original[kPathMax];
    if (!join_path(original, slot.path, slot.name))
        std::snprintf(original, kPathMax, "%s", slot.name);
    const int mode = printer ? -1 : file_mode(original);
    char dirs[3][kPathMax];
    const int count = rescue_dirs(printer ? "" : slot.path, dirs);
    int err = 0;
    for (int i = 0; i < count; ++i) {
        // Outside its own directory the copy may be in a shared place, where
        // the original's permissions would show it to others.
        const unsigned copy_mode = i == 0 && mode >= 0 ? unsigned(mode) : kNewFileMode;
        char saved_as[kPathMax];
        if (write_copy_in(dirs[i], stem, copy_mode, saved_as, &err)) {
            add_line(printer ? "toq: the unsaved printer text (%s) is in %s\n"
                             : "toq: the unsaved text of %s is in %s\n",
                     original, saved_as);
            return;
        }
    }
    char why[96];
    add_line(printer ? "toq: the unsaved printer text (%s) could not be saved: %s\n"
                     : "toq: the unsaved text of %s could not be saved: %s\n",
             original, disk_error_text(err, why, sizeof why));
}

}  // namespace

RescueState& rescue_state() {
    return g_rescue;
}

void reset_rescue() {
    g_rescue = RescueState{};
}

bool rescue_name(const char* name, int n, char* out, int size) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, n == 0 ? ".SAV" : ".%d.SAV", n);
    const int room = kEntryMax - static_cast<int>(std::strlen(suffix));
    const int stem = std::min(static_cast<int>(std::strlen(name)), room);
    const int len = std::snprintf(out, static_cast<size_t>(size), "%.*s%s", stem, name, suffix);
    return len > 0 && len < size;
}

void save_unsaved_files(int /*sig*/) {
    EditorState& e = editor();
    View& v = e.view;
    // Outside the editing loop no text is open.
    if (!view_window(v)) return;
    set_report_hooks(ReportHooks{});

    commit_pending_deletion(v);
    StoreState& s = store_state();
    (void)pending_flush(&s.pending, &cur_pos(kCurrent));  // nothing more to try

    if (s.slots[s.current_slot].changed) write_rescue_copy();
    const int first = s.current_slot;
    for (int i = 0; i <= s.last_slot; ++i) {
        if (i == first || !s.slots[i].changed) continue;
        // A slot the swap file cannot bring back is passed over, not written
        // half-switched.
        if (switch_to_file(&v, i)) write_rescue_copy();
    }
}

void report_rescues() {
    for (int i = 0; i < g_rescue.count; ++i) write_standard_error(g_rescue.lines[i]);
}
