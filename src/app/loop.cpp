// The editing loop and its dispatcher with the table of every command key.
// Typed keys go to typing; every other key flushes the pending insert first
// (unless its row keeps it) and goes to the table. Around each key the undo
// step ends where the key does not carry it on (editor/history.h).
#include "app/loop.h"

#include <cstdio>

#include "commands/copy_move.h"
#include "commands/erase.h"
#include "commands/format.h"
#include "commands/locate.h"
#include "commands/write_append.h"
#include "config/setup_menu.h"
#include "dos/run.h"
#include "editor/deletion.h"
#include "editor/dropdown.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/markers.h"
#include "editor/motion.h"
#include "editor/other_file.h"
#include "editor/paste.h"
#include "editor/quit.h"
#include "editor/relayout.h"
#include "editor/status_line.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store/undo.h"
#include "ui/ascii_table.h"
#include "ui/help.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// ---- the command table ------------------------------------------------

enum CommandFlags : uint8_t {
    kNone = 0,
    kGoal = 1,           // goal_col = col afterwards
    kRow1 = 2,           // the command used row 1: show the command line again
    kKeepsDeletion = 4,  // the pending deletion grows instead of being committed
    kKeepsInsert = 8,    // the pending insert stays unflushed while it has room
};

using CountCommand = void (*)(View& v, int n);

struct Command {
    uint8_t key;
    CountCommand run;
    uint8_t flags;
};

void do_tab(View& v, int) {
    if (editor().insert_mode) {
        type_insert(v, typed_key(KEY_TAB));
    } else {
        next_blank(v);
    }
}

void do_open_line(View& v, int) {
    open_line(v);
}

void do_goto(View& v, int) {
    goto_command(v);
}

void do_toggle_insert(View&, int) {
    set_insert_mode(editor().insert_mode ? 0 : 1);
}

void do_next_line(View&, int) {
    next_command_line();
}

void do_quit(View& v, int) {
    EditorState& e = editor();
    int16_t ignored = 0;
    quit_command(v, &e.loop_exit, e.program_exit ? e.program_exit : &ignored);
}

void do_toggle_graphics(View&, int) {
    set_graphics_mode(editor().graphics ? 0 : 1);
}

void do_enter(View& v, int n) {
    if (editor().insert_mode || pos_byte(cur_pos(kCurrent)) == kEot) {
        break_line(v);
    } else {
        v.goal_col = 1;
        line_down(v, n);
    }
}

void do_insert_blank(View& v, int) {
    insert_blank(v);
}
void do_left(View& v, int n) {
    char_left(v, n);
}
void do_right(View& v, int n) {
    char_right(v, n);
}
void do_up(View& v, int n) {
    line_up(v, n);
}
void do_down(View& v, int n) {
    line_down(v, n);
}
void do_home(View& v, int) {
    line_start(v);
}
void do_end(View& v, int) {
    line_end(v);
}
void do_page_up(View& v, int n) {
    page_up(v, n);
}
void do_page_down(View& v, int n) {
    page_down(v, n);
}
void do_word_left(View& v, int n) {
    word_left(v, n);
}
void do_word_right(View& v, int n) {
    word_right(v, n);
}
void do_view_right(View& v, int n) {
    scroll_view_right(v, n);
}
void do_view_left(View& v, int n) {
    scroll_view_left(v, n);
}
void do_text_up(View& v, int n) {
    scroll_lines_up(v, n);
}
void do_text_down(View& v, int n) {
    scroll_lines_down(v, n);
}

