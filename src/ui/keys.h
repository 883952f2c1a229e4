// Keys as the editor reads them: KeyCodes from the keyboard, keyboard macros
// played from the "keyboard macros" setting with their nesting stack, keypad
// repeat counts in front of a command key, prompts that take only some keys.
#pragma once
#include <cstdint>

struct Window;

constexpr int kMacroNesting = 10;
constexpr int kMaxRepeatCount = 32767;  // a longer keypad count stops growing here

struct MacroLevel {
    int16_t index, pos, repeats;
};

struct KeyState {
    int16_t macro_playing = -1;
    int16_t macro_pos = 0;
    int16_t macro_repeats = 0;
    int16_t macro_depth = -1;
    MacroLevel stack[kMacroNesting] = {};
};

KeyState& key_state();
void reset_keys();  // no macro playing, the stack empty

uint8_t read_raw_key(const Window* w, int row, int col);
uint8_t next_key(const Window* w, int row, int col);
uint8_t get_command_key(const Window* w, int row, int col, int* count);  // count may be null
// The editing loop's own read: a paste comes as KEY_NONE with its block waiting
// (take_paste). A text field's read (read_key_after_text) gets a paste as
// typed keys; every other read (menus, questions, key prompts) refuses it
// with a beep.
uint8_t get_editing_key(const Window* w, int row, int col, int* count);
// get_command_key at a safe point: with no saved window open a new terminal
// size ends the read with KEY_NONE (platform/keyboard.h), for the caller to
// lay the screen out anew (screen_size_stale, ui/video.h).
uint8_t get_safe_point_key(const Window* w, int row, int col, int* count);
uint8_t ask_key(Window* w, int row, int col, const char* allowed, bool esc_allowed);
// get_command_key for a text field: a paste comes as typed keys.
uint8_t read_typed_key(const Window* w, int row, int col);
uint8_t read_key_after_text(const Window* w, int row, int col, const char* text);
bool key_waiting();  // the console input status, from the platform keyboard
void beep();
int show_key(Window* w, uint8_t code);  // cells used
