// KeyCodes to key words for the keyboard's script mode.
#include "key_script.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace {

// Translates KeyCodes, characters and terminal sizes into the words the keyboard script reads.
// word_for reports an unmapped code as a test failure but still returns 0, so the script keeps its
// length; KEY_NONE may map to 0 without failing.
uint16_t word_for(KeyCode code) {
    const uint16_t word = key_word_of(code);
    if (word == 0 && code != KEY_NONE) {
        ADD_FAILURE() << "no key gives the KeyCode " << std::hex << int(code);
    }
    return word;
}

}  // namespace

std::vector<uint16_t> script_keys(std::initializer_list<KeyCode> codes) {
    std::vector<uint16_t> words;
    for (KeyCode c : codes) words.push_back(word_for(c));
    return words;
}

std::vector<uint16_t> script_text(const char* text) {
    std::vector<uint16_t> words;
    for (const char* p = text; *p != '\0'; ++p) words.push_back(word_for(static_cast<KeyCode>(*p)));
    return words;
}

std::vector<uint16_t> script_resize(int rows, int cols) {
    // A resize takes three consecutive words: the marker, then rows and columns, which must stay
    // together when scripts are joined.
    return {kScriptResizeWord, static_cast<uint16_t>(rows), static_cast<uint16_t>(cols)};
}

void use_key_script(std::initializer_list<KeyCode> codes) {
    keyboard_use_script(script_keys(codes));
}

void use_key_script(const std::vector<uint16_t>& words) {
    keyboard_use_script(words);
}