// Every key with a command. Keys not listed (Esc, the other control codes,
// 127, alt-J, alt-K, alt-V, ...) do nothing and make no sound.
constexpr Command kCommands[] = {
    {KEY_BACKSPACE, backspace_command, kGoal | kKeepsDeletion},
    {KEY_TAB, do_tab, kGoal},
    {KEY_CTRL_L, locate_again_command, kGoal},
    {KEY_CTRL_M, do_open_line, kNone},
    {KEY_CTRL_R, replace_again_command, kGoal},
    {KEY_CTRL_U, undelete_command, kNone},
    {KEY_CTRL_Y, redo_command, kNone},
    {KEY_CTRL_Z, undo_command, kNone},
    {KEY_ALT_A, append_command, kNone},
    {KEY_ALT_B, bridge_command, kNone},
    {KEY_ALT_C, copy_command, kNone},
    {KEY_ALT_D, dos_command, kNone},
    {KEY_ALT_E, erase_command, kGoal | kRow1},
    {KEY_ALT_F, format_command, kGoal},
    {KEY_ALT_G, do_goto, kGoal},
    {KEY_ALT_H, help_command, kNone},
    {KEY_ALT_I, do_toggle_insert, kNone},
    {KEY_ALT_L, locate_command, kGoal | kRow1},
    {KEY_ALT_M, move_command, kGoal},
    {KEY_ALT_N, do_next_line, kNone},
    {KEY_ALT_O, other_command, kNone},
    {KEY_ALT_P, pointer_command, kNone},
    {KEY_ALT_Q, do_quit, kNone},
    {KEY_ALT_R, replace_command, kGoal | kRow1},
    {KEY_ALT_S, setup_command, kNone},
    {KEY_ALT_T, do_toggle_graphics, kNone},
    {KEY_ALT_U, undelete_command, kNone},
    {KEY_ALT_W, write_command, kNone},
    {KEY_ALT_X, execute_command, kNone},
    {KEY_ALT_Y, ascii_table_command, kNone},
    {KEY_ALT_Z, zap_command, kGoal},
    {KEY_ENTER, do_enter, kGoal},
    {KEY_KP_MINUS, delete_char_command, kKeepsDeletion},
    {KEY_KP_PLUS, do_insert_blank, kKeepsInsert},
    {KEY_LEFT, do_left, kGoal},
    {KEY_RIGHT, do_right, kGoal},
    {KEY_UP, do_up, kNone},
    {KEY_DOWN, do_down, kNone},
    {KEY_HOME, do_home, kGoal},
    {KEY_END, do_end, kGoal},
    {KEY_PGUP, do_page_up, kNone},
    {KEY_PGDN, do_page_down, kNone},
    {KEY_CTRL_LEFT, do_word_left, kGoal},
    {KEY_CTRL_RIGHT, do_word_right, kGoal},
    {KEY_CTRL_HOME, do_view_right, kGoal},
    {KEY_CTRL_END, do_view_left, kGoal},
    {KEY_CTRL_PGUP, do_text_up, kNone},
    {KEY_CTRL_PGDN, do_text_down, kNone},
    {KEY_INS, drop_down_command, kGoal | kRow1},
    {KEY_DEL, erase_command, kGoal | kRow1},
};

const Command* find_command(uint8_t key) {
    for (const Command& c : kCommands) {
        if (c.key == key) return &c;
    }
    return nullptr;
}

}  // namespace

uint8_t dispatch_key(uint8_t key) {
    const bool push = setup().insert_type == 0;
    if (key == KEY_DEL && setup().del_key == 0) return KEY_KP_MINUS;
    if (key == KEY_INS && push) return KEY_ALT_I;
    if (key == KEY_ALT_I && push) return KEY_INS;
    return key;
}

