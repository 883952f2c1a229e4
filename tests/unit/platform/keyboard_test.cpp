// The keyboard on a real pty: keys, replies, the lone-Esc wait, type-ahead,
// the bell and a terminal that goes away; and the script mode tests drive.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/reset.h"
#include "key_script.h"
#include "platform/screen.h"
#include "platform/size_rule.h"
#include "platform/terminal.h"

namespace {

class KeyboardPty : public testing::Test {
   protected:
    int master = -1;
    int slave = -1;

    void SetUp() override {
        reset_all_units();
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        ASSERT_TRUE(term_begin_fds(slave, slave));
        use_esc_ms("0");
    }
    void TearDown() override {
        term_end();
        unsetenv("TOQ_ESC_MS");
        reset_all_units();
        if (master >= 0) close(master);
        close(slave);
    }
    void use_esc_ms(const char* ms) {
        setenv("TOQ_ESC_MS", ms, 1);
        reset_keyboard();
    }
    // Sends as the terminal does, and waits until the bytes can be read.
    void type(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        struct pollfd p = {slave, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
    }
    std::string shown() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        return out;
    }
};

TEST_F(KeyboardPty, KeysOfOneReadAreNeverSplit) {
    // Even with no lone-Esc wait at all, what came in one read decodes whole.
    type("a\x1b[A\x1b[?62;22c\x1b[1;5D\x1b[97;5u");
    EXPECT_EQ(wait_key_word(), 0x1E61);
    EXPECT_EQ(wait_key_word(), 0x4800);
    EXPECT_EQ(wait_key_word(), 0x7300);  // the reply in between is no key
    EXPECT_EQ(wait_key_word(), 0x1E01);
}

TEST_F(KeyboardPty, KeyWaitingSkipsRepliesAndKeepsKeys) {
    EXPECT_FALSE(key_waiting());
    type("\x1b[?31u");
    EXPECT_FALSE(key_waiting());
    type("x");
    EXPECT_TRUE(key_waiting());
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(wait_key_word(), 0x2D78);
    EXPECT_FALSE(key_waiting());
}

TEST_F(KeyboardPty, LoneEscWaitsForTheRestOfItsSequence) {
    use_esc_ms("5000");
    type("\x1b");
    EXPECT_FALSE(key_waiting());  // still within the wait
    type("[B");
    EXPECT_EQ(wait_key_word(), 0x5000);
}

TEST_F(KeyboardPty, AfterTheWaitEscIsEscAndACutSequenceIsOneUnknownKey) {
    type("\x1b");
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(wait_key_word(), 0x011B);
    type("\x1b\x1b");
    EXPECT_EQ(wait_key_word(), 0x011B);
    EXPECT_EQ(wait_key_word(), 0x011B);
    type("\x1b[1;5");
    EXPECT_EQ(wait_key_word(), 0x0000);
    type("a");
    EXPECT_EQ(wait_key_word(), 0x1E61);
}

// Replies that are strings give no key, whole or in pieces, and one longer
// than the decoder takes is dropped to its end: nothing of it is typed.
TEST_F(KeyboardPty, TerminalStringsAreNoKeysHoweverTheyCome) {
    use_esc_ms("5000");
    type(
        "\x1b]11;rgb:0000/0000/0000\x07"
        "a\x1bP1$r0m");
    EXPECT_EQ(wait_key_word(), 0x1E61);
    EXPECT_FALSE(key_waiting());
    type("\x1b\\b\x1b]52;c;" + std::string(3000, 'x'));
    EXPECT_EQ(wait_key_word(), 0x3062);
    EXPECT_FALSE(key_waiting());
    type(std::string(2000, 'y') + "\x1b");
    EXPECT_FALSE(key_waiting());
    type("\\c");
    EXPECT_EQ(wait_key_word(), 0x2E63);
}

// A beep empties the type-ahead, but a sequence not yet complete stays for
// its wait to decide: the lone Esc that stops a macro's run of beeps.
TEST_F(KeyboardPty, FlushKeepsASequenceNotYetComplete) {
    use_esc_ms("5000");
    type("ab\x1b");
    EXPECT_TRUE(key_waiting());
    flush_type_ahead();
    type("[B");
    EXPECT_EQ(wait_key_word(), 0x5000);
    use_esc_ms("0");  // even once its wait has run out
    type("c\x1b");
    flush_type_ahead();
    ASSERT_TRUE(key_waiting());
    EXPECT_EQ(wait_key_word(), 0x011B);
}

TEST_F(KeyboardPty, EscWaitFromTheEnvironment) {
    unsetenv("TOQ_ESC_MS");
    reset_keyboard();
    EXPECT_EQ(keyboard_esc_ms(), 50);
    use_esc_ms("120");
    EXPECT_EQ(keyboard_esc_ms(), 120);
    use_esc_ms("fast");
    EXPECT_EQ(keyboard_esc_ms(), 50);
    use_esc_ms("-3");
    EXPECT_EQ(keyboard_esc_ms(), 50);
}

TEST_F(KeyboardPty, FlushDropsTypeAhead) {
    type("abc\x1b[A");
    flush_type_ahead();
    EXPECT_FALSE(key_waiting());
    type("d");
    EXPECT_EQ(wait_key_word(), 0x2064);
}

TEST_F(KeyboardPty, EventsKeepTheirBytes) {
    type("\x1b[57441u\x1b[1;2P");
    KeyEvent e;
    read_key_event(&e);
    EXPECT_FALSE(e.is_key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e.bytes), static_cast<size_t>(e.len)),
              "\x1b[57441u");
    read_key_event(&e);
    EXPECT_TRUE(e.is_key);
    EXPECT_EQ(e.word, 0x5400);
    EXPECT_EQ(e.len, 6);
}

