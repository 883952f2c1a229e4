// Terminal bytes to PC key words: a pure decoder with no state and no I/O.
// A key word is the scan code in the high byte and the character in the low
// byte, as the PC keyboard reports it; 0 stands for a key the PC never had.
#pragma once
#include <cstddef>
#include <cstdint>

struct DecodedKey {
    bool is_key = false;  // false: a terminal reply, a release or a lone modifier key
    uint16_t word = 0;    // the PC key word when is_key
    uint32_t ch = 0;      // a character typed beyond ASCII (no Alt or Ctrl), else 0
    // An over-long terminal string: the bytes after it are its rest, up to
    // its end (decode_string_rest), and no key either.
    bool string_open = false;
};

// decode_key returns the number of bytes the first item takes, or KEY_PARTIAL
// when the bytes so far are the start of a longer sequence (or len is 0).
constexpr size_t KEY_PARTIAL = 0;

// meta_8bit: read U+00A0..U+00FE as Alt with the character 80h below (a
// terminal that sets the 8th bit for Alt); otherwise they are typed characters.
size_t decode_key(const uint8_t* bytes, size_t len, DecodedKey* out, bool meta_8bit = false);

// Terminal strings (OSC, DCS, APC, PM, SOS: ESC ] P _ ^ X, up to BEL or ST)
// are replies, never keys; one is taken whole or waited for. Past
// kMaxTerminalString bytes without its end, that much is taken and the rest
// left to decode_string_rest.
constexpr size_t kMaxTerminalString = 1024;

// What the lone-Esc wait makes of bytes that stayed partial: a lone ESC is Esc,
// ESC with one of O [ ] P _ ^ X is Alt with that key (a key press, since a
// terminal sends the rest of a sequence or string together with its start), a
// string cut off is no key, anything else is one unknown key (0). Takes every
// byte given.
size_t decode_cut_off(const uint8_t* bytes, size_t len, DecodedKey* out);

// The rest of an over-long terminal string: the bytes it still takes (its end
// included, a final ESC that may begin ST left for more bytes); *ended when
// its end was among them.
size_t decode_string_rest(const uint8_t* bytes, size_t len, bool* ended);

// The key word of a printable ASCII character on the US layout ("a" 1E61h,
// "1" 0231h, "!" 0221h); 0 for anything else.
uint16_t ascii_key_word(uint8_t c);

// Code page 437 byte for a Unicode character typed on the terminal, 0 if none.
uint8_t cp437_of(uint32_t ch);