namespace {

// ---- the loop -----------------------------------------------------------

// The screen cursor on the cursor's cell, or column 1 of the window when the
// cursor column is scrolled out.
void place_cursor(const View& v) {
    const bool visible = v.col >= v.first_col && v.col <= v.last_col;
    window_goto(view_window(v), v.row, visible ? v.col - v.h_offset : 1);
}

// Slot 0 alone, its name and directory kept across the emptying.
void start_with_slot_zero() {
    StoreState& s = store_state();
    const FileSlot kept = s.slots[s.current_slot];
    empty_store();
    FileSlot& zero = s.slots[0];
    std::snprintf(zero.name, sizeof zero.name, "%s", kept.name);
    std::snprintf(zero.path, sizeof zero.path, "%s", kept.path);
    zero.age = 0;
}

Window* open_edit_window() {
    const VideoState& vs = video_state();
    Window* w = open_window(false, 3, 0, vs.screen_rows - 1, vs.screen_cols + 2,
                            store_state().slots[0].name, "", kClassMainEdit);
    set_attr(w, kSelNormal);
    return w;
}

// A printable key, or a character typed beyond ASCII (key 0), into the text;
// a character the file's encoding has no byte for beeps.
void type_key(View& v, uint8_t key, uint32_t typed) {
    Typed t = typed_key(key);
    if (typed != 0 && !typed_character(typed, &t)) {
        beep();
        return;
    }
    if (editor().insert_mode) {
        type_insert(v, t);
    } else {
        type_overwrite(v, t);
    }
}

// One key read (or taken from the repaint) and acted on. Before a read the
// screen follows the terminal's size.
void loop_step(View& v) {
    EditorState& e = editor();
    if (e.pending_key == KEY_NONE) follow_terminal(&v);
    show_changed_marks();
    status_update(cur_pos(kCurrent).line, v.col);
    show_columns(v, cur_pos(kWindowTop), v.col, v.col);

    uint8_t key = e.pending_key;
    int count = e.pending_count;
    if (key == KEY_NONE) {
        count = 1;
        // A paste or a typed character that the repaint's look at the
        // type-ahead took is acted on first.
        if (!paste_waiting() && !typed_char_waiting())
            key = get_editing_key(view_window(v), v.row, v.col - v.h_offset, &count);
    }
    e.pending_key = KEY_NONE;
    e.pending_count = 1;

    if (v.tags_shown) {
        // Marker tags are drawn over the text; they go before the next key.
        remove_tags(v);
        v.col = display_column(cur_pos(kCurrent));
    }
    // The flags are the key's own row, before the settings map Del, Ins and
    // alt-I: Del commits the pending deletion even as del char.
    const Command* own = find_command(key);
    const uint8_t flags = own ? own->flags : 0;
    if (!(flags & kKeepsDeletion)) commit_pending_deletion(v);
    // A character typed beyond ASCII comes as no key, with its code waiting.
    const bool typed_char = key == KEY_NONE && typed_char_waiting();
    const KeyStep step = typed_char ? KeyStep::kTyping : key_step(dispatch_key(key));
    step_before_key(step);

    uint32_t typed = 0;
    if ((key >= 32 && key <= 126) || (key == KEY_NONE && take_typed_char(&typed))) {
        type_key(v, key, typed);
        return;
    }
    PendingInsert& pending = store_state().pending;
    const bool room_for_blank = pending.last + 1 < pending.capacity;
    if (!(flags & kKeepsInsert) || !room_for_blank) {
        // A refusal has said why and keeps the characters held for later.
        (void)pending_flush(&pending, &cur_pos(kCurrent));
        place_cursor(v);
    }
    if (key != KEY_NONE || !paste_block(v)) dispatch(v, key, count);
    step_after_key(step);
}

}  // namespace

void dispatch(View& v, uint8_t key, int count) {
    const Command* c = find_command(dispatch_key(key));
    if (!c) return;
    c->run(v, count < 1 ? 1 : count);
    if (c->flags & kGoal) v.goal_col = v.col;
    if (c->flags & kRow1) show_command_line();
}

void editing_loop(Window* chooser, int16_t* program_exit) {
    EditorState& e = editor();
    View& v = e.view;
    e.program_exit = program_exit;
    e.loop_exit = 0;
    e.pending_key = KEY_NONE;
    e.pending_count = 1;

    Window* notice = open_loading_notice();
    start_with_slot_zero();
    const int loaded = load_file(&v);
    restore_cursor_kind();
    close_windows_to(chooser ? chooser : notice);
    if (!loaded) {
        close_swap_file();  // a failed load may have paged: nothing of it stays on disk
        end_undo();
        return;
    }

    Window* w = open_edit_window();
    set_view_window(v, w);
    store_state().slots[0].window = v.window;
    init_view(v);
    pending_clear(&store_state().pending);
    const long* lines = e.start_lines;
    if (lines) start_at_line(v, lines[0]);
    if (e.more_count > 0)
        open_listed_files(v, e.more_files, e.more_count, lines ? lines + 1 : nullptr);
    e.more_files = nullptr;
    e.more_count = 0;
    e.start_lines = nullptr;

    while (!e.loop_exit) loop_step(v);

    close_help_file();
    close_swap_file();
    end_undo();
    release_other_windows(v);
    release_window(view_window(v));
    set_view_window(v, nullptr);
}
