// The editing loop and its dispatcher, and the top two screen rows: the
// command line (row 1) and the status line (row 2) of the main frame.
// Typed keys go to typing; every other key flushes the pending insert first
// (keypad plus excepted while the buffer has room) and goes to the table.
#include "editor/loop.h"

#include <cstdio>

#include "commands/deletion.h"
#include "config/setup_menu.h"
#include "config/setup_values.h"
#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/paste.h"
#include "editor/quit.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Printed by show_command_line with index command_line - 1.
constexpr const char* kCommandLines[2] = {
    "TOQ: Help Insert Erase Pointer Goto Copy Move Zap Undel Locate Replace Quit Next",
    "TOQ: Write Append Format Other Bridge Dos eXecute Text (Y)ascii Setup Next",
};


// Status line columns.
constexpr int kLineCol = 7;
// The labels of redraw_status_area fix these columns: "Line:" fills 1 to 5 and "Col:" 14 to 17, so
// the five-digit line number takes 7 to 11 and the column number 19 to 22. Change them together.
constexpr int kColumnCol = 19;
constexpr int kModeCol = 27;
constexpr int kGraphicsCol = 44;
constexpr int kSizeTextCol = 57;

Window* frame() {
    return editor().frame;
}

// Numbers as unsigned text: a 16-bit wprint argument would show line 40000 as
// a negative number.
void write_number(int row, int col, const char* format, unsigned value) {
    // The largest caller format, "%4uK", needs at most ten digits, the K and the ending zero, 12
    // bytes in all.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    wprint(frame(), row, col, "%s", text);
}

void write_line_number(int line) {
    write_number(2, kLineCol, "%5u", static_cast<unsigned>(line) + 1);
}

void write_column(int col) {
    write_number(2, kColumnCol, "%4u", static_cast<unsigned>(col));
}

// ---- the command table ------------------------------------------------

enum CommandFlags : uint8_t {
    kNone = 0,
    // goal_col is the column that vertical moves aim for. Up, Down and the page keys leave this
    // flag out, so passing through a short line does not lose the wanted column.
    kGoal = 1,  // goal_col = col afterwards
    kRow1 = 2,  // the command used row 1: show the command line again
};

using CountCommand = void (*)(View& v, int n);

// dispatch calls run without testing it, so a row in kCommands needs a real function, even an
// empty one.
struct Command {
    uint8_t key;
    CountCommand run;  // nullptr: the command comes with a later part of the editor
    uint8_t flags;
};

void do_backspace(View&, int) {}  // character deletion: erase mode
void do_locate_again(View&, int) {}
void do_replace_again(View&, int) {}
void do_undelete(View&, int) {}
void do_append(View&, int) {}
void do_bridge(View&, int) {}
void do_copy(View&, int) {}
void do_dos(View&, int) {}
void do_erase(View&, int) {}
void do_format(View&, int) {}
void do_help(View&, int) {}
void do_locate(View&, int) {}
void do_move(View&, int) {}
void do_other(View&, int) {}
void do_pointer(View&, int) {}
void do_replace(View&, int) {}
void do_write(View&, int) {}
void do_execute(View&, int) {}
void do_ascii(View&, int) {}
void do_zap(View&, int) {}
void do_delete_char(View&, int) {}
void do_drop_down(View&, int) {}

