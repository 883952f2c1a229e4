// Menus (a pop-up window or bars inside a window), the centred "ERROR" box
// and the numbered messages.
#pragma once
#include <cstdint>

struct Window;

constexpr int kMaxMenuItems = 32;  // items past these are not offered
constexpr int kHelpShift = 18;     // columns a window menu moves left for its help
constexpr int kErrorTextMax = 75;  // the longest message whose box fits 80 columns

// help_subject is handed to the help viewer as it stands.
int popup_menu(int top, int left, const char* title, const char* question, const char* items,
               char default_key, char help_subject, Window** out);
// With bar given the menu follows the terminal: at its key read with no
// saved window open a new terminal size ends it with kMenuResized, the item
// the bar stood on in *bar, for the caller to lay the screen out anew.
constexpr int kMenuResized = -1;
int window_menu(Window* w, int row, int col, const char* help_title, const char* items,
                char default_key, char help_key, char help_subject, int* bar = nullptr);
void draw_menu_items(Window* w, int first_row, int col, int step, const char* items, int count,
                     int selected, int bar_width);
// The box behind report_error, which is how every other unit shows a message.
void error_box(const char* text);
Window* open_error_box(const char* text);  // drawn and left open, no beep, no wait

// The toolkit's windows behind the lower layers' messages: the error box and
// the small "Swapping" notice.
void install_report_windows();
void reset_menus();  // forgets open notices (tests)
