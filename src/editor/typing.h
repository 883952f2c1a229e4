// Typing: insert and overwrite, graphics mode, word wrap, indent fill,
// breaking and opening lines, the keypad-plus blank.
#pragma once
#include <cstdint>

#include "store/store.h"

void type_insert(View& v, uint8_t c);
void type_overwrite(View& v, uint8_t c);
void break_line(View& v);
void open_line(View& v);
void insert_blank(View& v);
void word_wrap(View& v);
void indent_fill(View& v, int w);
