// The scenario runner: every folder of tests/scenarios is one case of the
// whole editor (the file before with where the cursor starts, the keys, the
// screen with the cursor, the text after with where the cursor ends, the
// beeps), run through start-up and the editing loop. The format is in
// tests/scenarios/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/view.h"
#include "editor_screen.h"
#include "file_bytes.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/store.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "ui/keycodes.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// Each case edits under this one name, whatever its folder is called. The name is part of what the
// edit window shows, so changing it alters recorded screens.
const char* const kEditedName = "text.txt";

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names in the table must be lower case, because parse_key_name folds the written name before it
// compares.
struct NamedKey {
    const char* name;
    KeyCode code;
};

// clang-format off
constexpr NamedKey kKeyNames[] = {
    {"enter", KEY_ENTER}, {"tab", KEY_TAB}, {"esc", KEY_ESC}, {"backspace", KEY_BACKSPACE},
    {"up", KEY_UP}, {"down", KEY_DOWN}, {"left", KEY_LEFT}, {"right", KEY_RIGHT},
    {"home", KEY_HOME}, {"end", KEY_END}, {"pgup", KEY_PGUP}, {"pgdn", KEY_PGDN},
    {"ins", KEY_INS}, {"del", KEY_DEL}, {"kp+", KEY_KP_PLUS}, {"kp-", KEY_KP_MINUS},
    {"ctrl-left", KEY_CTRL_LEFT}, {"ctrl-right", KEY_CTRL_RIGHT},
    {"ctrl-home", KEY_CTRL_HOME}, {"ctrl-end", KEY_CTRL_END},
    {"ctrl-pgup", KEY_CTRL_PGUP}, {"ctrl-pgdn", KEY_CTRL_PGDN},
    {"lt", '<'}, {"space", ' '},
};
// clang-format on

// One name between "<" and ">": a table name, Alt-X, Ctrl-X, KP0-KP9, F1-F10
// with Shift-, Ctrl- or Alt-. KEY_NONE when it names nothing.
KeyCode parse_key_name(const std::string& written) {
    const std::string n = lower(written);
    for (const NamedKey& k : kKeyNames) {
        if (n == k.name) return k.code;
    }
    // Matches the prefix plus exactly one letter and counts on from the family's first code:
    // "alt-c" gives KEY_ALT_A + 2. The codes of a family must therefore run from A to Z without
    // gaps.
    auto letter = [&](const char* prefix, KeyCode first) -> KeyCode {
        const size_t len = std::strlen(prefix);
        if (n.size() == len + 1 && n.compare(0, len, prefix) == 0 && std::isalpha(n[len])) {
            return static_cast<KeyCode>(first + (n[len] - 'a'));
        }
        return KEY_NONE;
    };
    // A miss has to be zero for these tests to fall through to the next family, so they rely on
    // KEY_NONE being 0.
    if (KeyCode c = letter("alt-", KEY_ALT_A)) return c;
    if (KeyCode c = letter("ctrl-", KEY_CTRL_A)) return c;
    if (n.size() == 3 && n.compare(0, 2, "kp") == 0 && std::isdigit(n[2])) {
        return static_cast<KeyCode>(KEY_KP0 + (n[2] - '0'));
    }
    // "shift-f10" leaves the digits "10" and gives KEY_SHIFT_F1 + 9. "alt-f" alone was already
    // taken above as a letter, while "alt-f1" is too long for that and arrives here.
    const struct {
        const char* prefix;
        KeyCode f1;
    } kFunctionRows[] = {
        {"f", KEY_F1}, {"shift-f", KEY_SHIFT_F1}, {"ctrl-f", KEY_CTRL_F1}, {"alt-f", KEY_ALT_F1}};
    for (const auto& row : kFunctionRows) {
        const size_t len = std::strlen(row.prefix);
        // Refusing a bare prefix also guarantees that there is at least one digit to convert.
        if (n.size() <= len || n.compare(0, len, row.prefix) != 0) continue;
        const std::string digits = n.substr(len);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const int f = std::atoi(digits.c_str());
        // F0 and F11 fall outside the ten keys of a row and end as KEY_NONE.
        if (f >= 1 && f <= 10) return static_cast<KeyCode>(row.f1 + f - 1);
    }
    return KEY_NONE;
}

