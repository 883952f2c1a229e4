// `toq --keys` end to end: what xterm, kitty and libvterm's own keyboard send,
// and what tmux sends for its key names, comes out as the right KeyCode; the
// terminal is left as it was after Esc Esc and after SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

// A key as it is sent, and the "word  code" the tester shows for it ("-" for
// bytes that are no key).
struct Sent {
    std::string bytes;  // exact bytes, or empty when key/ch is used
    VTermKey key = VTERM_KEY_NONE;
    // Looked at only when bytes is empty; 0 passes the choice on to key.
    char32_t ch = 0;
    VTermModifier mod = VTERM_MOD_NONE;
    const char* shown;
};

// The text comes from a C string, so it cannot carry a 00h byte, and an empty one would make
// line_for send key instead.
Sent bytes(const char* b, const char* shown) {
    return Sent{b, VTERM_KEY_NONE, 0, VTERM_MOD_NONE, shown};
}
Sent key(VTermKey k, VTermModifier m, const char* shown) {
    return Sent{"", k, 0, m, shown};
}
Sent chr(char32_t c, VTermModifier m, const char* shown) {
    return Sent{"", VTERM_KEY_NONE, c, m, shown};
}

const VTermModifier kNone = VTERM_MOD_NONE;
const VTermModifier kShift = VTERM_MOD_SHIFT;
const VTermModifier kCtrl = VTERM_MOD_CTRL;
const VTermModifier kAlt = VTERM_MOD_ALT;

const char kNotAKey[] = "not a key";

// Waiting for the header line means the tester is running before the first key goes out. Only the
// height varies; the width stays at 80.
bool start_tester(VtermSession& s, int rows = 25) {
    return start(s, {TOQ_BINARY, "--keys"}, base_env(), rows, 80) &&
           wait_for_text(s, "Esc twice in a row");
}

// Sends one key and returns the line the tester wrote for it.
std::string line_for(VtermSession& s, const Sent& k) {
    // Taken before the key is sent, so the search below cannot find the line of an earlier key.
    const size_t from = s.output.size();
    if (!k.bytes.empty()) {
        send(s, k.bytes);
    } else if (k.ch != 0) {
        send_char(s, k.ch, k.mod);
    } else {
        send_key(s, k.key, k.mod);
    }
    // A line counts as complete once its CR LF has arrived. If that does not happen in time the
    // result is an empty string, which then fails the caller's comparison.
    wait_until(s, [&] { return s.output.find("\r\n", from) != std::string::npos; });
    const size_t end = s.output.find("\r\n", from);
    return end == std::string::npos ? "" : s.output.substr(from, end - from);
}

// Keys go one at a time, each waiting for its line, so an answer cannot be credited to the wrong
// key. A mismatch is recorded without stopping, and the rest of the table still runs in the same
// session.
void expect_lines(VtermSession& s, const std::vector<Sent>& keys) {
    for (const Sent& k : keys) {
        const std::string line = line_for(s, k);
        EXPECT_NE(line.find(k.shown), std::string::npos)
            << "sent " << visible(k.bytes) << " key " << k.key << " ch " << uint32_t(k.ch) << ": "
            << line;
    }
}

// The first Esc must be shown as a key of its own before the second is sent, because bytes that
// arrive together can be read as one sequence, as ESC a is for Alt-a. A failed ASSERT returns from
// this helper only, and the calling test goes on to wait_exit.
void leave_with_esc_esc(VtermSession& s) {
    send(s, "\x1b");
    ASSERT_TRUE(wait_for_text(s, "011Bh  1Bh")) << dump(s);
    send(s, "\x1b");
}

// Call it after wait_exit, so that the output holds the bytes written on the way out. dec_mode
// gives -1 for a mode that was not mentioned, so these checks demand that the program really sent
// each reset.
void expect_terminal_restored(const VtermSession& s) {
    const Modes m = scan_modes(s.output);
    EXPECT_EQ(m.dec_mode(1049), 0);  // main screen
    EXPECT_EQ(m.dec_mode(25), 1);    // cursor shown
    EXPECT_EQ(m.dec_mode(7), 1);     // autowrap back on
    EXPECT_EQ(m.keypad, 0);
    EXPECT_EQ(m.kitty_depth, 0);
    EXPECT_EQ(m.modify_other_keys, 0);
    EXPECT_EQ(m.cursor_style, 0);
}

