// Typing: insert and overwrite, graphics mode, word wrap, indent fill,
// breaking and opening lines, the keypad-plus blank.
#pragma once
#include <cstdint>

#include "store/store.h"

// A typed character as the bytes it puts into the current file: one byte,
// or a UTF-8 sequence in a UTF-8 file.
struct Typed {
    uint8_t bytes[4] = {};
    uint8_t size = 0;
};
// A printable KeyCode or Tab, with graphics mode's bit 7; in a UTF-8 file
// such a byte goes in as its code-page-437 glyph's UTF-8.
Typed typed_key(uint8_t key);
// A character typed on the terminal: its UTF-8 in a UTF-8 file, its code
// page 437 byte in a PC-bytes file; false when that code page has none.
bool typed_character(uint32_t code_point, Typed* out);

// Each works on the current slot's Current and WindowTop and the store's
// PendingInsert, which none of them ever fills past its capacity.
void type_insert(View& v, const Typed& t);  // also the Tab key in insert mode
// Replaces one whole character; at a line end it extends the line.
void type_overwrite(View& v, const Typed& t);
void break_line(View& v);
void open_line(View& v);
void insert_blank(View& v);
// 1 when the line was broken (the cursor is then on the new line).
int word_wrap(View& v);
void indent_fill(View& v, int w);

// The typing rules the drop-down insert shares.
bool past_margin(const View& v);  // "word wrap" is on and the cursor is right of the margin
// The bytes of the current file's line break, which a CR in the held text stands for.
int line_break_size();
// The line break just put into the held text goes again (its flush failed).
void take_back_line_break();
