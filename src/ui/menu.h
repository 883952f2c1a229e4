// Menus (a pop-up window or bars inside a window), the centred "ERROR" box
// and the numbered messages.
#pragma once
#include <cstdint>

struct Window;

int popup_menu(int top, int left, const char* title, const char* question, const char* items,
               char default_key, const char* help_subject, Window** out);
int window_menu(Window* w, int row, int col, const char* help_title, const char* items,
                char default_key, char help_key, const char* help_subject);
void draw_menu_items(Window* w, int first_row, int col, int step, const char* items, int count,
                     int selected, int bar_width);
void error_box(const char* text);
bool report(bool condition, int message_number);

// The toolkit's windows behind the lower layers' messages: the error box and
// the small "Swapping" notice.
void install_report_windows();
