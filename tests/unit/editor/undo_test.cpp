// Undo and redo through the editing loop: every kind of step on an LF file, a
// CR LF file and a file paged through a 64 KB block (at its start and at its
// end), each undo and redo compared with the states the step went between;
// how typing is grouped; undo after a save, a switch and a failed step; the
// changed mark on the screen; saves of an unchanged file.
#include "store/undo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/store.h"
#include "ui/keycodes.h"

namespace {

namespace fs = std::filesystem;
using Keys = std::vector<uint16_t>;

Keys keys(std::initializer_list<KeyCode> k) {
    return script_keys(k);
}
Keys text(const std::string& t) {
    return script_text(t.c_str());
}
Keys times(int n, KeyCode k) {
    Keys out;
    for (int i = 0; i < n; ++i) out.push_back(key_word_of(k));
    return out;
}

// A named position as the store holds it; at -1 for an unset marker.
struct Place {
    int64_t at = -1;
    uint32_t line = 0, offset = 0;
    bool operator==(const Place&) const = default;
};
struct State {
    std::string text;
    Place pos[kNamedCount];
    std::string title;   // screen row 3
    bool paged = false;  // part of the text is in the swap file
};

State capture() {
    State s;
    s.text = slot_text(store_state().current_slot);
    const int64_t top = logical_index(cur_pos(kTop));
    for (int k = 0; k < kNamedCount; ++k) {
        const TextPos& p = cur_pos(k);
        if (is_set(p)) s.pos[k] = Place{logical_index(p) - top, p.line, p.offset};
    }
    s.title = screen_row_text(3);
    s.paged = cur_pos(kTop).paged || cur_pos(kBottom).paged;
    return s;
}

std::string describe(const Place& p) {
    return std::to_string(p.at) + " (" + std::to_string(p.line) + "," + std::to_string(p.offset) +
           ")";
}

// The states of a script at chosen points: captures[i] is taken when the
// key with index at[i] is about to be read.
struct Captures {
    std::vector<size_t> at;
    std::vector<State> states;
    size_t total = 0;
    size_t act_at = SIZE_MAX;  // act is done before this key
    void (*act)() = nullptr;
};
Captures* g_captures = nullptr;

// The store is checked where a state is taken (a paged file is long to
// check at every key).
void capture_hook() {
    Captures& c = *g_captures;
    const size_t next = c.total - static_cast<size_t>(keyboard_script_left());
    if (next == c.act_at) c.act();
    for (size_t i = 0; i < c.at.size(); ++i) {
        if (c.at[i] != next || c.states.size() != i) continue;
        EditorScreenTest::check_live_store("where a state is taken", true);
        c.states.push_back(capture());
    }
}

std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

class UndoTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        setup().default_mode = 1;  // insert
        setup().insert_type = 1;   // Ins drops down, alt-I toggles insert
        setup().file_name_keep = 0;
        setup().auto_indent = 0;
        write_config();
        start();
    }
    void TearDown() override {
        EditorScreenTest::TearDown();
        memory_set_limit(0);
    }
    // Start-up again with a block of that many paragraphs (0: the full one).
    void restart(uint32_t paragraphs) {
        reset_units();
        memory_set_limit(paragraphs);
        start();
    }

    // Edits name with keys, taking the state before the keys at each index
    // of at; the states, one per index.
    std::vector<State> states(const std::string& name, const Keys& k, std::vector<size_t> at,
                              size_t act_at = SIZE_MAX, void (*act)() = nullptr) {
        Captures c;
        c.at = std::move(at);
        c.total = k.size();
        c.act_at = act_at;
        c.act = act;
        g_captures = &c;
        keyboard_set_script_hook(capture_hook);
        edit(name, k);
        keyboard_set_script_hook([] { check_live_store("at a key wait", true); });
        g_captures = nullptr;
        return c.states;
    }
};

// Where undo puts the cursor: where it stood when that was in what the step
// changed, else on the first byte that differs. A case says which it is (a
// text that differs where a copy of it went in cannot tell), or that the
// texts show what changed: from the first byte that differs to the last.
enum class Cursor { kWhereItWas, kOnTheChange, kFromTheTexts };
int64_t undo_cursor(const State& before, const State& after, Cursor c) {
    const std::string& b = before.text;
    const std::string& a = after.text;
    const int64_t was = before.pos[kCurrent].at;
    if (c == Cursor::kWhereItWas) return was;
    size_t p = 0;
    while (p < b.size() && p < a.size() && b[p] == a[p]) ++p;
    size_t s = 0;
    while (s < b.size() - p && s < a.size() - p && b[b.size() - 1 - s] == a[a.size() - 1 - s]) ++s;
    const bool inside = was >= static_cast<int64_t>(p) && was <= static_cast<int64_t>(b.size() - s);
    return c == Cursor::kFromTheTexts && inside ? was : static_cast<int64_t>(p);
}

