// Keys as PC key words (scan code in the high byte, character in the low
// byte), from the terminal through the decoder or from a test script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

uint16_t wait_key_word();  // flushes the screen, then blocks for one key
bool key_waiting();        // a key can be read without waiting
// Drops every key not yet read, a paste whole; a sequence not yet complete
// (a lone Esc typed just now) stays for the lone-Esc wait to decide.
void flush_type_ahead();
void sound_bell();         // BEL to the terminal
int keyboard_bells();      // bells sounded since the last reset (for tests)

// A script of key words replaces the terminal; when it is used up every read
// answers Esc (011Bh), so a dialog under test can never hang. A script stands
// for keys typed ahead: key_waiting is true while it has keys left, but
// flush_type_ahead leaves it alone, so an error beep cannot eat a test's keys.
void keyboard_use_script(const std::vector<uint16_t>& words);
void keyboard_use_terminal();
int keyboard_script_left();  // key words of the script not yet read
// Called before a script hands out each key word (nullptr: nothing), so that
// a test (or the fuzzer) can check the program's state at every key wait.
void keyboard_set_script_hook(void (*hook)());
// Terminal input, nothing queued; TOQ_ESC_MS (the lone-Esc wait) and
// TOQ_META8 (=1: U+00A0..U+00FE typed are Alt with a key, for a terminal that
// sets the 8th bit for Alt) are read again at the next key.
void reset_keyboard();

// Bracketed paste: what a paste is depends on who reads. In a menu or a key
// prompt (the default) its characters would work the items: it is dropped
// with a bell. In a text field (kTyped) its printable characters and tabs
// come as typed keys, those beyond ASCII as typed characters (see
// take_typed_char); where lines are typed (kTypedLines) each line end too,
// as Enter. For the editing loop's own key read (kBlock) it is one
// key word 0, its block waiting for take_paste until the next key is read;
// key_waiting is false while it waits, so that a look at the type-ahead never
// reads past it. A script's paste word follows the same rule. A paste longer
// than kPasteMax bytes is cut there and says so.
constexpr size_t kPasteMax = 1 << 20;
enum class PasteUse : uint8_t { kRefused, kTyped, kTypedLines, kBlock };
PasteUse keyboard_paste_use(PasteUse use);  // the use it replaces
bool paste_waiting();
// The waiting block's bytes as they came; false when none waits. Taken once.
bool take_paste(std::string* text, bool* too_long);
// Tests: the script word kScriptPasteWord brings these bytes as a paste.
// It is no key's word: a script's 0 stays the unknown key a dialog beeps at.
constexpr uint16_t kScriptPasteWord = 0xFFFF;
void keyboard_script_paste(const std::string& bytes);
// Pasted UTF-8 as code page 437: a character without a glyph there becomes
// "?", a byte that is no UTF-8 stays as it is.
std::string paste_cp437(const std::string& bytes);

// A character typed beyond ASCII (the terminal's UTF-8, a kitty report) is
// read as its key word, which gives no KeyCode, and waits for
// take_typed_char until the next key is read (key_waiting is false
// meanwhile, as for a paste); KeyCodes stay 8-bit and never carry it. Tests: each script word
// kScriptCharWord types the next of the characters given to keyboard_script_chars.
bool typed_char_waiting();
bool take_typed_char(uint32_t* code_point);  // false when none waits; taken once
constexpr uint16_t kScriptCharWord = 0xFFFE;
void keyboard_script_chars(const std::vector<uint32_t>& code_points);

// At a safe point (the editing loop's or main menu's key read with no saved
// window open) a new terminal size ends a read that would wait: it gives
// word 0, no key, and the reader lays the screen out anew. Elsewhere the
// read goes on. A script's kScriptResizeWord is followed by two words, the
// rows and columns the stand-in terminal takes (platform/size_rule.h).
void keyboard_resize_ends_read(bool on);
constexpr uint16_t kScriptResizeWord = 0xFFFD;

// One item as the terminal sent it, for `toq --keys`: a key, or bytes that
// carry none (a reply, a release, a modifier key on its own).
constexpr int kKeyEventBytes = 64;
struct KeyEvent {
    bool is_key = false;
    uint16_t word = 0;
    int len = 0;  // bytes it came in; 0 from a script
    uint8_t bytes[kKeyEventBytes] = {};
};

// Blocks for the next item without flushing the screen. Without a terminal
// (and without a script) it answers Esc at once.
void read_key_event(KeyEvent* event);

// The lone-Esc wait in milliseconds: TOQ_ESC_MS (0 to 5000) or 50.
int keyboard_esc_ms();
