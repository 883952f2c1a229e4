// Scripted keys for tests, written as KeyCodes: script_keys({'a', KEY_DOWN})
// gives the key words a keyboard would send for them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ui/keycodes.h"

// A code that no key gives (1Ch, 9Ah, B0h...) fails the test that asks for it.
std::vector<uint16_t> script_keys(std::initializer_list<KeyCode> codes);
std::vector<uint16_t> script_text(const char* text);  // one key per character
// The terminal becomes rows x cols at this point of the script.
std::vector<uint16_t> script_resize(int rows, int cols);

// Makes the keyboard read these keys (then Esc for ever).
void use_key_script(std::initializer_list<KeyCode> codes);
void use_key_script(const std::vector<uint16_t>& words);
