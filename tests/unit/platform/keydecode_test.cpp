// The key decoder from terminal byte strings: every KeyCode row in the forms
// of each terminal family, every cut-off prefix, Esc and Alt, replies and
// kitty events that are no keys, and unknown or broken sequences.
#include "platform/keydecode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ui/keycodes.h"

namespace {

struct Case {
    const char* bytes;
    uint16_t word;
    KeyCode code;
};

// Grouped by KeyCode row; where terminal families send different bytes for
// one key, each form has its own line.
const Case key_cases[] = {
    // Ctrl-letters, Backspace, Tab, Enter versus Ctrl-M
    {"\x01", 0x1E01, KEY_CTRL_A},
    {"\x13", 0x1F13, KEY_CTRL_S},
    {"\x1a", 0x2C1A, KEY_CTRL_Z},
    {"\x0a", 0x240A, KEY_CTRL_J},
    {"\x1b[27;5;97~", 0x1E01, KEY_CTRL_A},  // modifyOtherKeys
    {"\x1b[97;5u", 0x1E01, KEY_CTRL_A},     // kitty
    {"\x1b[97;6u", 0x1E01, KEY_CTRL_A},     // kitty, Ctrl-Shift
    {"\x1b[115;5u", 0x1F13, KEY_CTRL_S},
    {"\x08", 0x2308, KEY_CTRL_H},
    {"\x1b[27;5;104~", 0x2308, KEY_CTRL_H},
    {"\x1b[104;5u", 0x2308, KEY_CTRL_H},
    {"\x7f", 0x0E08, KEY_BACKSPACE},
    {"\x1b[127u", 0x0E08, KEY_BACKSPACE},
    {"\x09", 0x0F09, KEY_TAB},
    {"\x1b[9u", 0x0F09, KEY_TAB},
    {"\x1b[27;5;105~", 0x1709, KEY_CTRL_I},
    {"\x1b[105;5u", 0x1709, KEY_CTRL_I},
    {"\x0d", 0x1C0D, KEY_ENTER},
    {"\x1b[13u", 0x1C0D, KEY_ENTER},
    {"\x1b[27;5;109~", 0x320D, KEY_CTRL_M},
    {"\x1b[109;5u", 0x320D, KEY_CTRL_M},
    // Esc under kitty (the lone ESC byte waits: see LoneEsc)
    {"\x1b[27u", 0x011B, KEY_ESC},
    // printable characters, main keys
    {"a", 0x1E61, 'a'},
    {"A", 0x1E41, 'A'},
    {"1", 0x0231, '1'},
    {"-", 0x0C2D, '-'},
    {"+", 0x0D2B, '+'},
    {" ", 0x3920, ' '},
    {"~", 0x297E, '~'},
    {"\x1b[27;2;65~", 0x1E41, 'A'},
    {"\x1b[97;;97u", 0x1E61, 'a'},
    {"\x1b[97:65;2;65u", 0x1E41, 'A'},
    {"\x1b[97;2u", 0x1E41, 'A'},      // Shift without text
    {"\x1b[97;65;65u", 0x1E41, 'A'},  // Caps Lock: the text decides
    {"\x1b[49;;49u", 0x0231, '1'},
    {"\x1b[45;;45u", 0x0C2D, '-'},
    {"\x1b[61:43;2;43u", 0x0D2B, '+'},
    {"\x1b[57411;129;42u", 0x372A, '*'},  // keypad * is a plain character
    {"\x1bOj", 0x372A, '*'},
    // Alt-letters: ESC prefix, modifyOtherKeys, kitty
    {"\x1b"
     "a",
     0x1E00, KEY_ALT_A},
    {"\x1b"
     "A",
     0x1E00, KEY_ALT_A},
    {"\x1bq", 0x1000, KEY_ALT_Q},
    {"\x1bz", 0x2C00, KEY_ALT_Z},
    {"\x1b\x01", 0x1E00, KEY_ALT_A},  // Ctrl-Alt-A: Alt wins, as in the BIOS
    {"\x1b[27;3;97~", 0x1E00, KEY_ALT_A},
    {"\x1b[97;3u", 0x1E00, KEY_ALT_A},
    {"\x1b[109;3u", 0x3200, KEY_ALT_M},
    {"\x1b[1092::97;3u", 0x1E00, KEY_ALT_A},  // Russian layout: the base key counts
    {"\x1b[1092::97;5u", 0x1E01, KEY_CTRL_A},
    {"\x1b[1092;;1092u", 0x0000, KEY_NONE},  // the letter itself has no CP437 code
    // keypad - and +: application keypad, kitty
    {"\x1bOm", 0x4A2D, KEY_KP_MINUS},
    {"\x1b[57412;129;45u", 0x4A2D, KEY_KP_MINUS},
    {"\x1b[57412u", 0x4A2D, KEY_KP_MINUS},
    {"\x1bOk", 0x4E2B, KEY_KP_PLUS},
    {"\x1b[57413;129;43u", 0x4E2B, KEY_KP_PLUS},
    // arrows: normal and application cursor mode, kitty's keypad with Num Lock off
    {"\x1b[D", 0x4B00, KEY_LEFT},
    {"\x1bOD", 0x4B00, KEY_LEFT},
    {"\x1b[57417u", 0x4B00, KEY_LEFT},
    {"\x1b[C", 0x4D00, KEY_RIGHT},
    {"\x1bOC", 0x4D00, KEY_RIGHT},
    {"\x1b[A", 0x4800, KEY_UP},
    {"\x1bOA", 0x4800, KEY_UP},
    {"\x1b[1;2A", 0x4800, KEY_UP},    // Shift-Up is Up on the PC
    {"\x1b[a", 0x4800, KEY_UP},       // rxvt Shift-Up
    {"\x1b[1;1:2A", 0x4800, KEY_UP},  // kitty key repeat
    {"\x1b[B", 0x5000, KEY_DOWN},
    {"\x1bOB", 0x5000, KEY_DOWN},
    {"\x1b[57420u", 0x5000, KEY_DOWN},
    // Home End PgUp PgDn: xterm, tmux, rxvt, keypad with Num Lock off
    {"\x1b[H", 0x4700, KEY_HOME},
    {"\x1bOH", 0x4700, KEY_HOME},
    {"\x1b[1~", 0x4700, KEY_HOME},
    {"\x1b[7~", 0x4700, KEY_HOME},
    {"\x1b[57423u", 0x4700, KEY_HOME},
    {"\x1b[F", 0x4F00, KEY_END},
    {"\x1bOF", 0x4F00, KEY_END},
    {"\x1b[4~", 0x4F00, KEY_END},
    {"\x1b[8~", 0x4F00, KEY_END},
    {"\x1b[57424u", 0x4F00, KEY_END},
    {"\x1b[5~", 0x4900, KEY_PGUP},
    {"\x1b[57421u", 0x4900, KEY_PGUP},
    {"\x1b[6~", 0x5100, KEY_PGDN},
    {"\x1b[57422u", 0x5100, KEY_PGDN},
    // Ctrl with arrows, Home, End, PgUp, PgDn; rxvt's own forms
    {"\x1b[1;5D", 0x7300, KEY_CTRL_LEFT},
    {"\x1bOd", 0x7300, KEY_CTRL_LEFT},
    {"\x1b[1;6D", 0x7300, KEY_CTRL_LEFT},  // Ctrl-Shift
    {"\x1b[1;5C", 0x7400, KEY_CTRL_RIGHT},
    {"\x1bOc", 0x7400, KEY_CTRL_RIGHT},
    {"\x1b[1;5H", 0x7700, KEY_CTRL_HOME},
    {"\x1b[1;5~", 0x7700, KEY_CTRL_HOME},
    {"\x1b[7^", 0x7700, KEY_CTRL_HOME},
    {"\x1b[1;5F", 0x7500, KEY_CTRL_END},
    {"\x1b[8^", 0x7500, KEY_CTRL_END},
    {"\x1b[5;5~", 0x8400, KEY_CTRL_PGUP},
    {"\x1b[5^", 0x8400, KEY_CTRL_PGUP},
    {"\x1b[6;5~", 0x7600, KEY_CTRL_PGDN},
    // Ins, Del
    {"\x1b[2~", 0x5200, KEY_INS},
    {"\x1b[57425u", 0x5200, KEY_INS},
    {"\x1b[3~", 0x5300, KEY_DEL},
    {"\x1b[3;2~", 0x5300, KEY_DEL},
    {"\x1b[57426u", 0x5300, KEY_DEL},
    // F1 to F10: SS3, kitty, old xterm and rxvt, the Linux console
    {"\x1bOP", 0x3B00, KEY_F1},
    {"\x1b[P", 0x3B00, KEY_F1},
    {"\x1b[11~", 0x3B00, KEY_F1},
    {"\x1b[[A", 0x3B00, KEY_F1},
    {"\x1bOQ", 0x3C00, KEY_F2},
    {"\x1b[Q", 0x3C00, KEY_F2},
    {"\x1bOR", 0x3D00, KEY_F3},
    {"\x1b[13~", 0x3D00, KEY_F3},
    {"\x1bOS", 0x3E00, KEY_F4},
    {"\x1b[S", 0x3E00, KEY_F4},
    {"\x1b[15~", 0x3F00, KEY_F5},
    {"\x1b[[E", 0x3F00, KEY_F5},
    {"\x1b[17~", 0x4000, KEY_F6},
    {"\x1b[18~", 0x4100, KEY_F7},
    {"\x1b[19~", 0x4200, KEY_F8},
    {"\x1b[20~", 0x4300, KEY_F9},
    {"\x1b[21~", 0x4400, KEY_F10},
    // Shift, Ctrl and Alt with function keys
    {"\x1b[1;2P", 0x5400, KEY_SHIFT_F1},
    {"\x1b[1;2R", 0x5600, KEY_SHIFT_F3},
    {"\x1b[15;2~", 0x5800, KEY_SHIFT_F5},
    {"\x1b[21;2~", 0x5D00, KEY_SHIFT_F10},
    {"\x1b[1;5P", 0x5E00, KEY_CTRL_F1},
    {"\x1b[1;5R", 0x6000, KEY_CTRL_F3},
    {"\x1b[13;5~", 0x6000, KEY_CTRL_F3},
    {"\x1b[15;5~", 0x6200, KEY_CTRL_F5},
    {"\x1b[11^", 0x5E00, KEY_CTRL_F1},
    {"\x1b[21;5~", 0x6700, KEY_CTRL_F10},
    {"\x1b[1;3P", 0x6800, KEY_ALT_F1},
    {"\x1b[15;3~", 0x6C00, KEY_ALT_F5},
    {"\x1b[21;3~", 0x7100, KEY_ALT_F10},
    {"\x1b[1;7P", 0x6800, KEY_ALT_F1},  // Ctrl-Alt: Alt wins
    // keypad digits with Num Lock: application keypad, kitty
    {"\x1bOp", 0x5230, KEY_KP0},
    {"\x1bOq", 0x4F31, KEY_KP1},
    {"\x1bOr", 0x5032, KEY_KP2},
    {"\x1bOs", 0x5133, KEY_KP3},
    {"\x1bOt", 0x4B34, KEY_KP4},
    {"\x1bOu", 0x4C35, KEY_KP5},
    {"\x1bOv", 0x4D36, KEY_KP6},
    {"\x1bOw", 0x4737, KEY_KP7},
    {"\x1bOx", 0x4838, KEY_KP8},
    {"\x1bOy", 0x4939, KEY_KP9},
    {"\x1b[57399;129;48u", 0x5230, KEY_KP0},
    {"\x1b[57400;129;49u", 0x4F31, KEY_KP1},
    {"\x1b[57404;129;53u", 0x4C35, KEY_KP5},
    {"\x1b[57406;129;55u", 0x4737, KEY_KP7},
    {"\x1b[57408;129;57u", 0x4939, KEY_KP9},
    {"\x1b[57406;130u", 0x4700, KEY_HOME},  // Shift undoes Num Lock
    // keypad Enter is Enter
    {"\x1bOM", 0x1C0D, KEY_ENTER},
    {"\x1b[57414;129u", 0x1C0D, KEY_ENTER},
    // keys that have no KeyCode, each with its faithful PC word
    {"\x1b[Z", 0x0F00, KEY_NONE},  // Shift-Tab
    {"\x1b[9;2u", 0x0F00, KEY_NONE},
    {"\x1b[27;5;13~", 0x1C0A, KEY_NONE},  // Ctrl-Enter
    {"\x1b[13;5u", 0x1C0A, KEY_NONE},
    {"\x1b[27;5;127~", 0x0E7F, KEY_NONE},  // Ctrl-Backspace
    {"\x1b[127;5u", 0x0E7F, KEY_NONE},
    {"\x1bOn", 0x532E, KEY_NONE},  // keypad . with Num Lock
    {"\x1b[57409;129;46u", 0x532E, KEY_NONE},
    {"\x1b[23~", 0x8500, KEY_NONE},  // F11
    {"\x1b[24~", 0x8600, KEY_NONE},  // F12
    {"\x1b[24;5~", 0x8A00, KEY_NONE},
    {"\x1b"
     "1",
     0x7800, KEY_NONE},                // Alt-1
    {"\x1b[48;3u", 0x8100, KEY_NONE},  // Alt-0
    {"\x1b[91;5u", 0x1A1B, KEY_NONE},  // Ctrl-[
    {"\x1c", 0x2B1C, KEY_NONE},        // Ctrl-backslash
    {"\x1d", 0x1B1D, KEY_NONE},        // Ctrl-]
    {"\x1e", 0x071E, KEY_NONE},        // Ctrl-6
    {"\x1f", 0x0C1F, KEY_NONE},        // Ctrl--
    {"\x1b[45;5u", 0x0C1F, KEY_NONE},
    {"\x1b[1;5A", 0x8D00, KEY_NONE},    // Ctrl-Up
    {"\x1b[57427u", 0x4C00, KEY_NONE},  // keypad 5, Num Lock off
    {"\x1b[E", 0x4C00, KEY_NONE},
    {"\x1b\x0d", 0x1C00, KEY_NONE},    // Alt-Enter
    {"\x1b[97;9u", 0x0000, KEY_NONE},  // Super-a
    // other characters: code page 437 with scan code 0
    {"\xc3\xa9", 0x0082, KEY_NONE},      // é
    {"\xc3\xbc", 0x0081, KEY_NONE},      // ü
    {"\xe2\x96\x91", 0x00B0, KEY_NONE},  // ░
    {"\xe2\x82\xac", 0x0000, KEY_NONE},  // € has no CP437 code
    {"\xf0\x9f\x98\x80", 0x0000, KEY_NONE},
    {"\xc3\xa1", 0x00A0, KEY_NONE},   // á typed, not Alt-a (see Meta8Bit)
    {"\x1b[233u", 0x0082, KEY_NONE},  // é from kitty
};

// Bytes a terminal sends that are no key press.
const char* const non_keys[] = {
    "\x1b[?31u",        // kitty flags reply
    "\x1b[?62;22c",     // primary device attributes
    "\x1b[>1;4000;0c",  // secondary device attributes
    "\x1b[?2026;2$y",   // DEC private mode report
    "\x1b[4;2$y",       // ANSI mode report
    "\x1b[12;40R",      // cursor position report
    "\x1b[?12;40R",
    "\x1b[<0;10;5M",  // mouse report
    "\x1b[97;1:3u",   // kitty release
    "\x1b[1;1:3A",
    "\x1b[3;1:3~",
    "\x1b[57441u",      // left Shift alone
    "\x1b[57442;5u",    // left Ctrl alone
    "\x1b[57358u",      // Caps Lock
    "\x1b[57360;129u",  // Num Lock
    "\x1b[I",           // focus in
    // Terminal strings, ended by BEL or ST, or cancelled by CAN or SUB
    "\x1b]11;rgb:0000/0000/0000\x07",  // OSC: a colour reply
    "\x1b]lmy title\x1b\\",            // OSC: a title report
    "\x1bP1$r0m\x1b\\",                // DCS: a setting reply
    "\x1bP>|xterm(379)\x07",
    "\x1b_Gi=1;OK\x1b\\",          // APC: a graphics reply
    "\x1b^private\x1b\\",          // PM
    "\x1bXstart of string\x1b\\",  // SOS
    "\x1b]2;cancelled\x18",
    "\x1bPq\x1a",
};

// Sequences no PC key stands for: one key 00h each.
const char* const unknown_sequences[] = {
    "\x1b[99~",      "\x1b[200~",       "\x1b[1;5X",    "\x1bOZ", "\x1b[57376u",
    "\x1b[1:2:3:4A", "\x1b[2;3;4;5;6A", "\x1b[[Z",      "\xff",   "\x80",
    "\xc0",          "\xed\xa0\x80",    "\xe0\x80\x80",
};

std::string bytes_of(const char* s) {
    return std::string(s);
}

size_t decode(const std::string& s, DecodedKey* k, bool meta = false) {
    return decode_key(reinterpret_cast<const uint8_t*>(s.data()), s.size(), k, meta);
}

// The whole string is one item, and no shorter prefix is complete.
void expect_whole_and_prefixes_partial(const std::string& s) {
    DecodedKey k;
    EXPECT_EQ(decode(s, &k), s.size()) << testing::PrintToString(s);
    for (size_t n = 0; n < s.size(); ++n) {
        EXPECT_EQ(decode(s.substr(0, n), &k), KEY_PARTIAL)
            << "prefix " << n << " of " << testing::PrintToString(s);
    }
    // A byte after it is not taken.
    EXPECT_EQ(decode(s + "x", &k), s.size()) << testing::PrintToString(s);
}

TEST(KeyDecode, EveryKeyRowFromEachTerminalFamily) {
    for (const Case& c : key_cases) {
        const std::string s = bytes_of(c.bytes);
        SCOPED_TRACE(testing::PrintToString(s));
        DecodedKey k;
        ASSERT_EQ(decode(s, &k), s.size());
        EXPECT_TRUE(k.is_key);
        EXPECT_EQ(k.word, c.word) << std::hex << k.word;
        EXPECT_EQ(key_code_of(k.word), c.code);
        expect_whole_and_prefixes_partial(s);
    }
}

TEST(KeyDecode, RepliesReleasesAndLoneModifiersAreNoKeys) {
    for (const char* r : non_keys) {
        const std::string s = bytes_of(r);
        SCOPED_TRACE(testing::PrintToString(s));
        DecodedKey k;
        k.is_key = true;
        ASSERT_EQ(decode(s, &k), s.size());
        EXPECT_FALSE(k.is_key);
        expect_whole_and_prefixes_partial(s);
    }
}

TEST(KeyDecode, UnknownSequencesGiveOneKeyZero) {
    for (const char* u : unknown_sequences) {
        const std::string s = bytes_of(u);
        SCOPED_TRACE(testing::PrintToString(s));
        DecodedKey k;
        ASSERT_EQ(decode(s, &k), s.size());
        EXPECT_TRUE(k.is_key);
        EXPECT_EQ(k.word, 0);
    }
}

// Decodes a whole stream, finishing a partial tail as the lone-Esc wait does.
std::vector<uint16_t> decode_stream(const std::string& s) {
    std::vector<uint16_t> words;
    size_t at = 0;
    while (at < s.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
        DecodedKey k;
        size_t used = decode_key(p, s.size() - at, &k);
        if (used == KEY_PARTIAL) used = decode_cut_off(p, s.size() - at, &k);
        if (k.is_key) words.push_back(k.word);
        at += used;
    }
    return words;
}

TEST(KeyDecode, AStreamGivesEachKeyOnceAndNothingElse) {
    std::string stream;
    std::vector<uint16_t> expected;
    size_t i = 0;
    for (const Case& c : key_cases) {
        stream += c.bytes;
        expected.push_back(c.word);
        stream += non_keys[i++ % std::size(non_keys)];
        stream += unknown_sequences[i % std::size(unknown_sequences)];
        expected.push_back(0);
    }
    EXPECT_EQ(decode_stream(stream), expected);
}

TEST(KeyDecode, LoneEscWaitsThenIsEsc) {
    DecodedKey k;
    EXPECT_EQ(decode("\x1b", &k), KEY_PARTIAL);
    const uint8_t esc = 0x1B;
    EXPECT_EQ(decode_cut_off(&esc, 1, &k), 1u);
    EXPECT_TRUE(k.is_key);
    EXPECT_EQ(k.word, 0x011B);
}

TEST(KeyDecode, CutOffSequencesAreOneUnknownKey) {
    struct Cut {
        const char* bytes;
        uint16_t word;
    };
    const Cut cuts[] = {
        {"\x1b[1;5", 0x0000}, {"\x1b[", 0x1A00},  // Alt-[
        {"\x1bO", 0x1800},                        // Alt-O, which ESC O also starts
        {"\xc3", 0x0000},     {"\xe2\x96", 0x0000}, {"\x1b[27;5;10", 0x0000}, {"\x1b[[", 0x0000},
    };
    for (const Cut& c : cuts) {
        const std::string s = c.bytes;
        DecodedKey k;
        EXPECT_EQ(decode(s, &k), KEY_PARTIAL) << testing::PrintToString(s);
        EXPECT_EQ(decode_cut_off(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &k),
                  s.size());
        EXPECT_TRUE(k.is_key);
        EXPECT_EQ(k.word, c.word) << testing::PrintToString(s);
    }
}

// A terminal string cut off gives no key when its wait runs out, except the
// introducer alone, which a key press of Alt with it sends; so does one ended
// at once by the next sequence. An over-long one is taken in pieces.
TEST(KeyDecode, TerminalStringsCutOffEndedEarlyOrTooLong) {
    struct Lone {
        char introducer;
        uint16_t alt_word;
    };
    const Lone lone[] = {{']', 0x1B00}, {'P', 0x1900}, {'_', 0x8200}, {'^', 0x7D00}, {'X', 0x2D00}};
    for (const Lone& l : lone) {
        const std::string s = std::string("\x1b") + l.introducer + "1;reply\x1b";
        for (size_t n = 2; n < s.size(); ++n) {
            const std::string cut = s.substr(0, n);
            SCOPED_TRACE(testing::PrintToString(cut));
            DecodedKey k;
            ASSERT_EQ(decode(cut, &k), KEY_PARTIAL);
            EXPECT_EQ(decode_cut_off(reinterpret_cast<const uint8_t*>(cut.data()), n, &k), n);
            EXPECT_EQ(k.is_key, n == 2);
            if (n == 2) {
                EXPECT_EQ(k.word, l.alt_word);
            }
        }
        const std::string early = s.substr(0, 2) + "\x1b[A";
        EXPECT_EQ(decode_stream(early), (std::vector<uint16_t>{l.alt_word, 0x4800}));
        // With a body, the next sequence ends it as a reply: no key from it.
        EXPECT_EQ(decode_stream(s.substr(0, 4) + "\x1b[A"), std::vector<uint16_t>{0x4800});
    }

    const std::string s = "\x1b]52;c;" + std::string(3000, 'x') + "\x1b\\a";
    DecodedKey k;
    ASSERT_EQ(decode(s, &k), kMaxTerminalString);
    EXPECT_FALSE(k.is_key);
    EXPECT_TRUE(k.string_open);
    const auto rest_of = [](const std::string& bytes, bool* ended) {
        return decode_string_rest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  ended);
    };
    // The rest, as reads bring it: in pieces, a final ESC waiting for its
    // backslash, then the end taken and what follows left.
    const std::string rest = s.substr(kMaxTerminalString);
    const size_t esc = rest.size() - 3;
    size_t at = 0;
    bool ended = true;
    while (at < esc) {
        const size_t used = rest_of(rest.substr(at, esc + 1 - at), &ended);
        ASSERT_GT(used, 0u);
        ASSERT_FALSE(ended);
        at += used;
    }
    EXPECT_EQ(at, esc);
    at += rest_of(rest.substr(at), &ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(rest.substr(at), "a");
}

TEST(KeyDecode, CancelledSequences) {
    // ESC before ESC: the first is Esc on its own.
    EXPECT_EQ(decode_stream("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
    EXPECT_EQ(decode_stream("\x1b\x1b[A"), (std::vector<uint16_t>{0x011B, 0x4800}));
    // A sequence cut by ESC, CAN or SUB is one unknown key; what follows is read.
    EXPECT_EQ(decode_stream("\x1b[1;5\x1b[A"), (std::vector<uint16_t>{0x0000, 0x4800}));
    EXPECT_EQ(decode_stream("\x1b[1\x18"
                            "a"),
              (std::vector<uint16_t>{0x0000, 0x1E61}));
    EXPECT_EQ(decode_stream("\x1b[1\x1a"
                            "a"),
              (std::vector<uint16_t>{0x0000, 0x1E61}));
    // A control or non-ASCII byte breaks it too, and is then a key of its own.
    EXPECT_EQ(decode_stream("\x1b[2\x0d"), (std::vector<uint16_t>{0x0000, 0x1C0D}));
    EXPECT_EQ(decode_stream("\x1b[2\xc3\xa9"), (std::vector<uint16_t>{0x0000, 0x0082}));
    // ESC O before a byte that ends no SS3 was Alt-O.
    EXPECT_EQ(decode_stream("\x1bO\x1b"), (std::vector<uint16_t>{0x1800, 0x011B}));
    // A broken UTF-8 character: the bytes so far are one unknown key.
    EXPECT_EQ(decode_stream("\xe2\x96"
                            "a"),
              (std::vector<uint16_t>{0x0000, 0x1E61}));
}

TEST(KeyDecode, EndlessSequenceIsDroppedNotWaitedOn) {
    const std::string s = "\x1b[" + std::string(200, '1') + "~";
    DecodedKey k;
    const size_t used = decode(s, &k);
    EXPECT_GT(used, 0u);
    EXPECT_LE(used, 64u);
    EXPECT_TRUE(k.is_key);
    EXPECT_EQ(k.word, 0);
    // What is left of it gives no stray characters either: only keys 00h and
    // the digits the terminal sent after the cut, as keys '1'.
    for (uint16_t w : decode_stream(s.substr(used)))
        EXPECT_TRUE(w == 0 || w == 0x0231 || w == 0x297E);
}

TEST(KeyDecode, Meta8Bit) {
    DecodedKey k;
    ASSERT_EQ(decode("\xc3\xa1", &k, true), 2u);
    EXPECT_EQ(k.word, 0x1E00);  // Alt-a
    ASSERT_EQ(decode("\xc3\x81", &k, true), 2u);
    EXPECT_EQ(k.word, 0x1E00);  // Alt-A
    ASSERT_EQ(decode("\xc2\xb1", &k, true), 2u);
    EXPECT_EQ(k.word, 0x7800);  // Alt-1
    ASSERT_EQ(decode("\xe2\x96\x91", &k, true), 3u);
    EXPECT_EQ(k.word, 0x00B0);  // beyond U+00FF still a character
}

TEST(KeyDecode, Cp437MatchesIconv) {
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        uint32_t cp = 0;
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(&cp);
        size_t inleft = 1, outleft = 4;
        ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1));
        EXPECT_EQ(cp437_of(cp), b) << std::hex << cp;
    }
    iconv_close(cd);
    EXPECT_EQ(cp437_of('a'), 0);
    EXPECT_EQ(cp437_of(0x20AC), 0);
}

