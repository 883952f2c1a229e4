// The key word to KeyCode table (built from the PC's scan codes and sorted at
// compile time, so a wrong or duplicate entry fails the build) and the
// key-name table.
#include "ui/keycodes.h"

#include <algorithm>
#include <array>

#include "platform/keydecode.h"

namespace {

// One word gives one code, but two words may share a code: 0E08h and 2308h both give 08h.
struct KeyEntry {
    uint16_t word;
    KeyCode code;
};

// Four single keys, 52 letter entries, 40 function keys and 28 cursor and keypad keys; change it
// together with the add calls.
constexpr int KEY_TABLE_SIZE = 124;
using KeyTable = std::array<KeyEntry, KEY_TABLE_SIZE>;

// The scan code of each letter key.
constexpr uint8_t letter_scan(char letter) {
    constexpr const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Scan codes run on along a row, so S, second in its row, is 1Eh + 1 = 1Fh.
    constexpr uint8_t first[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            if (rows[r][i] == letter) return static_cast<uint8_t>(first[r] + i);
        }
    }
    return 0;
}

struct TableBuilder {
    KeyTable table{};
    int count = 0;
    // Counts an entry even when the table is full, so that the assertion on the count catches too
    // many entries as well as too few.
    constexpr void add(uint16_t word, int code) {
        if (count < KEY_TABLE_SIZE) table[count] = KeyEntry{word, static_cast<KeyCode>(code)};
        ++count;
    }
};

constexpr TableBuilder build_key_table() {
    TableBuilder b;
    b.add(0x011B, KEY_ESC);
    b.add(0x0E08, KEY_BACKSPACE);
    b.add(0x0F09, KEY_TAB);
    b.add(0x1C0D, KEY_ENTER);
    for (int i = 0; i < 26; ++i) {
        // For S, i is 18: word 1F00h gives Alt-S (92h) and 1F13h gives Ctrl-S (13h).
        const uint16_t scan = letter_scan(static_cast<char>('A' + i));
        b.add(static_cast<uint16_t>(scan << 8), KEY_ALT_A + i);
        b.add(static_cast<uint16_t>(scan << 8 | (i + 1)), KEY_CTRL_A + i);
    }
    for (int i = 0; i < 10; ++i) {
        b.add(static_cast<uint16_t>((0x3B + i) << 8), KEY_F1 + i);
        b.add(static_cast<uint16_t>((0x54 + i) << 8), KEY_SHIFT_F1 + i);
        b.add(static_cast<uint16_t>((0x5E + i) << 8), KEY_CTRL_F1 + i);
        b.add(static_cast<uint16_t>((0x68 + i) << 8), KEY_ALT_F1 + i);
    }
    b.add(0x4700, KEY_HOME);
    b.add(0x4800, KEY_UP);
    b.add(0x4900, KEY_PGUP);
    b.add(0x4B00, KEY_LEFT);
    b.add(0x4D00, KEY_RIGHT);
    b.add(0x4F00, KEY_END);
    b.add(0x5000, KEY_DOWN);
    b.add(0x5100, KEY_PGDN);
    b.add(0x5200, KEY_INS);
    b.add(0x5300, KEY_DEL);
    // Keypad digits share their scan codes with the cursor keys above; only the low byte, the
    // digit's character, tells 4737h from 4700h.
    b.add(0x4737, KEY_KP7);
    b.add(0x4838, KEY_KP8);
    b.add(0x4939, KEY_KP9);
    b.add(0x4B34, KEY_KP4);
    b.add(0x4C35, KEY_KP5);
    b.add(0x4D36, KEY_KP6);
    b.add(0x4F31, KEY_KP1);
    b.add(0x5032, KEY_KP2);
    b.add(0x5133, KEY_KP3);
    b.add(0x5230, KEY_KP0);
    b.add(0x4A2D, KEY_KP_MINUS);
    b.add(0x4E2B, KEY_KP_PLUS);
    b.add(0x7300, KEY_CTRL_LEFT);
    b.add(0x7400, KEY_CTRL_RIGHT);
    b.add(0x7500, KEY_CTRL_END);
    b.add(0x7600, KEY_CTRL_PGDN);
    b.add(0x7700, KEY_CTRL_HOME);
    b.add(0x8400, KEY_CTRL_PGUP);
    // The entries are added by kind of key, but key_code_of does a binary search and needs them in
    // word order.
    std::sort(b.table.begin(), b.table.end(),
              [](const KeyEntry& x, const KeyEntry& y) { return x.word < y.word; });
    return b;
}

constexpr TableBuilder built = build_key_table();
static_assert(built.count == KEY_TABLE_SIZE, "the key table has 124 entries");