TEST(KeysTester, XtermBytes) {
    VtermSession s;
    ASSERT_TRUE(start_tester(s)) << dump(s);
    // The low byte of the word is the character, 61h for a, and 00h where there is none, as in
    // 1E00h for Alt-a. In the xterm forms the modifier is 1 plus its bits: 2 is Shift, 3 Alt and 5
    // Ctrl. ESC and a are separate literals because \x1ba would be read as one hex escape. Ctrl-S
    // only reaches the tester if terminal flow control is off.
    expect_lines(s, {
                        bytes("a", "1E61h  61h"),
                        bytes("\x13", "1F13h  13h"),
                        bytes("\x1b"
                              "a",
                              "1E00h  80h"),
                        bytes("\x0d", "1C0Dh  9Dh"),
                        bytes("\x1b[27;5;109~", "320Dh  0Dh"),  // Ctrl-M under modifyOtherKeys
                        bytes("\x1bOq", "4F31h  F1h"),  // keypad 1 after ESC = and CSI ?1035l
                        bytes("\x1bOm", "4A2Dh  9Eh"),
                        bytes("\x1bOk", "4E2Bh  9Fh"),
                        bytes("\x1b[1;5D", "7300h  A8h"),
                        bytes("\x1b[1;5F", "7500h  ABh"),
                        bytes("\x1b[6;5~", "7600h  ADh"),
                        bytes("\x1b[2~", "5200h  AEh"),
                        bytes("\x1b[3~", "5300h  AFh"),
                        bytes("\x1bOP", "3B00h  B1h"),
                        bytes("\x1b[21~", "4400h  BAh"),
                        bytes("\x1b[15;2~", "5800h  BFh"),
                        bytes("\x1b[1;5P", "5E00h  C5h"),
                        bytes("\x1b[21;3~", "7100h  D8h"),
                        bytes("\x1b[Z", "0F00h  00h"),    // Shift-Tab: no KeyCode
                        bytes("\x1b[24~", "8600h  00h"),  // F12
                        bytes("\x1b[99~", "0000h  00h"),  // unknown: one 00h, nothing stray
                        bytes("\x1b[?62;22c", kNotAKey),  // a reply
                    });
    leave_with_esc_esc(s);
    EXPECT_EQ(wait_exit(s), 0);
    expect_terminal_restored(s);
}

TEST(KeysTester, KittyBytes) {
    VtermSession s;
    ASSERT_TRUE(start_tester(s)) << dump(s);
    // The fields are key, modifiers and text. Modifiers are 1 plus the bits, so 5 is Ctrl and 129
    // is Num Lock (1 + 128), which makes keypad key 57399 with text 48 the digit 0. In 1:3 the
    // part after the colon is the event type, here a release.
    expect_lines(
        s, {
               bytes("\x1b[97;;97u", "1E61h  61h"), bytes("\x1b[109;5u", "320Dh  0Dh"),
               bytes("\x1b[13u", "1C0Dh  9Dh"), bytes("\x1b[97;3u", "1E00h  80h"),
               bytes("\x1b[57399;129;48u", "5230h  F0h"), bytes("\x1b[57412;129;45u", "4A2Dh  9Eh"),
               bytes("\x1b[57413;129;43u", "4E2Bh  9Fh"),
               bytes("\x1b[57423u", "4700h  A4h"),  // keypad 7, Num Lock off
               bytes("\x1b[13~", "3D00h  B3h"),     // kitty's F3
               bytes("\x1b[57441u", kNotAKey),      // Shift on its own
               bytes("\x1b[97;1:3u", kNotAKey),     // a release
               bytes("\x1b[?31u", kNotAKey),        // the flags reply
           });
    // Esc under kitty has its own report: no wait.
    send(s, "\x1b[27u");
    ASSERT_TRUE(wait_for_text(s, "011Bh  1Bh")) << dump(s);
    send(s, "\x1b[27u");
    EXPECT_EQ(wait_exit(s), 0);
    expect_terminal_restored(s);
}

TEST(KeysTester, LibvtermKeyboard) {
    VtermSession s;
    ASSERT_TRUE(start_tester(s)) << dump(s);
    // libvterm encodes these keys according to the modes the tester has switched on, so the table
    // also covers those modes. Keypad 0 gives 5230h while Ins gives 5200h, which shows the two
    // stay distinct. For Backspace only the end of the word and the code 08h are compared.
    expect_lines(s, {
                        key(VTERM_KEY_KP_5, kNone, "4C35h  F5h"),
                        key(VTERM_KEY_KP_0, kNone, "5230h  F0h"),
                        key(VTERM_KEY_KP_MINUS, kNone, "4A2Dh  9Eh"),
                        key(VTERM_KEY_KP_PLUS, kNone, "4E2Bh  9Fh"),
                        key(VTERM_KEY_KP_ENTER, kNone, "1C0Dh  9Dh"),
                        key(VTERM_KEY_ENTER, kNone, "1C0Dh  9Dh"),
                        key(VTERM_KEY_LEFT, kNone, "4B00h  A0h"),
                        key(VTERM_KEY_DOWN, kNone, "5000h  A3h"),
                        key(VTERM_KEY_LEFT, kCtrl, "7300h  A8h"),
                        key(VTERM_KEY_HOME, kNone, "4700h  A4h"),
                        key(VTERM_KEY_HOME, kCtrl, "7700h  AAh"),
                        key(VTERM_KEY_PAGEUP, kCtrl, "8400h  ACh"),
                        key(VTERM_KEY_INS, kNone, "5200h  AEh"),
                        key(VTERM_KEY_DEL, kNone, "5300h  AFh"),
                        key(VTERM_KEY_BACKSPACE, kNone, "h  08h"),
                        key(VTERM_KEY_TAB, kNone, "0F09h  09h"),
                        key(VTERM_KEY_TAB, kShift, "0F00h  00h"),
                        key(fkey(1), kNone, "3B00h  B1h"),
                        key(fkey(1), kShift, "5400h  BBh"),
                        key(fkey(10), kAlt, "7100h  D8h"),
                        key(fkey(11), kNone, "8500h  00h"),
                        key(VTERM_KEY_ENTER, kCtrl, "1C0Ah  00h"),
                        chr(U'a', kAlt, "1E00h  80h"),
                        chr(U'q', kAlt, "1000h  90h"),
                        chr(U'm', kCtrl, "320Dh  0Dh"),
                        chr(U's', kCtrl, "1F13h  13h"),
                        chr(U'7', kNone, "0837h  37h"),
                    });
    leave_with_esc_esc(s);
    EXPECT_EQ(wait_exit(s), 0);
}

