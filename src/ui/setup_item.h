// One setting as a dialog shows it: its label's place, its kind and the
// field of the settings block it shows. The Setup menu and the Print
// Parameters dialog are both tables of these.
#pragma once
#include <cstddef>
#include <cstdint>

#include "settings/setup_values.h"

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
    char* (*text)() = nullptr;     // kind t: the text shown
    int text_size = 0;             // kind t: its buffer, which may lack the 0
};

constexpr int kSetupValueShift = 18;  // the value stands this far right of its label

// Prints an item's value at its row, col + 18, in the Normal attribute;
// actions print nothing.
void show_setup_value(Window* w, const SetupItem& item);

// The range of a number item from its texts: an empty minimum is 0, an
// empty maximum 9999.
void number_range(const SetupItem& item, int* minimum, int* maximum);

// A fixed text field of the settings (the file may give it without its 0) as
// a terminated text of at most size - 1 bytes; and a text put back into a
// field of size bytes, the rest zeros.
void setting_text(char* out, const char* field, size_t size);
void set_setting_text(char* field, size_t size, const char* text);
