// Keys as PC key words (scan code in the high byte, character in the low
// byte), from the terminal through the decoder or from a test script.
#pragma once
#include <cstdint>
#include <vector>

uint16_t wait_key_word();  // flushes the screen, then blocks for one key
bool key_waiting();        // a key can be read without waiting
void flush_type_ahead();   // drops every key not yet read
void sound_bell();         // BEL to the terminal

// A script of key words replaces the terminal; when it is used up every read
// answers Esc (011Bh), so a dialog under test can never hang.
void keyboard_use_script(const std::vector<uint16_t>& words);
void keyboard_use_terminal();
int keyboard_script_left();  // key words of the script not yet read
void reset_keyboard();