constexpr bool strictly_sorted(const KeyTable& t) {
    // Equal neighbours fail too, since a repeated word would make its KeyCode ambiguous.
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i - 1].word >= t[i].word) return false;
    }
    return true;
}
static_assert(strictly_sorted(built.table), "key words are sorted and unique");

constexpr KeyTable key_table = built.table;

struct KeyNameTable {
    // 256 rows, so that any KeyCode is a valid index; rows never set stay empty strings.
    char name[256][KEY_NAME_SIZE] = {};
    constexpr void set(int code, const char* text) {
        // Copies at most five characters, so the sixth byte stays zero and ends the name.
        for (int i = 0; i < KEY_NAME_SIZE - 1 && text[i] != '\0'; ++i) name[code][i] = text[i];
    }
    // "F1" to "F10" behind a prefix
    constexpr void function_keys(int first, const char* prefix) {
        // The prefix may have two characters at most: with "F10" and the closing zero that fills
        // the six bytes.
        for (int i = 0; i < 10; ++i) {
            char text[KEY_NAME_SIZE] = {};
            int n = 0;
            for (; prefix[n] != '\0'; ++n) text[n] = prefix[n];
            text[n++] = 'F';
            // '1' + 9 would be ':', so the tenth key gets its two digits separately.
            if (i == 9) {
                text[n++] = '1';
                text[n++] = '0';
            } else {
                text[n++] = static_cast<char>('1' + i);
            }
            set(first + i, text);
        }
    }
};

constexpr KeyNameTable build_key_names() {
    KeyNameTable t;
    for (int i = 0; i < 26; ++i) {
        const char text[] = {'a', 'l', 't', '-', static_cast<char>('A' + i), '\0'};
        t.set(KEY_ALT_A + i, text);
    }
    t.set(KEY_ENTER, "Enter");
    t.set(KEY_KP_MINUS, "-");
    t.set(KEY_KP_PLUS, "+");
    t.set(KEY_LEFT, "\x1b");
    t.set(KEY_RIGHT, "\x1a");
    t.set(KEY_UP, "\x18");
    t.set(KEY_DOWN, "\x19");
    t.set(KEY_HOME, "Home");
    t.set(KEY_END, "End");
    t.set(KEY_PGUP, "PgUp");
    t.set(KEY_PGDN, "PgDn");
    t.set(KEY_CTRL_LEFT, "^\x1b");
    t.set(KEY_CTRL_RIGHT, "^\x1a");
    t.set(KEY_CTRL_HOME, "^Home");
    t.set(KEY_CTRL_END, "^End");
    t.set(KEY_CTRL_PGUP, "^PgUp");
    t.set(KEY_CTRL_PGDN, "^PgDn");
    t.set(KEY_INS, "Ins");
    t.set(KEY_DEL, "Del");
    t.function_keys(KEY_F1, "");
    t.function_keys(KEY_SHIFT_F1, "S");
    t.function_keys(KEY_CTRL_F1, "C");
    t.function_keys(KEY_ALT_F1, "A");
    for (int i = 0; i < 10; ++i) {
        const char text[] = {static_cast<char>('0' + i), '\0'};
        t.set(KEY_KP0 + i, text);
    }
    return t;
}

constexpr KeyNameTable key_name_table = build_key_names();

}  // namespace

KeyCode key_code_of(uint16_t word) {
    const uint8_t ch = word & 0xFF;
    // Typed characters skip the table, so 1E61h gives 'a' directly. The 3B00h limit keeps keypad
    // words out: 4737h ends in '7' but must become KEY_KP7.
    if (word < 0x3B00 && ch >= 0x20 && ch <= 0x7E) return ch;
    const auto* end = key_table.data() + key_table.size();
    const auto* it = std::lower_bound(key_table.data(), end, word,
                                      [](const KeyEntry& e, uint16_t w) { return e.word < w; });
    // The search stops at the first word not below the one sought, which may be a different key or
    // the end.
    if (it != end && it->word == word) return it->code;
    return KEY_NONE;
}

uint16_t key_word_of(KeyCode code) {
    if (code >= 0x20 && code <= 0x7E) return ascii_key_word(code);
    // Ctrl-H and Ctrl-I have these codes too; naming the words here keeps the answer independent
    // of table order.
    if (code == KEY_BACKSPACE) return 0x0E08;
    if (code == KEY_TAB) return 0x0F09;
    // A plain scan, because the table is sorted by word and not by code. Enter (9Dh) gives 1C0Dh,
    // while Ctrl-M (0Dh) gives 320Dh.
    for (const KeyEntry& e : key_table) {
        if (e.code == code && code != KEY_NONE) return e.word;
    }
    return 0;
}

const char* key_name(KeyCode code) {
    // Points into the constant table, so it is never null and stays valid; callers must not free
    // it.
    return key_name_table.name[code];
}
