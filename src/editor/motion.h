// Cursor motion and Goto: every motion moves Current and keeps the View in
// step; n is the repeat count.
#pragma once
#include "store/store.h"

void char_right(View& v, int n);
void char_left(View& v, int n);
void word_right(View& v, int n);
void word_left(View& v, int n);
void line_up(View& v, int n);
void line_down(View& v, int n);
void page_up(View& v, int n);
void page_down(View& v, int n);
void line_start(View& v);
void line_end(View& v);
void next_blank(View& v);
void scroll_view_right(View& v, int n);  // ctrl-Home
void scroll_view_left(View& v, int n);   // ctrl-End
void scroll_lines_up(View& v, int n);    // ctrl-PgUp: the text moves up a row
void scroll_lines_down(View& v, int n);  // ctrl-PgDn: the text moves down a row
void goto_command(View& v);
void goto_line(View& v);
// Current to the start of line number (1-based); past the end, the last line.
void move_to_line(long number);
// The view opened on line number at its top row, as Goto puts it (0 or 1:
// the top of the file, left as it is).
void start_at_line(View& v, long number);
void goal_step(View& v);
