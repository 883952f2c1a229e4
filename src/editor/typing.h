// Typing: insert and overwrite, graphics mode, word wrap, indent fill,
// breaking and opening lines, the keypad-plus blank.
#pragma once
#include <cstdint>

#include "store/store.h"

// Each works on the current slot's Current and WindowTop and the store's
// PendingInsert, which none of them ever fills past its capacity.
void type_insert(View& v, uint8_t c);  // also the Tab key (9) in insert mode
void type_overwrite(View& v, uint8_t c);
void break_line(View& v);
void open_line(View& v);
void insert_blank(View& v);
// 1 when the line was broken (the cursor is then on the new line).
int word_wrap(View& v);
void indent_fill(View& v, int w);

// The typing rules the drop-down insert shares.
uint8_t typed_byte(uint8_t key);  // the key's byte, with bit 7 in graphics mode
bool past_margin(const View& v);  // "word wrap" is on and the cursor is right of the margin
// The bytes of the current file's line break, which a CR in the held text stands for.
int line_break_size();
// The line break just put into the held text goes again (its flush failed).
void take_back_line_break();
