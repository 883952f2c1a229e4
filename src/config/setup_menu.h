// The Setup menu: every setting on one screen in two columns, a highlight bar
// moved over the items, two-valued settings flipped and numbers edited in
// place, the larger settings through their dialogs. Reached from the main menu
// (no view) and from the editor's Setup command.
#pragma once
#include <cstdint>

#include "config/setup_values.h"

struct View;
struct Window;

// What an item shows and how it is changed.
enum SetupKind : char {
    kSetupToggle = 'b',  // two values, shown by name
    kSetupChar = 'c',    // a character, shown as itself
    kSetupNumber = 'i',  // a number within a range
    kSetupAction = ' ',  // a dialog or a command, shows nothing
    kSetupText = 't',    // a text field (the print parameters)
};

// One item: its label at (row, col) of its window, its value at col + 18.
struct SetupItem {
    int8_t row;
    int8_t col;
    const char* label;
    char kind;
    uint16_t SetupValues::*value;  // kinds b, c and i
    const char* first;             // b: the name of 0; i: the minimum ("" = 0)
    const char* second;            // b: the name of 1; i: the maximum ("" = 9999)
    char* (*text)();               // kind t: the text shown
};

constexpr int kSetupItems = 32;
constexpr int kSetupValueShift = 18;  // the value stands this far right of its label
const SetupItem& setup_item(int n);

// The "split screen" value after the menu (or the re-layout's result).
int setup_menu(View* v);

// Prints an item's value in the Normal attribute; actions print nothing.
void show_setup_value(Window* w, const SetupItem& item);
void act_on_setup_item(Window* w, int n);

// Item n for a key of the menu: the bar's moves (Up, Down, Home, End, Right,
// Left); any other key leaves n as it is.
int setup_item_after_key(int n, uint8_t key);

// The help page of an item: subject and page number in the help file.
Window* open_setup_help(int top, int right, int page, char subject, const char* title);