// Random bytes: the decoder never reads past its input, always moves on, and
// never calls a non-prefix partial.
TEST(KeyDecode, RandomBytesAlwaysProgress) {
    std::mt19937 rng(12345);
    const char alphabet[] =
        "\x1b[O;:0123456789~uABCDHPRZa?$>\x18\xc3\xa9\xe2\x80\x7f\x0d]_^X\\\x07";
    for (int round = 0; round < 2000; ++round) {
        const size_t n = rng() % 24;
        std::vector<uint8_t> buf(n);
        for (auto& b : buf) {
            b = (rng() % 4 == 0) ? static_cast<uint8_t>(rng())
                                 : static_cast<uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]);
        }
        size_t at = 0;
        while (at < n) {
            // An exact-size copy, so ASan sees any read past the end.
            std::vector<uint8_t> rest(buf.begin() + static_cast<long>(at), buf.end());
            DecodedKey k;
            size_t used = decode_key(rest.data(), rest.size(), &k);
            if (used == KEY_PARTIAL) used = decode_cut_off(rest.data(), rest.size(), &k);
            ASSERT_GT(used, 0u);
            ASSERT_LE(used, rest.size());
            at += used;
        }
    }
}

TEST(KeyDecode, AsciiKeyWords) {
    EXPECT_EQ(ascii_key_word('a'), 0x1E61);
    EXPECT_EQ(ascii_key_word('!'), 0x0221);
    EXPECT_EQ(ascii_key_word('\\'), 0x2B5C);
    EXPECT_EQ(ascii_key_word(0x7F), 0);
    for (int c = 0x20; c <= 0x7E; ++c) {
        EXPECT_NE(ascii_key_word(static_cast<uint8_t>(c)) >> 8, 0) << c;
        EXPECT_EQ(ascii_key_word(static_cast<uint8_t>(c)) & 0xFF, c);
    }
}

}  // namespace
