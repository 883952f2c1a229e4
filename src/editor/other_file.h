// Other file: opening another file into a slot, switching between the open
// files, split screen and zoom, the divider, and the windows of the files
// that stay when one is closed.
#pragma once

struct View;
struct Window;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-O.
void other_command(View& v, int count);

// The "Loading File" notice, the cursor hidden; closed by the caller.
Window* open_loading_notice();

// The menu item of slot d (Other, Bridge): its digit, a blank, its directory
// and name, cut at the front to kSlotItemShown characters.
constexpr int kSlotItemShown = 66;
constexpr int kSlotItemBytes = kSlotItemShown + 8;
void slot_item(int d, char* out, int size);

// Opens dir + name in a new slot after the current one, with the window the
// "split screen" setting gives it, as "Open other file" does after its
// chooser. 1 when it was loaded; otherwise the new slot is gone again and
// the file that was current is shown as it was.
[[nodiscard]] int load_into_new_slot(View& v, const char* dir, const char* name);

// The Other command's switch: the window hand-over, the store's switch, the
// status lines and the repaint. 0 when the switch was refused.
[[nodiscard]] int switch_to_slot(View& v, int k);

// The re-layouts after the "split screen" setting changed: two panes with
// the most recently used other file below, or one window.
void split_windows(View& v);
void zoom_window(View& v);
// Both panes again after the divider moved, each repainted centred.
void lay_out_panes(View& v);
// Every window on screen again after the screen changed size, each painted
// from its WindowTop (editor/view.h repaint_fitted) and framed.
void fit_windows_to_screen(View& v);

// Closes the current file and gives the windows to the files that stay; 1
// when it was the only file (the editing loop ends).
int close_file_in_windows(View& v);

// The files named after the first on the command line, each opened as
// "Open other file" would (up to ten files in all); the first stays current.
// lines: the line each file starts on (see start_at_line), or null.
void open_listed_files(View& v, char** names, int count, const long* lines = nullptr);

// Releases the window of every slot that is not the view's.
void release_other_windows(const View& v);