TEST_F(KeyboardPty, BellGoesToTheTerminal) {
    shown();
    sound_bell();
    EXPECT_EQ(shown(), "\a");
    EXPECT_EQ(keyboard_bells(), 1);
}

TEST_F(KeyboardPty, WaitFlushesTheScreenFirst) {
    shown();
    screen_cell(0, 0)->ch = 'Q';
    type("z");
    // A key is there: no wait, so no frame yet.
    EXPECT_EQ(wait_key_word(), 0x2C7A);
    EXPECT_EQ(shown().find('Q'), std::string::npos);
    use_esc_ms("20");
    type("\x1b");  // a lone Esc waits, and the frame goes out before that
    EXPECT_EQ(wait_key_word(), 0x011B);
    EXPECT_NE(shown().find('Q'), std::string::npos);
}

void wait_on_closed_terminal() {
    alarm(20);  // never hang the suite
    term_end();
    int m = -1;
    int s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0 || !term_begin_fds(s, s)) _exit(3);
    close(m);
    wait_key_word();
    _exit(4);
}

TEST_F(KeyboardPty, ClosedTerminalEndsTheProgram) {
    // The child gets a pty of its own: the fixture's master stays open in the parent.
    EXPECT_EXIT(wait_on_closed_terminal(), testing::KilledBySignal(SIGHUP), "");
}

// A paste is one block for the editing loop, every byte text (Esc and CR
// included) as it came; a text field gets its characters as keys; a menu
// none of it.
TEST_F(KeyboardPty, PasteIsOneBlockOrTypedKeys) {
    keyboard_paste_use(PasteUse::kBlock);
    type("a\x1b[200~x\r\ty\x1b[A\xc3\xa9\xe2\x82\xac\x1b[201~b");
    EXPECT_EQ(wait_key_word(), 0x1E61);
    EXPECT_FALSE(paste_waiting());
    EXPECT_EQ(wait_key_word(), 0);
    ASSERT_TRUE(paste_waiting());
    std::string text;
    bool too_long = true;
    ASSERT_TRUE(take_paste(&text, &too_long));
    EXPECT_EQ(text, "x\r\ty\x1b[A\xc3\xa9\xe2\x82\xac");
    EXPECT_FALSE(too_long);
    EXPECT_FALSE(take_paste(&text, &too_long));
    EXPECT_EQ(wait_key_word(), 0x3062);

    keyboard_paste_use(PasteUse::kTyped);
    type("\x1b[200~p\r\tq\x1b[201~");
    EXPECT_EQ(wait_key_word(), 0x1970);
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(wait_key_word(), 0x0F09);
    EXPECT_EQ(wait_key_word(), 0x1071);
    EXPECT_FALSE(paste_waiting());

    // Refused (a menu): dropped whole with a bell, and no key while it waits.
    keyboard_paste_use(PasteUse::kRefused);
    shown();
    type("\x1b[200~a paste\x1b[201~");
    EXPECT_FALSE(key_waiting());
    type("\x1b[200~Abandon\x1b[201~n");
    EXPECT_EQ(wait_key_word(), 0x316E);
    EXPECT_EQ(shown(), "\a\a");
    EXPECT_FALSE(paste_waiting());
}

TEST_F(KeyboardPty, PasteCutAcrossReadsAndPasteWithoutItsEnd) {
    keyboard_paste_use(PasteUse::kBlock);
    type("\x1b[20");
    type("0~one\x1b[2");
    type("01~z\x1b[200~two");  // the end bracket never comes
    std::string text;
    bool too_long = false;
    EXPECT_EQ(wait_key_word(), 0);
    ASSERT_TRUE(take_paste(&text, &too_long));
    EXPECT_EQ(text, "one");
    EXPECT_EQ(wait_key_word(), 0x2C7A);
    EXPECT_EQ(wait_key_word(), 0);  // after the silence
    ASSERT_TRUE(take_paste(&text, &too_long));
    EXPECT_EQ(text, "two");
}