// Texts compared by their first difference: a paged file is too long to show.
::testing::AssertionResult same_text(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    const size_t from = i < 20 ? 0 : i - 20;
    return ::testing::AssertionFailure()
           << "lengths " << got.size() << " and " << want.size() << ", first difference at " << i
           << ": \"" << got.substr(from, 40) << "\" against \"" << want.substr(from, 40) << "\"";
}

void expect_same(const State& got, const State& want, bool with_cursor, const std::string& what) {
    EXPECT_TRUE(same_text(got.text, want.text)) << what;
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kCurrent && !with_cursor) continue;
        EXPECT_EQ(got.pos[k], want.pos[k])
            << what << ": position " << k << " at " << describe(got.pos[k]) << ", expected "
            << describe(want.pos[k]);
    }
}

struct StepCase {
    const char* name;
    Keys keys;
    Keys prep = {};  // keys before the step that change nothing
    int steps = 1;   // undo steps the keys make
    Cursor undone = Cursor::kWhereItWas;
};

// Markers 1 and 2 one and two lines below the cursor, which stays at its
// line's start; then the step.
const Keys kMarkers = keys({KEY_HOME, KEY_DOWN, KEY_ALT_P, '1', KEY_DOWN, KEY_ALT_P, '2', KEY_UP,
                            KEY_UP, KEY_RIGHT, KEY_RIGHT});

std::vector<StepCase> step_cases() {
    const Keys replace_one = keys({KEY_ALT_R}) + text("e") + keys({KEY_ENTER}) + text("E") +
                             keys({KEY_ENTER}) + text("n") + keys({KEY_ENTER});
    const Keys replace_all = keys({KEY_ALT_R}) + text("i") + keys({KEY_ENTER}) + text("[i]") +
                             keys({KEY_ENTER}) + text("ng") + keys({KEY_ENTER});
    return {
        {"typing", text("abc")},
        {"typing in overwrite mode", keys({KEY_ALT_I}) + text("xyz") + keys({KEY_ALT_I})},
        {"a tab and a keypad blank", keys({KEY_TAB, KEY_KP_PLUS})},
        {"a line break", keys({KEY_ENTER})},
        {"an opened line", keys({KEY_CTRL_M})},
        {"a Del run over a line end", times(3, KEY_DEL), keys({KEY_END})},
        {"a Backspace run over a line end", times(3, KEY_BACKSPACE), keys({KEY_HOME})},
        {"Copy", keys({KEY_ALT_C, 'C', '1'})},
        {"Move", keys({KEY_ALT_M, '1', '2'})},
        {"Zap", keys({KEY_ALT_Z, 'C', '2'})},
        {"Erase", keys({KEY_ALT_E, KEY_DOWN, KEY_RIGHT, KEY_DEL})},
        {"Undelete", keys({KEY_CTRL_U})},
        {"Replace one", replace_one, {}, 1, Cursor::kOnTheChange},
        // Beyond 9999 replacements it stops: on a paged file before the cursor.
        {"Replace all", replace_all, {}, 1, Cursor::kFromTheTexts},
        // A range from inside a line leaves that line: the change is below.
        {"Indent",
         keys({KEY_ALT_F, 'I'}) + text("4") + keys({KEY_ENTER, 'C', '2'}),
         {},
         1,
         Cursor::kOnTheChange},
        {"Undent",
         keys({KEY_ALT_F, 'U'}) + text("1") + keys({KEY_ENTER, 'C', '2'}),
         {},
         1,
         Cursor::kOnTheChange},
        {"Paragraph",
         keys({KEY_ALT_F, 'P', KEY_ENTER, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE}) + text("12") +
             keys({KEY_ENTER, 'C', '2'}),
         {},
         1,
         Cursor::kOnTheChange},
        {"Append", keys({KEY_ALT_A}) + text("other.txt") + keys({KEY_ENTER})},
        {"Bridge", keys({KEY_ALT_B, '1', 'T', 'B'})},
        {"the drop-down insert", keys({KEY_INS, 'a', 'b', KEY_ENTER, 'c', KEY_INS})},
        {"a paste", Keys{kScriptPasteWord}},
        // The typing past the margin: the break, then the typing after it.
        {"word wrap's break", text(" wrapped"), keys({KEY_END}), 2, Cursor::kOnTheChange},
    };
}

