// Macro playback and nesting, keypad counts, ask_key and show_key, pastes in
// prompts, on the headless grid with scripted keys; and Esc stopping a
// playback that only beeps, on a pty.
#include "ui/keys.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/reset.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

std::vector<uint16_t> words_of(std::initializer_list<KeyCode> codes) {
    std::vector<uint16_t> words;
    for (KeyCode c : codes) words.push_back(key_word_of(c));
    return words;
}

class KeysTest : public ::testing::Test {
   protected:
    void SetUp() override {
        main = reset_toolkit();
        std::memset(setup().macros, 0, sizeof setup().macros);
    }
    void TearDown() override { reset_all_units(); }

    static void macro(int index, std::initializer_list<KeyCode> codes) {
        std::memset(setup().macros[index], 0, kMacroBytes);
        int i = 0;
        for (KeyCode c : codes) setup().macros[index][i++] = c;
    }
    static void keys(std::initializer_list<KeyCode> codes) { keyboard_use_script(words_of(codes)); }

    // The next n command keys as a string of KeyCodes.
    std::string command_keys(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>(get_command_key(main, 1, 1, nullptr));
        return out;
    }

    Window* main = nullptr;
};

TEST_F(KeysTest, NestedMacroStopsAtTenLevelsAndTheEleventhStartBeeps) {
    macro(0, {'a', KEY_F1, 'b'});
    keys({KEY_F1});
    // Eleven levels show "a"; the eleventh start beeps, which ends the
    // innermost level, and the ten stacked levels each finish with "b".
    EXPECT_EQ(command_keys(21), std::string(11, 'a') + std::string(10, 'b'));
    EXPECT_EQ(keyboard_bells(), 1);
    EXPECT_EQ(key_state().macro_playing, -1);
    EXPECT_EQ(key_state().macro_depth, -1);
    EXPECT_EQ(get_command_key(main, 1, 1, nullptr), KEY_ESC);  // the script is used up
}

TEST_F(KeysTest, MacrosThatPlayThemselvesEndAtTheNestingLimit) {
    struct Case {
        std::initializer_list<KeyCode> f1, f2;
        std::string keys;  // what playback hands out before the keyboard's Esc
    };
    const Case cases[] = {
        {{KEY_F1}, {}, ""},        // F1 recorded as F1
        {{KEY_F2}, {KEY_F1}, ""},  // F1 and F2 calling each other
        {{'a', KEY_F1}, {}, std::string(11, 'a')},
    };
    for (const Case& c : cases) {
        reset_keys();
        reset_keyboard();
        macro(0, c.f1);
        macro(1, c.f2);
        keys({KEY_F1});
        EXPECT_EQ(command_keys(static_cast<int>(c.keys.size())), c.keys);
        EXPECT_EQ(get_command_key(main, 1, 1, nullptr), KEY_ESC) << c.keys;
        EXPECT_EQ(keyboard_bells(), 1) << c.keys;
        EXPECT_EQ(key_state().macro_playing, -1);
    }
}

TEST_F(KeysTest, KeysTypedDuringPlayback) {
    macro(0, {'a', KEY_F2, 'c'});
    macro(1, {'x', 'y'});
    struct Case {
        std::initializer_list<KeyCode> script;
        const char* expect;
    };
    const Case cases[] = {
        {{KEY_F1, 'q', 'q'}, "axyc"},              // swallowed, playback goes on
        {{KEY_F1, KEY_ESC, 'z'}, "z"},             // Esc stops before the first key
        {{KEY_F1, 'q', 'q', KEY_ESC, 'z'}, "az"},  // ... and stops every level
    };
    for (const Case& c : cases) {
        reset_keys();
        keys(c.script);
        const std::string want = c.expect;
        EXPECT_EQ(command_keys(static_cast<int>(want.size())), want);
        EXPECT_EQ(key_state().macro_playing, -1) << want;
        EXPECT_EQ(key_state().macro_depth, -1) << want;
        EXPECT_EQ(keyboard_script_left(), 0) << want;
    }
}

