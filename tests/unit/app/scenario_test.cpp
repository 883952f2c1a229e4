// The scenario runner: every folder of tests/scenarios is one case of the
// whole editor (the file before, the keys, the screen and the text after),
// run through start-up and the editing loop. The format is in
// tests/scenarios/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/store.h"
#include "ui/keycodes.h"

namespace fs = std::filesystem;

namespace {

// Each case edits under this one name, whatever its folder is called. The name is part of what the
// edit window shows, so changing it alters recorded screens.
const char* const kEditedName = "text.txt";

// Binary mode keeps carriage returns, so texts compare byte for byte. A missing file reads as an
// empty string, so callers test for existence first where the two must differ.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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

std::string joined_rows() {
    std::string out;
    for (const std::string& row : screen_rows_text()) out += row + "\n";
    return out;
}

// What the runner saw when the case's keys were used up: the screen at once,
// the text after one Esc, which flushes typing still pending as any key
// without a command does (or closes a dialog the keys left open).
struct Seen {
    int stage = 0;  // 1 screen taken, 2 text taken
    std::string screen;
    std::string text;
};
// Global because the script hook takes no arguments; Runs clears it before each case.
Seen g_seen;

void take_screen() {
    g_seen.screen = joined_rows();
}

// Called from inside edit, once the case's own keys are used up. The last keys end the loop so
// that edit can return to Runs.
void take_when_used_up() {
    // Out of any other dialog, then abandon: the text is taken.
    take_screen_then_text(g_seen.stage, take_screen, g_seen.text,
                          {KEY_ESC, KEY_ESC, KEY_ALT_Q, 'A'});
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

TEST_P(Scenario, Runs) {
    const fs::path dir = fs::path(TOQ_SCENARIO_DIR) / GetParam();
    // Both files are required even when results are being rewritten, so a new case needs at least
    // an empty screen file. The settings, before and after files are optional.
    ASSERT_TRUE(fs::exists(dir / "keys")) << dir << " has no keys file";
    ASSERT_TRUE(fs::exists(dir / "screen")) << dir << " has no screen file";
    std::string error;
    std::vector<KeyCode> keys;
    ASSERT_TRUE(parse_keys(slurp(dir / "keys"), &keys, &error)) << error;
    if (fs::exists(dir / "settings")) {
        ASSERT_TRUE(apply_settings(slurp(dir / "settings"), &error)) << error;
        // The settings must be in the configuration file before start(), which loads it.
        write_config();
    }
    start();
    const bool has_before = fs::exists(dir / "before");
    const std::string before = has_before ? slurp(dir / "before") : "";
    // Without a before file the case starts with no text.txt on disk, unlike an empty before file,
    // which creates one of zero bytes.
    if (has_before) write_file(kEditedName, before);

    std::vector<uint16_t> words;
    for (KeyCode k : keys) words.push_back(key_word_of(k));
    g_seen = Seen{};
    keyboard_set_script_hook(take_when_used_up);
    edit(kEditedName, words);
    // Stage 0 means the hook took nothing, so the screen is read after the loop has ended and no
    // text is compared.
    if (g_seen.stage == 0) g_seen.screen = joined_rows();  // the keys ended the loop themselves
    const bool text_taken = g_seen.stage == 2;

    const bool has_after = fs::exists(dir / "after");
    // With this variable set, results are recorded instead of compared. An after file is written
    // only if one exists or the text changed, so cases that leave the text alone need none.
    if (std::getenv("TOQ_SCENARIO_UPDATE")) {
        std::ofstream(dir / "screen", std::ios::binary) << g_seen.screen;
        if (text_taken && (has_after || g_seen.text != before)) {
            std::ofstream(dir / "after", std::ios::binary) << g_seen.text;
        }
        GTEST_SKIP() << "written " << dir;
    }
    EXPECT_EQ(g_seen.screen, slurp(dir / "screen")) << "the screen of " << GetParam();
    if (text_taken) {
        // A missing after file means that the text must still equal the one before.
        EXPECT_EQ(g_seen.text, has_after ? slurp(dir / "after") : before)
            << "the text after " << GetParam();
    }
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