struct FileCase {
    const char* name;
    std::string bytes;
    Keys to;  // where the steps happen
    bool paged = false;
};

std::string numbered(size_t bytes) {
    std::string t;
    for (int i = 0; t.size() < bytes; ++i)
        t += "  line " + std::to_string(i) + " with\tsome words in it\n";
    return t;
}

// Every step undone puts back the text, the line table (the store check at
// every key), every named position and the cursor; redone, the same for the
// state after it; and a save then writes the redone text.
TEST_F(UndoTest, EveryKindOfStepIsUndoneAndRedone) {
    const std::string small = numbered(400);
    const std::string big = numbered(5 * 64 * 1024);
    const std::vector<FileCase> files = {
        {"LF", small, keys({KEY_DOWN})},
        {"CR LF", crlf(small), keys({KEY_DOWN})},
        {"paged, at the start", big, keys({KEY_DOWN}), true},
        {"paged, at the end", big, keys({KEY_ALT_G, 'B', KEY_UP, KEY_UP, KEY_UP, KEY_UP}), true},
    };
    write_file("other.txt", "appended\nlines\n");
    write_file("b.txt", "the other file\nof two lines\n");
    keyboard_script_paste("pasted\r\ntext");
    for (const FileCase& f : files) {
        restart(f.paged ? 64 * 1024 / 16 : 0);
        for (const StepCase& c : step_cases()) {
            const std::string what = std::string(f.name) + ", " + c.name;
            SCOPED_TRACE(what);
            setup().word_wrap = std::string(c.name) == "word wrap's break";
            setup().right_margin = 30;
            write_file("t.txt", f.bytes);
            // The other file open for Bridge, something erased for Undelete.
            Keys k = keys({KEY_ALT_O, 'O'}) + text("b.txt") + keys({KEY_ENTER, KEY_ALT_O, '0'}) +
                     f.to + keys({KEY_ALT_E, KEY_RIGHT, KEY_RIGHT, KEY_DEL}) + kMarkers + c.prep +
                     keys({KEY_ESC});
            const size_t before = k.size();
            k = k + c.keys + keys({KEY_ESC});
            const size_t after = k.size();
            k = k + times(c.steps, KEY_CTRL_Z);
            const size_t undone = k.size();
            k = k + times(c.steps, KEY_CTRL_Y);
            const size_t redone = k.size();
            k = k + keys({KEY_ALT_Q, 'S', KEY_ALT_Q, 'A', KEY_ESC});
            keyboard_script_paste("pasted\r\ntext");
            const std::vector<State> s = states("t.txt", k, {before, after, undone, redone});
            ASSERT_EQ(s.size(), 4u);
            EXPECT_EQ(s[0].paged, f.paged);
            EXPECT_TRUE(s[0].text != s[1].text);
            expect_same(s[2], s[0], false, what + " undone");
            EXPECT_EQ(s[2].pos[kCurrent].at, undo_cursor(s[0], s[1], c.undone)) << what;
            expect_same(s[3], s[1], true, what + " redone");
            EXPECT_TRUE(same_text(read_file("t.txt"), s[1].text));
            EXPECT_TRUE(report_state().errors.empty()) << report_state().errors.front();
            reset_report();
        }
    }
}

// The texts after the keys and after each of n Ctrl-Zs that follow them.
std::vector<std::string> texts(const std::vector<State>& s) {
    std::vector<std::string> out;
    for (const State& st : s) out.push_back(st.text);
    return out;
}