TEST_F(KeysTest, BeepEndsOnlyTheInnermostLevelAndTheRemainingPasses) {
    macro(0, {'a', 'b'});
    keys({KEY_KP3, KEY_F1, 'z'});
    EXPECT_EQ(command_keys(1), "a");  // 'z' typed ahead is swallowed here
    EXPECT_EQ(command_keys(2), "ba");
    beep();  // in the second of three passes
    EXPECT_EQ(key_state().macro_playing, -1);
    EXPECT_EQ(get_command_key(main, 1, 1, nullptr), KEY_ESC);

    macro(0, {'a', KEY_F2, 'c'});
    macro(1, {'x', 'y'});
    keys({KEY_F1});
    EXPECT_EQ(command_keys(2), "ax");
    beep();  // macro 1 ends, macro 0 carries on after its F2
    EXPECT_EQ(command_keys(1), "c");
    EXPECT_EQ(keyboard_bells(), 2);
}

TEST_F(KeysTest, KeypadRepeatCounts) {
    macro(1, {'a', 'b'});
    struct Case {
        std::initializer_list<KeyCode> script;
        KeyCode key;
        int count;
    };
    const Case cases[] = {
        {{KEY_KP3, KEY_KP5, KEY_DOWN}, KEY_DOWN, 35},
        {{KEY_DOWN}, KEY_DOWN, 1},
        {{KEY_KP0, 'x'}, 'x', 1},
        {{KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_KP9, KEY_UP}, KEY_UP, kMaxRepeatCount},
        {{KEY_KP4, KEY_F2}, 'a', 1},  // F2 four times over: see below
    };
    for (const Case& c : cases) {
        reset_keys();
        keys(c.script);
        int count = 0;
        EXPECT_EQ(get_command_key(main, 1, 1, &count), c.key);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(command_keys(7), "bababab");  // after the 'a' above
    EXPECT_EQ(key_state().macro_playing, -1);
}

TEST_F(KeysTest, MacrosAreReadSafely) {
    std::memset(setup().macros[0], 'm', kMacroBytes);  // no 00h at all
    keys({KEY_F1});
    EXPECT_EQ(command_keys(20), std::string(20, 'm'));
    EXPECT_EQ(key_state().macro_playing, -1);

    macro(0, {});
    keys({KEY_F1, 'z'});
    // The empty macro hands out 00h once ('z' typed ahead is swallowed).
    EXPECT_EQ(get_command_key(main, 1, 1, nullptr), KEY_NONE);
    EXPECT_EQ(key_state().macro_playing, -1);

    key_state().macro_playing = 77;  // a state no macro key makes
    EXPECT_EQ(next_key(main, 1, 1), KEY_NONE);
    EXPECT_EQ(key_state().macro_playing, -1);
}

TEST_F(KeysTest, AskKeyTakesOnlyTheAllowedKeys) {
    struct Case {
        std::initializer_list<KeyCode> script;
        bool esc_allowed;
        KeyCode result;
        int bells;
        const char* echo;
    };
    const Case cases[] = {
        {{'y'}, false, 'Y', 0, "Y"},
        {{KEY_ALT_Y}, false, 'Y', 0, "Y"},
        {{'x', KEY_NONE, 'n'}, false, 'N', 2, "N"},
        {{KEY_ESC, 'n'}, false, 'N', 1, "N"},
        {{KEY_ESC}, true, KEY_ESC, 0, ""},
    };
    for (const Case& c : cases) {
        reset_keyboard();
        keys(c.script);
        wprint(main, 3, 1, "     ");
        EXPECT_EQ(ask_key(main, 3, 5, "YN", c.esc_allowed), c.result);
        EXPECT_EQ(keyboard_bells(), c.bells);
        EXPECT_EQ(cell_byte(screen_cell(2, 4)), c.echo[0] ? c.echo[0] : ' ');
    }
}

// A paste is text only where text is typed: a key prompt (or a menu) refuses
// it with a beep, a text field gets it as typed keys, the editing loop as a
// block.
TEST_F(KeysTest, APasteIsTypedOnlyWhereTextIsTyped) {
    keyboard_script_paste("yes");
    keyboard_use_script({kScriptPasteWord, key_word_of('n')});
    EXPECT_EQ(ask_key(main, 3, 5, "YN", true), 'N');
    EXPECT_EQ(keyboard_bells(), 1);
    keyboard_use_script({kScriptPasteWord});
    std::string typed;
    for (int i = 0; i < 3; ++i) typed += static_cast<char>(read_key_after_text(main, 2, 10, ""));
    EXPECT_EQ(typed, "yes");
    keyboard_use_script({kScriptPasteWord});
    EXPECT_EQ(get_editing_key(main, 1, 1, nullptr), KEY_NONE);
    EXPECT_TRUE(paste_waiting());
    EXPECT_EQ(keyboard_bells(), 1);
}

TEST_F(KeysTest, ShowKeyForms) {
    struct Case {
        KeyCode code;
        const char* shown;
    };
    const Case cases[] = {
        {KEY_ESC, "<Esc>"},
        {KEY_CTRL_S, "^S"},
        {0x00, "^@"},
        {'a', "a"},
        {'@', "@"},
        {KEY_F1, "<F1>"},
        {KEY_ALT_A, "<alt-A>"},
        {KEY_UP, "<\x18>"},
        {KEY_CTRL_LEFT, "<^\x1B>"},
        {KEY_SHIFT_F10, "<SF10>"},
        {0x7F, "<>"},
    };
    for (const Case& c : cases) {
        wprint(main, 4, 1, "@[20, ]");
        window_goto(main, 4, 3);
        const int n = show_key(main, c.code);
        const std::string want = c.shown;
        EXPECT_EQ(n, static_cast<int>(want.size())) << want;
        std::string got;
        for (int i = 0; i < n + 1; ++i) got += cell_byte(screen_cell(3, 2 + i));
        EXPECT_EQ(got, want + " ");
    }
}

TEST_F(KeysTest, ReadKeyAfterTextCountsControlCharactersTwice) {
    keys({'k'});
    EXPECT_EQ(read_key_after_text(main, 2, 10, "a\x01z"), 'k');
    int row = 0, col = 0;
    window_where(main, &row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 14);
}

// In a child on the pty: F1 recorded as twenty F1s beeps at the nesting
// limit for ever; the command key read after the Esc that stops it.
[[noreturn]] void play_until_stopped(int slave) {
    alarm(20);  // a playback Esc cannot stop ends here
    setenv("TOQ_ESC_MS", "50", 1);
    reset_all_units();
    if (!term_begin_fds(slave, slave)) _exit(3);
    std::memset(setup().macros, 0, sizeof setup().macros);
    std::memset(setup().macros[0], KEY_F1, kMacroBytes - 1);
    _exit(get_command_key(nullptr, 0, 0, nullptr) == 'x' ? 0 : 4);
}

// Each beep empties the type-ahead; the lone Esc typed meanwhile must survive
// them until its wait decides it, and then stop the playback.
TEST(MacroOnATerminal, EscStopsAPlaybackThatOnlyBeeps) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(master);
        play_until_stopped(slave);
    }
    close(slave);
    // Reads what the child shows for ms milliseconds, or until it shows text.
    std::string shown;
    const auto read_for = [&](int ms, const char* text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end &&
               !(text && shown.find(text) != std::string::npos)) {
            struct pollfd p = {master, POLLIN, 0};
            char buf[4096];
            if (poll(&p, 1, 10) > 0) {
                const ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) return;
                shown.append(buf, static_cast<size_t>(n));
                if (shown.size() > 100000) shown.erase(0, shown.size() - 100);
            }
        }
    };
    read_for(20000, "\x1b[?2004h");                // raw mode on: no key is thrown away
    ASSERT_EQ(write(master, "\x1bOP\x1b", 4), 4);  // F1, and the Esc at once
    read_for(20000, "\a");
    EXPECT_NE(shown.find('\a'), std::string::npos);
    read_for(300, nullptr);  // well past the Esc's wait of 50 ms
    ASSERT_EQ(write(master, "x", 1), 1);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) read_for(10, nullptr);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