// In overwrite mode Tab changes no text and only moves the cursor. The keypad count is ignored in
// both modes.
void do_tab(View& v, int) {
    if (editor().insert_mode) {
        type_insert(v, KEY_TAB);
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

// The loop ends after this key once quit_command has set loop_exit. Outside editing_loop
// program_exit may still be null, so a local takes that result instead.
void do_quit(View& v, int) {
    EditorState& e = editor();
    int16_t ignored = 0;
    quit_command(v, &e.loop_exit, e.program_exit ? e.program_exit : &ignored);
}

// redraw_status_area also shows the command line again, which is why the table row for alt-S
// carries no kRow1.
void do_setup(View& v, int) {
    setup_menu(&v);
    redraw_status_area();
}

void do_toggle_graphics(View&, int) {
    set_graphics_mode(editor().graphics ? 0 : 1);
}

// At the end of the text there is no line to step to, so Enter breaks the line even in overwrite
// mode. Otherwise goal_col 1 is set before line_down, whose goal_step then stays at the start of
// the line reached.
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
    {KEY_BACKSPACE, do_backspace, kGoal},
    {KEY_TAB, do_tab, kGoal},
    {KEY_CTRL_L, do_locate_again, kGoal},
    {KEY_CTRL_M, do_open_line, kNone},
    {KEY_CTRL_R, do_replace_again, kGoal},
    {KEY_CTRL_U, do_undelete, kNone},
    {KEY_ALT_A, do_append, kNone},
    {KEY_ALT_B, do_bridge, kNone},
    {KEY_ALT_C, do_copy, kNone},
    {KEY_ALT_D, do_dos, kNone},
    {KEY_ALT_E, do_erase, kGoal | kRow1},
    {KEY_ALT_F, do_format, kGoal},
    {KEY_ALT_G, do_goto, kGoal},
    {KEY_ALT_H, do_help, kNone},
    {KEY_ALT_I, do_toggle_insert, kNone},
    {KEY_ALT_L, do_locate, kGoal | kRow1},
    {KEY_ALT_M, do_move, kGoal},
    {KEY_ALT_N, do_next_line, kNone},
    {KEY_ALT_O, do_other, kNone},
    {KEY_ALT_P, do_pointer, kNone},
    {KEY_ALT_Q, do_quit, kNone},
    {KEY_ALT_R, do_replace, kGoal | kRow1},
    {KEY_ALT_S, do_setup, kNone},
    {KEY_ALT_T, do_toggle_graphics, kNone},
    {KEY_ALT_U, do_undelete, kNone},
    {KEY_ALT_W, do_write, kNone},
    {KEY_ALT_X, do_execute, kNone},
    {KEY_ALT_Y, do_ascii, kNone},
    {KEY_ALT_Z, do_zap, kGoal},
    {KEY_ENTER, do_enter, kGoal},
    {KEY_KP_MINUS, do_delete_char, kNone},
    {KEY_KP_PLUS, do_insert_blank, kNone},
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
    {KEY_INS, do_drop_down, kGoal | kRow1},
    {KEY_DEL, do_erase, kGoal | kRow1},
};

// The first match wins, so a second row for the same key would never run. Null means no command,
// and KEY_NONE has no row either.
const Command* find_command(uint8_t key) {
    for (const Command& c : kCommands) {
        if (c.key == key) return &c;
    }
    return nullptr;
}

}  // namespace

// Each test looks at the key as read and returns at once, so Ins and alt-I swap without being
// mapped back. With insert_type 0, Ins toggles the insert mode and alt-I drops down; otherwise
// both keep their own meaning.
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
    // Text columns become window columns by taking off h_offset: with h_offset 20, text column 25
    // is window column 5.
    const bool visible = v.col >= v.first_col && v.col <= v.last_col;
    window_goto(view_window(v), v.row, visible ? v.col - v.h_offset : 1);
}

// On an 80-column screen the box starts at column 33, which centres its 16 columns. The cursor
// stays hidden on return; editing_loop restores it after the load.
Window* open_loading_notice() {
    Window* w =
        open_window(true, 15, video_state().screen_cols / 2 - 7, 3, 16, "", "", kClassQuestion);
    wprint(w, 1, 2, "@c[%d]Loading File", kSelNormal);
    set_cursor_kind(kCursorHidden);
    return w;
}

