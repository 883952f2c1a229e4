// The Setup menu: every setting on one screen in two columns, a highlight bar
// moved over the items, two-valued settings flipped and numbers edited in
// place, the larger settings through their dialogs. Reached from the main menu
// (no view) and from the editor's Setup command.
#pragma once
#include <cstdint>

#include "ui/setup_item.h"

struct View;
struct Window;

constexpr int kSetupItems = 32;
const SetupItem& setup_item(int n);

// The "split screen" value after the menu (or the re-layout's result).
int setup_menu(View* v);
// Alt-S from the editing loop: the menu, then rows 1 and 2 drawn again.
void setup_command(View& v, int count);

void act_on_setup_item(Window* w, int n);

// Item n for a key of the menu: the bar's moves (Up, Down, Home, End, Right,
// Left); any other key leaves n as it is.
int setup_item_after_key(int n, uint8_t key);

// The help page of an item: subject and page number in the help file.
Window* open_setup_help(int top, int right, int page, char subject, const char* title);