// The keys file: characters typed as they stand, "<Name>" for other keys,
// line ends and lines starting with "#" ignored.
bool parse_keys(const std::string& text, std::vector<KeyCode>* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a CR LF line end, which would otherwise be typed
        // as a key.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '<') {
                out->push_back(static_cast<KeyCode>(line[i]));
                continue;
            }
            // Only "<" is special: a ">" by itself is typed, and a literal "<" is written <lt>.
            // Without a closing ">" the rest of the line goes into the error message.
            const size_t close = line.find('>', i + 1);
            const std::string name =
                close == std::string::npos ? line.substr(i + 1) : line.substr(i + 1, close - i - 1);
            const KeyCode code =
                close == std::string::npos ? KeyCode{KEY_NONE} : parse_key_name(name);
            if (code == KEY_NONE) {
                *error = "unknown key <" + name + ">";
                // Keys parsed before the bad name stay in out, so the caller must not use it after
                // false.
                return false;
            }
            out->push_back(code);
            // The loop's own increment then steps past the ">".
            i = close;
        }
    }
    return true;
}

// The settings file: "name value" per line, for the settings cases need.
struct NamedSetting {
    const char* name;
    // A pointer to member lets the table name a field without an object; apply_settings applies it
    // to the live setup().
    uint16_t SetupValues::*field;
};
constexpr NamedSetting kSettings[] = {
    {"default_mode", &SetupValues::default_mode},
    {"insert_type", &SetupValues::insert_type},
    {"del_key", &SetupValues::del_key},
    {"auto_indent", &SetupValues::auto_indent},
    {"word_wrap", &SetupValues::word_wrap},
    {"right_margin", &SetupValues::right_margin},
    {"tab_conversion", &SetupValues::tab_conversion},
};

// Changes the global settings directly, one pair at a time, so the pairs before an unknown name
// are already in force when it returns false.
bool apply_settings(const std::string& text, std::string* error) {
    std::istringstream lines(text);
    std::string name;
    long value = 0;
    while (lines >> name >> value) {
        const NamedSetting* s = std::find_if(std::begin(kSettings), std::end(kSettings),
                                             [&](const NamedSetting& k) { return name == k.name; });
        if (s == std::end(kSettings)) {
            *error = "unknown setting " + name;
            return false;
        }
        setup().*(s->field) = static_cast<uint16_t>(value);
    }
    return true;
}

// The cursor mark of before and after: the bytes around it are the text.
constexpr char kCursorMark = '^';
constexpr size_t kNoMark = std::string::npos;

// A text without its cursor mark, and the mark's index (kNoMark without one).
struct Marked {
    std::string text;
    size_t cursor = kNoMark;
};

bool take_mark(const std::string& bytes, Marked* out, std::string* error) {
    out->text = bytes;
    out->cursor = bytes.find(kCursorMark);
    if (out->cursor == kNoMark) return true;
    if (bytes.find(kCursorMark, out->cursor + 1) != kNoMark) {
        *error = "more than one cursor mark";
        return false;
    }
    out->text.erase(out->cursor, 1);
    return true;
}

std::string with_mark(std::string text, size_t cursor) {
    if (cursor != kNoMark) text.insert(cursor, 1, kCursorMark);
    return text;
}

// The rows, and after the cursor's row a line with a mark under its cell
// (none while the cursor is hidden).
std::string screen_with_cursor() {
    const ScreenState& s = screen_state();
    const int cursor_row = s.shape == CursorShape::hidden ? -1 : s.cursor_row;
    const std::vector<std::string> rows = screen_rows_text();
    std::string out;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        out += rows[r] + "\n";
        if (r == cursor_row) out += std::string(s.cursor_col, ' ') + kCursorMark + "\n";
    }
    return out;
}

// One case's run, driven from the key waits: at the first the cursor is put
// where the case starts it and the keys are given (so that nothing is typed
// ahead of the first paint); when they are used up the screen is taken, and
// after one Esc, which flushes typing still pending as any key without a
// command does (or closes a dialog the keys left open), the text and the
// cursor.
struct CaseRun {
    std::vector<uint16_t> keys;
    size_t start = kNoMark;
    bool started = false;
    int bells_before = 0;
    int stage = 0;  // 1 screen taken, 2 text taken
    std::string screen;
    int beeps = 0;
    std::string text;
    size_t cursor = kNoMark;
    std::string view_error;  // where the View disagreed with Current
};
CaseRun g_run;

// As a Goto puts it: the window painted around it, the goal column its own.
void place_cursor(size_t index) {
    View& v = editor().view;
    cur_pos(kCurrent) = text_pos_at(static_cast<uint32_t>(index));
    repaint_view(v, kSelNormal);
    v.goal_col = v.col;
    show_columns(v, cur_pos(kWindowTop), v.col, v.col);
}

void begin() {
    g_run.started = true;
    if (g_run.start != kNoMark) {
        if (!view_window(editor().view)) {
            ADD_FAILURE() << "no text to put the cursor in at the first key wait";
        } else {
            place_cursor(g_run.start);
        }
    }
    g_run.bells_before = keyboard_bells();
    keyboard_use_script(g_run.keys);
}