// A typing run goes up to a cursor move, a command key or a pause of a
// second; a keypad blank and a tab typed carry it on; Del and Backspace
// make a run of their own.
TEST_F(UndoTest, TypingIsOneStepUpToAMoveACommandOrAPause) {
    struct Case {
        const char* name;
        Keys keys;
        size_t pause_at;
        std::vector<std::string> texts;  // after the keys, then after each Ctrl-Z
    };
    const std::vector<Case> cases = {
        {"a run, a move, a run",
         text("ab") + keys({KEY_LEFT}) + text("cd"),
         SIZE_MAX,
         {"acdbone\n", "abone\n", "one\n"}},
        {"a pause", text("abcd"), 2, {"abcdone\n", "abone\n", "one\n"}},
        {"Enter is a step of its own",
         text("ab") + keys({KEY_ENTER}) + text("cd"),
         SIZE_MAX,
         {"ab\ncdone\n", "ab\none\n", "abone\n", "one\n"}},
        {"a keypad blank and a tab go on",
         text("a") + keys({KEY_KP_PLUS, KEY_TAB}) + text("b"),
         SIZE_MAX,
         {"a       b one\n", "one\n"}},
        {"a run of Del and Backspace",
         text("ab") + keys({KEY_KP_MINUS, KEY_KP_MINUS}) + times(2, KEY_BACKSPACE) + text("x"),
         SIZE_MAX,
         {"xe\n", "e\n", "abone\n", "one\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("t.txt", "one\n");
        const int n = static_cast<int>(c.texts.size()) - 1;
        std::vector<size_t> at;
        for (int i = 0; i <= n; ++i) at.push_back(c.keys.size() + 1 + static_cast<size_t>(i));
        const Keys k = c.keys + keys({KEY_ESC}) + times(n, KEY_CTRL_Z) + keys({KEY_ALT_Q, 'A'});
        EXPECT_EQ(texts(states("t.txt", k, at, c.pause_at, [] { clock_skip_ms(1500); })), c.texts);
    }
}

bool marked(const State& s) {
    return s.title.find("t.txt * ") != std::string::npos;
}

// The history survives a save: the mark comes back when the text leaves
// what was saved and goes when it is back.
TEST_F(UndoTest, UndoAfterASaveBringsTheMarkBack) {
    write_file("t.txt", "one\n");
    const Keys k = text("x") + keys({KEY_ESC, KEY_ALT_Q, 'W', KEY_CTRL_Z, KEY_CTRL_Y, KEY_CTRL_Z}) +
                   keys({KEY_ALT_Q, 'A'});
    const std::vector<State> s = states("t.txt", k, {2, 4, 5, 6, 7});
    ASSERT_EQ(s.size(), 5u);
    EXPECT_TRUE(marked(s[0]));
    EXPECT_FALSE(marked(s[1]));
    EXPECT_EQ(read_file("t.txt"), "xone\n");
    EXPECT_EQ(s[2].text, "one\n");
    EXPECT_TRUE(marked(s[2]));
    EXPECT_EQ(s[3].text, "xone\n");
    EXPECT_FALSE(marked(s[3]));
    EXPECT_TRUE(marked(s[4]));
}

// Each file keeps its history while another is edited.
TEST_F(UndoTest, EachFileKeepsItsHistoryThroughSwitches) {
    write_file("t.txt", "one\n");
    write_file("b.txt", "bee\n");
    const Keys open_b = keys({KEY_ALT_O, 'O'}) + text("b.txt") + keys({KEY_ENTER});
    const Keys k = text("x") + open_b + text("y") + keys({KEY_ALT_O, '0', KEY_CTRL_Z}) +
                   keys({KEY_ALT_O, '1', KEY_CTRL_Z, KEY_ALT_O, '0', KEY_CTRL_Y}) +
                   keys({KEY_ALT_Q, 'A', KEY_ALT_Q, 'A'});
    const size_t undone_t = 1 + open_b.size() + 1 + 3;
    const std::vector<State> s = states("t.txt", k, {undone_t, undone_t + 3, undone_t + 6});
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].text, "one\n");  // t.txt's x undone
    EXPECT_EQ(s[1].text, "bee\n");  // b.txt's y undone
    EXPECT_EQ(s[2].text, "xone\n");
}

// A Copy that runs out of room for the swap file part way (it may grow no
// more) takes back what went in: it leaves no step, and Ctrl-Z undoes the
// typing before it.
TEST_F(UndoTest, AFailedCopyLeavesNoStep) {
    restart(64 * 1024 / 16);
    set_report_hooks(ReportHooks{});
    const std::string big = numbered(4 * 64 * 1024);
    write_file("t.txt", big);
    const Keys k = text("abc") + keys({KEY_ESC, KEY_ALT_C, 'T', 'B', KEY_CTRL_Z, KEY_CTRL_Z}) +
                   keys({KEY_ALT_Q, 'A'});
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    static rlimit g_was;
    g_was = was;
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    const int bells = keyboard_bells();
    const std::vector<State> s = states("t.txt", k, {4, 7, 8, 9}, 6, [] {
        rlimit r = g_was;
        r.rlim_cur = fs::file_size(store_state().swap_name);  // the swap file cannot grow
        setrlimit(RLIMIT_FSIZE, &r);
    });
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, old_handler);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[0].paged);
    ASSERT_FALSE(report_state().errors.empty());  // the copy failed
    EXPECT_TRUE(same_text(s[1].text, "abc" + big));
    EXPECT_TRUE(same_text(s[2].text, big));
    EXPECT_EQ(keyboard_bells() - bells, 1);  // nothing more to undo
    EXPECT_FALSE(marked(s[3]));
    reset_report();
}

}  // namespace