// Keys typed while the terminal is too small are thrown away, unseen; so is a
// paste begun then, to its end after the terminal has grown. The first key
// after that is the first read.
TEST_F(KeyboardPty, KeysTypedWhileTheTerminalIsTooSmallAreThrownAway) {
    struct winsize small {};
    small.ws_row = 20;
    small.ws_col = 70;
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &small), 0);
    raise(SIGWINCH);
    term_service_signals();
    ASSERT_TRUE(term_too_small());
    type("\x1bqa\x1b[200~ab");
    static std::atomic<bool> grown{false};
    grown = false;
    std::thread later([this] {
        usleep(200 * 1000);
        ASSERT_EQ(write(master, "cd", 2), 2);
        struct winsize big {};
        big.ws_row = 25;
        big.ws_col = 80;
        ioctl(master, TIOCSWINSZ, &big);
        grown = true;
        kill(getpid(), SIGWINCH);
        usleep(100 * 1000);  // the resize is seen before the rest comes
        ASSERT_EQ(write(master, "e\x1b[201~z", 8), 8);
    });
    EXPECT_EQ(wait_key_word(), 0x2C7A);
    EXPECT_TRUE(grown);
    later.join();
    EXPECT_FALSE(key_waiting());
    EXPECT_NE(shown().find("terminal too small"), std::string::npos);
}

// One test decides: the key reader throws keys away below 80 x 24 only.
TEST_F(KeyboardPty, TooSmallMeansUnder80x24) {
    const struct {
        int rows, cols;
        bool small;
    } sizes[] = {{23, 200, true}, {60, 79, true}, {24, 80, false}, {25, 80, false}};
    for (const auto& t : sizes) {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(t.rows);
        ws.ws_col = static_cast<unsigned short>(t.cols);
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
        raise(SIGWINCH);
        term_service_signals();
        EXPECT_EQ(term_too_small(), size_too_small(t.rows, t.cols));
        EXPECT_EQ(term_too_small(), t.small) << t.rows << "x" << t.cols;
    }
}

// At a safe point a new terminal size ends a read that would wait, with no
// key; keys already typed come first. Elsewhere the read goes on.
TEST_F(KeyboardPty, ANewSizeEndsAReadAtASafePointOnly) {
    auto resize = [this](int rows, int cols) {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
        raise(SIGWINCH);
    };
    keyboard_resize_ends_read(true);
    type("a");
    EXPECT_EQ(wait_key_word(), 0x1E61);
    resize(30, 100);
    EXPECT_EQ(wait_key_word(), 0);
    EXPECT_EQ(terminal_grid_size(), (GridSize{30, 100}));
    keyboard_resize_ends_read(false);
    resize(40, 120);
    type("b");
    EXPECT_EQ(wait_key_word(), 0x3062);
    EXPECT_EQ(terminal_grid_size(), (GridSize{40, 120}));
}

// A script's resize word sets the stand-in terminal; at a safe point the
// read ends there with no key, elsewhere the next key comes.
TEST(KeyboardScript, AResizeWordSetsTheStandInTerminal) {
    reset_all_units();
    std::vector<uint16_t> script = script_resize(40, 120);
    for (const std::vector<uint16_t>& more :
         {script_keys({'a'}), script_resize(30, 100), script_keys({'b'})})
        script.insert(script.end(), more.begin(), more.end());
    use_key_script(script);
    EXPECT_EQ(wait_key_word(), 0x1E61);
    EXPECT_EQ(terminal_grid_size(), (GridSize{40, 120}));
    keyboard_resize_ends_read(true);
    EXPECT_EQ(wait_key_word(), 0);
    EXPECT_EQ(terminal_grid_size(), (GridSize{30, 100}));
    EXPECT_EQ(wait_key_word(), 0x3062);
    reset_all_units();
}

TEST(KeyboardScript, AnswersEscWhenUsedUpAndSurvivesFlushes) {
    reset_keyboard();
    use_key_script({'a', KEY_DOWN, KEY_CTRL_M, KEY_ENTER});
    EXPECT_EQ(keyboard_script_left(), 4);
    EXPECT_TRUE(key_waiting());
    flush_type_ahead();
    EXPECT_EQ(keyboard_script_left(), 4);
    EXPECT_EQ(wait_key_word(), 0x1E61);
    EXPECT_EQ(wait_key_word(), 0x5000);
    EXPECT_EQ(wait_key_word(), 0x320D);
    EXPECT_EQ(wait_key_word(), 0x1C0D);
    EXPECT_FALSE(key_waiting());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wait_key_word(), 0x011B);
    use_key_script(script_text("Hi!"));
    EXPECT_EQ(wait_key_word(), 0x2348);
    EXPECT_EQ(wait_key_word(), 0x1769);
    EXPECT_EQ(wait_key_word(), 0x0221);
    reset_keyboard();
    EXPECT_EQ(keyboard_script_left(), 0);
}

TEST(KeyboardScript, NoTerminalAnswersEsc) {
    reset_keyboard();
    EXPECT_FALSE(term_active());
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(wait_key_word(), 0x011B);
}

}  // namespace
