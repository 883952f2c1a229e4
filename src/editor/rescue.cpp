// Unsaved work at a forced end: the typed characters still held are put into
// the text, then every open file whose text changed since it was loaded or
// saved is written to its name + ".SAV" in its own directory. Nothing is
// shown: the terminal may be gone, and nobody would answer a message.
#include "editor/rescue.h"

#include <cstdio>
#include <cstring>

#include "editor/deletion.h"
#include "editor/editor.h"
#include "platform/report.h"
#include "store/edit.h"
#include "store/save.h"
#include "store/slots.h"
#include "store/store.h"

namespace {

void write_rescue_copy() {
    const StoreState& s = store_state();
    const FileSlot& slot = s.slots[s.current_slot];
    char name[kNameMax];
    if (slot.name[0] == '\0' || std::strcmp(slot.name, "LST:") == 0) return;
    if (!rescue_name(slot.name, name, sizeof name)) return;
    write_text(slot.path, name);
}

}  // namespace

bool rescue_name(const char* name, char* out, int size) {
    const int n = std::snprintf(out, static_cast<size_t>(size), "%s.SAV", name);
    return n > 0 && n < size;
}

void save_unsaved_files(int /*sig*/) {
    EditorState& e = editor();
    View& v = e.view;
    // Outside the editing loop no text is open.
    if (!view_window(v)) return;
    set_report_hooks(ReportHooks{});

    commit_pending_deletion(v);
    StoreState& s = store_state();
    pending_flush(&s.pending, &cur_pos(kCurrent));

    if (s.slots[s.current_slot].changed) write_rescue_copy();
    const int first = s.current_slot;
    for (int i = 0; i <= s.last_slot; ++i) {
        if (i == first || !s.slots[i].changed) continue;
        // A slot the swap file cannot bring back is passed over, not written
        // half-switched.
        if (switch_to_file(&v, i)) write_rescue_copy();
    }
}