// Slot 0 alone, its name and directory kept across the emptying.
void start_with_slot_zero() {
    StoreState& s = store_state();
    // A copy, not a reference: the slot lies in the table that empty_store is about to clear, and
    // current_slot need not be 0.
    const FileSlot kept = s.slots[s.current_slot];
    empty_store();
    FileSlot& zero = s.slots[0];
    std::snprintf(zero.name, sizeof zero.name, "%s", kept.name);
    std::snprintf(zero.path, sizeof zero.path, "%s", kept.path);
    zero.age = 0;
}

// On an 80-column screen the window spans columns 0 to 81, so its side borders fall outside and
// the text gets the full width.
Window* open_edit_window() {
    const VideoState& vs = video_state();
    Window* w = open_window(false, 3, 0, vs.screen_rows - 1, vs.screen_cols + 2,
                            store_state().slots[0].name, "", kClassMainEdit);
    set_attr(w, kSelNormal);
    return w;
}

// One key read (or taken from the repaint) and acted on.
void loop_step(View& v) {
    EditorState& e = editor();
    status_update(cur_pos(kCurrent).line, v.col);
    // Must come before the key is read: scrolling sideways changes h_offset, from which the
    // cursor's window column is worked out below.
    show_columns(v, cur_pos(kWindowTop), v.col, v.col);

    // A key left by a repaint is used before the keyboard is asked. With a paste waiting, key
    // stays KEY_NONE and the paste is taken further down.
    uint8_t key = e.pending_key;
    int count = e.pending_count;
    if (key == KEY_NONE) {
        count = 1;
        // A paste the repaint's look at the type-ahead took is acted on first.
        if (!paste_waiting()) key = get_command_key(view_window(v), v.row, v.col - v.h_offset, &count);
    }
    // Cleared before the key is acted on, so that a key stored by a repaint during the command is
    // kept for the next step.
    e.pending_key = KEY_NONE;
    e.pending_count = 1;

    if (v.tags_shown) {
        // Marker tags are drawn over the text; they go before the next key.
        v.tags_shown = 0;
        v.col = static_cast<int16_t>(display_column(cur_pos(kCurrent)));
    }
    // The deleted span is already drawn as gone but still stands in the text. These two keys may
    // add to it; for another key, or a paste, the text must first agree with the screen.
    if (key != KEY_BACKSPACE && key != KEY_KP_MINUS) commit_pending_deletion(v);

    // Typed characters return before the flush below, so a run of them can gather in the pending
    // insert.
    if (key >= 32 && key <= 126) {
        if (e.insert_mode) {
            type_insert(v, key);
        } else {
            type_overwrite(v, key);
        }
        return;
    }
    PendingInsert& pending = store_state().pending;
    // Keypad plus can add its blank to the pending insert only while one more place is free;
    // without room it is flushed like the rest.
    const bool room_for_blank = pending.last + 1 < pending.capacity;
    if (key != KEY_KP_PLUS || !room_for_blank) {
        // Commands move Current or change the text, so the typed characters have to be in the
        // store before one runs.
        pending_flush(&pending, &cur_pos(kCurrent));
        place_cursor(v);
    }
    // When paste_block takes nothing, KEY_NONE goes on to dispatch, which finds no row and does
    // nothing.
    if (key == KEY_NONE && paste_block(v)) return;
    dispatch(v, key, count);
}

}  // namespace

// The settings are applied here, so callers pass the key as read. A count below 1 runs the command
// once. goal_col is taken after the command, when col is the new column.
void dispatch(View& v, uint8_t key, int count) {
    const Command* c = find_command(dispatch_key(key));
    if (!c) return;
    c->run(v, count < 1 ? 1 : count);
    if (c->flags & kGoal) v.goal_col = v.col;
    if (c->flags & kRow1) show_command_line();
}