// The newest line sits just above the cursor's empty bottom row.
TEST(KeysTester, Screen43RowsScrollsUnderItsHeader) {
    VtermSession s;
    ASSERT_TRUE(start_tester(s, 43)) << dump(s);
    // 45 lines are more than the 43 rows can hold, so the listing has to scroll. The returned
    // lines are ignored; the calls serve to keep keys and answers in step.
    for (int i = 0; i < 45; ++i) line_for(s, bytes("x", "2D78h"));
    // A different key ends the run, because another x could not be told from the lines above it.
    const std::string last = line_for(s, bytes("\x1b[1;5C", "7400h  A9h"));
    EXPECT_NE(last.find("7400h  A9h"), std::string::npos) << last;
    ASSERT_TRUE(wait_until(s, [&] {
        return row_text(s, 42).find("7400h  A9h") != std::string::npos;
    })) << dump(s);
    // The header is still on rows 1 and 2 after more lines than the screen has, so only the rows
    // below it may scroll.
    EXPECT_NE(row_text(s, 1).find("TOQ key tester"), std::string::npos) << dump(s);
    EXPECT_NE(row_text(s, 2).find("Esc twice"), std::string::npos) << dump(s);
    leave_with_esc_esc(s);
    EXPECT_EQ(wait_exit(s), 0);
}

TEST(KeysTester, SigtermRestoresTheTerminal) {
    VtermSession s;
    ASSERT_TRUE(start_tester(s)) << dump(s);
    ASSERT_TRUE(send_signal(s, SIGTERM));
    // The cleanup must not turn the death by signal into an ordinary exit: the status is still 128
    // + 15 = 143, and the restoring bytes are checked as well.
    EXPECT_EQ(wait_exit(s), 128 + SIGTERM);
    expect_terminal_restored(s);
}

TEST(KeysTester, Tmux) {
    TmuxSession t;
    ASSERT_TRUE(start(t, std::string(TOQ_BINARY) + " --keys", base_env())) << t.error;
    ASSERT_TRUE(wait_for_text(t, "Esc twice")) << capture(t);
    struct Named {
        const char* key;
        const char* shown;
    };
    // The wait looks for text in the pane and not for a new line as line_for does, so every
    // expected text in this test is different. A repeated one could be met by an older line.
    const Named keys[] = {
        {"M-a", "1E00h  80h"},  {"KP5", "4C35h  F5h"},    {"KP-", "4A2Dh  9Eh"},
        {"KP+", "4E2Bh  9Fh"},  {"C-Left", "7300h  A8h"}, {"C-PPage", "8400h  ACh"},
        {"S-F1", "5400h  BBh"}, {"C-F1", "5E00h  C5h"},   {"M-F1", "6800h  CFh"},
        {"Home", "4700h  A4h"}, {"End", "4F00h  A5h"},    {"C-s", "1F13h  13h"},
        {"F11", "8500h  00h"},  {"BTab", "0F00h  00h"},   {"Enter", "1C0Dh  9Dh"},
    };
    for (const Named& k : keys) {
        ASSERT_TRUE(send_keys(t, {k.key})) << t.error;
        // A wrong answer is recorded and the loop goes on, while a key that could not be sent ends
        // the test.
        EXPECT_TRUE(wait_for_text(t, k.shown)) << k.key << "\n" << capture(t);
    }
    // tmux passes exact bytes on: the kitty form of Ctrl-M.
    ASSERT_TRUE(send_hex(t, "\x1b[109;5u")) << t.error;
    EXPECT_TRUE(wait_for_text(t, "320Dh  0Dh")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Escape"})) << t.error;
    // As in leave_with_esc_esc, the first Esc has to show before the second is sent.
    ASSERT_TRUE(wait_for_text(t, "011Bh  1Bh")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Escape"})) << t.error;
    EXPECT_EQ(wait_exit(t), 0);
}

}  // namespace