void take_screen() {
    g_run.screen = screen_with_cursor();
    g_run.beeps = keyboard_bells() - g_run.bells_before;
}

void take_cursor() {
    if (!view_window(editor().view)) return;
    const TextPos& current = cur_pos(kCurrent);
    g_run.cursor = static_cast<size_t>(text_index_of(current));
    const View& v = editor().view;
    const int64_t row = int64_t{current.line} - cur_pos(kWindowTop).line + 1;
    if (v.col != display_column(current) || v.row != row) {
        g_run.view_error = "the view stands at row " + std::to_string(v.row) + ", column " +
                           std::to_string(v.col) + " for line " + std::to_string(current.line + 1) +
                           ", column " + std::to_string(display_column(current));
    }
}

void on_key_wait() {
    if (!g_run.started) {
        EditorScreenTest::check_live_store("at a key wait", true);
        begin();
        return;
    }
    const int was = g_run.stage;
    // Out of any other dialog, then abandon: the text is taken.
    take_screen_then_text(g_run.stage, take_screen, g_run.text, {KEY_ESC, KEY_ESC, KEY_ALT_Q, 'A'});
    if (was == 1 && g_run.stage == 2) take_cursor();
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TOQ_SCENARIO_DIR)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting keeps the order of the cases stable.
    std::sort(names.begin(), names.end());
    return names;
}

class Scenario : public EditorScreenTest, public ::testing::WithParamInterface<std::string> {};

// With TOQ_SCENARIO_UPDATE set: the files of what the editor did, for the
// writer of a case to read: screen and beeps where the case has them, after
// where it has one, the text changed or a cursor mark asks for it.
void write_expectations(const fs::path& dir, const Marked& before) {
    if (fs::exists(dir / "screen")) write_bytes(dir / "screen", g_run.screen);
    if (fs::exists(dir / "beeps")) write_bytes(dir / "beeps", std::to_string(g_run.beeps) + "\n");
    const bool marked =
        before.cursor != kNoMark || read_bytes(dir / "after").find(kCursorMark) != kNoMark;
    if (g_run.stage == 2 && (fs::exists(dir / "after") || g_run.text != before.text || marked)) {
        write_bytes(dir / "after", with_mark(g_run.text, marked ? g_run.cursor : kNoMark));
    }
}

TEST_P(Scenario, Runs) {
    const fs::path dir = fs::path(TOQ_SCENARIO_DIR) / GetParam();
    ASSERT_TRUE(fs::exists(dir / "keys")) << dir << " has no keys file";
    std::string error;
    std::vector<KeyCode> keys;
    ASSERT_TRUE(parse_keys(read_bytes(dir / "keys"), &keys, &error)) << error;
    if (fs::exists(dir / "settings")) {
        ASSERT_TRUE(apply_settings(read_bytes(dir / "settings"), &error)) << error;
        write_config();
    }
    start();
    Marked before;
    ASSERT_TRUE(take_mark(read_bytes(dir / "before"), &before, &error)) << "before: " << error;
    if (fs::exists(dir / "before")) write_file(kEditedName, before.text);

    g_run = CaseRun{};
    for (KeyCode k : keys) g_run.keys.push_back(key_word_of(k));
    g_run.start = before.cursor;
    keyboard_set_script_hook(on_key_wait);
    edit(kEditedName, {});
    if (g_run.stage == 0) take_screen();  // the keys ended the loop themselves

    if (std::getenv("TOQ_SCENARIO_UPDATE")) {
        write_expectations(dir, before);
        GTEST_SKIP() << "written " << dir;
    }
    if (fs::exists(dir / "screen")) {
        EXPECT_EQ(g_run.screen, read_bytes(dir / "screen")) << "the screen of " << GetParam();
    }
    if (fs::exists(dir / "beeps")) {
        EXPECT_EQ(g_run.beeps, std::atoi(read_bytes(dir / "beeps").c_str()))
            << "the beeps of " << GetParam();
    }
    if (g_run.stage != 2) return;
    Marked after = before;
    if (fs::exists(dir / "after")) {
        ASSERT_TRUE(take_mark(read_bytes(dir / "after"), &after, &error)) << "after: " << error;
    }
    EXPECT_EQ(with_mark(g_run.text, after.cursor == kNoMark ? kNoMark : g_run.cursor),
              with_mark(after.text, after.cursor))
        << "the text after " << GetParam();
    EXPECT_EQ(g_run.view_error, "") << GetParam();
}

// Test names may hold only letters, digits and underscores, so other characters become "_".
// Folders "a-b" and "a_b" would both become "a_b", and names must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, Scenario, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return n;
                         });

}  // namespace