// Loads the file, opens the edit window, then runs keys until loop_exit is set. program_exit is
// kept in the state and written through by do_quit, so it must stay valid while the loop runs.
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
    // With a chooser given, closing goes back to it and takes the newer loading notice along;
    // otherwise only the notice is the target.
    close_windows_to(chooser ? chooser : notice);
    // A failed load leaves before the edit window and the paste mode exist, so there is nothing to
    // undo.
    if (!loaded) return;

    Window* w = open_edit_window();
    // The view and slot 0 must hold the same window number, and init_view needs it to find the
    // window.
    set_view_window(v, w);
    store_state().slots[0].window = v.window;
    keyboard_paste_blocks(true);  // from the first repaint's look at the type-ahead on
    init_view(v);
    pending_clear(&store_state().pending);

    while (!e.loop_exit) loop_step(v);
    keyboard_paste_blocks(false);

    close_swap_file();
    // Released while the view still has its number, since view_window looks the window up by it.
    // Clearing the number afterwards makes later lookups return null.
    release_window(view_window(v));
    set_view_window(v, nullptr);
}

// Nonzero values are stored as 1. Both words are nine characters wide, so each wipes out the
// other.
void set_insert_mode(int value) {
    editor().insert_mode = value ? 1 : 0;
    wprint(frame(), 2, kModeCol, "%s", editor().insert_mode ? "Insert   " : "Overwrite");
}

void set_graphics_mode(int value) {
    editor().graphics = value ? 1 : 0;
    wprint(frame(), 2, kGraphicsCol, "%s", editor().graphics ? "Graphics" : "        ");
}

void show_command_line() {
    const uint8_t pending = editor().pending_key;
    // With another page key waiting the row is left as it is, since that key is acted on next.
    if (pending == KEY_PGUP || pending == KEY_PGDN) return;
    const int n = editor().command_line == 2 ? 2 : 1;
    window_goto(frame(), 1, 1);
    print_command_line(frame(), kCommandLines[n - 1]);
}

void next_command_line() {
    EditorState& e = editor();
    // Steps 1 to 2 and 2 back to 1.
    e.command_line = static_cast<int16_t>(e.command_line % 2 + 1);
    show_command_line();
}

void redraw_status_area() {
    show_command_line();
    // Clearing row 2 also erases the mode words, so both setters are called with their present
    // values just to print them again.
    window_goto(frame(), 2, 1);
    clear_to_line_end(frame());
    set_insert_mode(editor().insert_mode);
    set_graphics_mode(editor().graphics);
    wprint(frame(), 2, 1, "@c[%d]Line:        Col:", kSelHighlight);
    // "Size:" fills columns 57 to 61 and "Free:" 69 to 73. The figures go in after the labels,
    // whose blanks would otherwise wipe them.
    wprint(frame(), 2, kSizeTextCol, "Size:       Free:@c[%d]", kSelNormal);
    show_size_free();
    // The labels blanked the numbers: the next update writes them again.
    editor().status_line = -1;
    editor().status_col = -1;
}

// Writes only a number that differs from the last one written here; -1 in the cache matches no
// real line or column and forces a write. The cursor is hidden so that it is not seen jumping to
// row 2.
void status_update(int line, int col) {
    EditorState& e = editor();
    set_cursor_kind(kCursorHidden);
    if (line != e.status_line) {
        write_line_number(line);
        e.status_line = line;
    }
    if (col != e.status_col) {
        write_column(col);
        e.status_col = col;
    }
    restore_cursor_kind();
}

// Writes both numbers unconditionally and leaves the cache alone, so status_update still compares
// with its own last values.
void status_write(int line, int col) {
    set_cursor_kind(kCursorHidden);
    write_line_number(line);
    write_column(col);
    restore_cursor_kind();
}

// Each figure is five characters up to 9999K, filling columns 63 to 67 and 75 to 79, clear of the
// labels.
void show_size_figures(uint32_t size_kb, uint32_t free_kb) {
    write_number(2, 63, "%4uK", size_kb);
    write_number(2, 75, "%4uK", free_kb);
}
