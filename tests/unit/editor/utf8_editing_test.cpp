// UTF-8 text through the editing loop, checked in the saved bytes: typing
// characters beyond ASCII in both encodings, motion and deletion over whole
// characters, overwrite, pastes, word wrap and Paragraph, Locate with
// Ignore case, and bytes that are no UTF-8 in a file forced to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/unicode.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"

namespace {

using Keys = std::vector<uint16_t>;

const Keys kSave = script_keys({KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'});

class Utf8Editing : public EditorScreenTest {
   protected:
    void TearDown() override {
        unsetenv("LANG");
        unsetenv("TOQ_ENCODING");
        EditorScreenTest::TearDown();
    }

    // Keys that type text: ASCII as its keys, every other character as a
    // typed character.
    Keys typed(const std::string& utf8) {
        Keys k;
        const auto* b = reinterpret_cast<const uint8_t*>(utf8.data());
        for (size_t i = 0; i < utf8.size();) {
            const Utf8Unit u = utf8_unit(b + i, utf8.size() - i);
            if (u.cp < 0x80) {
                k = k + script_text(std::string(1, static_cast<char>(u.cp)).c_str());
            } else {
                k.push_back(kScriptCharWord);
                chars_.push_back(u.cp);
            }
            i += u.size;
        }
        return k;
    }

    // The file after the keys and a save.
    std::string run(const std::string& file, const Keys& keys, bool insert = true) {
        setup().default_mode = insert ? 1 : 0;
        setup().word_wrap = 0;
        write_config();
        start();
        write_file("t.txt", file);
        keyboard_script_chars(chars_);
        edit("t.txt", keys + kSave);
        chars_.clear();
        return read_file("t.txt");
    }

    std::vector<uint32_t> chars_;
};

struct TypeCase {
    const char* name;
    const char* file;
    bool insert;
    std::string typed;
    std::string saved;
    int bells;
};

// "é ß 中 😀" typed in insert and overwrite mode: UTF-8 in a UTF-8 file
// (overwrite replaces one whole character, whatever its bytes); code page
// 437 bytes in a PC-bytes file, a beep for a character it has not.
TEST_F(Utf8Editing, TypedCharactersGoInByTheFilesEncoding) {
    const TypeCase cases[] = {
        {"UTF-8, insert", "x\xc3\xa9\n", true, "\xc3\xa9\xc3\x9f\xe4\xb8\xad\xf0\x9f\x98\x80",
         "\xc3\xa9\xc3\x9f\xe4\xb8\xad\xf0\x9f\x98\x80x\xc3\xa9\n", 0},
        {"UTF-8, overwrite over wide and narrow", "\xe4\xb8\xad\xc3\xa9xy\n", false,
         "a\xf0\x9f\x98\x80\xc3\x9f", "a\xf0\x9f\x98\x80\xc3\x9fy\n", 0},
        {"UTF-8, overwrite at the line end extends it", "\xc3\xa9\n", false, "zz\xe4\xb8\xad",
         "zz\xe4\xb8\xad\n", 0},
        {"PC bytes, insert", "x\x82\n", true, "\xc3\xa9\xc3\x9f\xe4\xb8\xad\xf0\x9f\x98\x80",
         "\x82\xe1x\x82\n", 2},
        {"PC bytes, overwrite", "abcd\n", false, "\xc3\xa9\xe4\xb8\xad\xc3\x9f",
         "\x82\xe1"
         "cd\n",
         1},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int bells = keyboard_bells();
        EXPECT_EQ(run(c.file, typed(c.typed), c.insert), c.saved);
        EXPECT_EQ(keyboard_bells() - bells, c.bells);
    }
}

struct MoveCase {
    const char* name;
    const char* file;
    Keys keys;
    const char* saved;
};

// Right, Left, End, word motion, Del, Backspace and the keypad minus step
// whole characters: a wide one, an emoji, a letter with its combining accent.
TEST_F(Utf8Editing, MotionAndDeletionTakeWholeCharacters) {
    setenv("LANG", "C.UTF-8", 1);
    const std::string line = "Caf\xc3\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80 e\xcc\x81!\n";
    const MoveCase cases[] = {
        {"Del on the accented letter", "Caf\xc3\xa9!\n",
         script_keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_KP_MINUS}), "Caf!\n"},
        {"Backspace after the wide character", line.c_str(),
         script_keys({KEY_CTRL_RIGHT, KEY_RIGHT, KEY_BACKSPACE}),
         "Caf\xc3\xa9 \xf0\x9f\x98\x80 e\xcc\x81!\n"},
        {"Del on the emoji", line.c_str(), script_keys({KEY_CTRL_RIGHT, KEY_RIGHT, KEY_KP_MINUS}),
         "Caf\xc3\xa9 \xe4\xb8\xad e\xcc\x81!\n"},
        {"a letter with its mark goes whole", line.c_str(),
         script_keys({KEY_END, KEY_LEFT, KEY_BACKSPACE}),
         "Caf\xc3\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80 !\n"},
        {"word right: accented letters are word characters", "\xc3\xa9t\xc3\xa9 ici\n",
         script_keys({KEY_CTRL_RIGHT}) + script_text("<"), "\xc3\xa9t\xc3\xa9 <ici\n"},
        {"word left back over them", "ab \xc3\xa9t\xc3\xa9\n",
         script_keys({KEY_END, KEY_CTRL_LEFT}) + script_text("<"), "ab <\xc3\xa9t\xc3\xa9\n"},
        {"Left from the line's end, three times", line.c_str(),
         script_keys({KEY_END, KEY_LEFT, KEY_LEFT, KEY_LEFT}) + script_text("<"),
         "Caf\xc3\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80< e\xcc\x81!\n"},
        {"five keypad minus over mixed widths", line.c_str(),
         script_keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_KP_MINUS, KEY_KP_MINUS, KEY_KP_MINUS,
                      KEY_KP_MINUS, KEY_KP_MINUS}),
         "Cafe\xcc\x81!\n"},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.file, c.keys), c.saved);
    }
}

// Forced to UTF-8, a byte that is no UTF-8 is one character: stepped over
// and deleted alone, and every other one is saved as it was.
TEST_F(Utf8Editing, BytesThatAreNoUtf8StayAndStepOneByOne) {
    setenv("TOQ_ENCODING", "utf-8", 1);
    EXPECT_EQ(run("a\xe9\xb8z\xc3\xa9\n",
                  script_keys({KEY_RIGHT, KEY_KP_MINUS, KEY_RIGHT}) + script_text("<")),
              "a\xb8<z\xc3\xa9\n");
    EXPECT_EQ(run("\xff\xfe\xc3\n", script_keys({KEY_END}) + script_text("!")), "\xff\xfe\xc3!\n");
}

// A paste keeps its bytes in a UTF-8 file (its line ends made the file's
// line break) and is made code page 437 in a PC-bytes file.
TEST_F(Utf8Editing, APasteKeepsItsBytesInAUtf8File) {
    keyboard_script_paste("\xc3\xa9t\xc3\xa9\r\n\xe4\xb8\xad");
    EXPECT_EQ(run("\xc3\xa0.\r\n", Keys{kScriptPasteWord}),
              "\xc3\xa9t\xc3\xa9\r\n\xe4\xb8\xad\xc3\xa0.\r\n");
    keyboard_script_paste("\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(run("x\n", Keys{kScriptPasteWord}), "\x82t\x82x\n");
}

// Word wrap counts cells: accented letters one each, a wide one two.
TEST_F(Utf8Editing, WordWrapAndParagraphCountCells) {
    setenv("LANG", "C.UTF-8", 1);
    setup().default_mode = 1;
    setup().word_wrap = 1;
    setup().right_margin = 20;
    setup().auto_indent = 0;
    write_config();
    start();
    write_file("t.txt", "");
    keyboard_script_chars({});
    const std::string words =
        "\xc3\xa9t\xc3\xa9 d\xc3\xa9j\xc3\xa0 vu \xc3\xa0 c\xc3\xb4t\xc3\xa9 ok";
    Keys k = typed(words);
    keyboard_script_chars(chars_);
    edit("t.txt", k + kSave);
    // "été déjà vu à côté" is 18 columns: "ok" goes past the margin of 20.
    EXPECT_EQ(read_file("t.txt"),
              "\xc3\xa9t\xc3\xa9 d\xc3\xa9j\xc3\xa0 vu \xc3\xa0 c\xc3\xb4t\xc3\xa9\nok");

    // Paragraph at 1 to 11 breaks by columns, not bytes: "côté 中文 ok" is 12.
    chars_.clear();
    const Keys para = script_keys({KEY_ALT_F}) + script_text("P") + script_keys({KEY_ENTER}) +
                      script_keys({KEY_END, KEY_BACKSPACE, KEY_BACKSPACE}) + script_text("11") +
                      script_keys({KEY_ENTER}) + script_text("TB");
    write_file("t.txt",
               "\xc3\xa9t\xc3\xa9 d\xc3\xa9j\xc3\xa0\n\xc3\xa0 c\xc3\xb4t\xc3\xa9 "
               "\xe4\xb8\xad\xe6\x96\x87 ok\n");
    edit("t.txt", para + kSave);
    EXPECT_EQ(read_file("t.txt"),
              "\xc3\xa9t\xc3\xa9 d\xc3\xa9j\xc3\xa0 \xc3\xa0\nc\xc3\xb4t\xc3\xa9 "
              "\xe4\xb8\xad\xe6\x96\x87\nok\n");
}

// Ignore case folds É to é (and a Kelvin sign to k, a fold that
// changes the bytes); Whole words see accented letters as letters.
TEST_F(Utf8Editing, LocateIgnoreCaseFoldsBeyondAscii) {
    setenv("LANG", "C.UTF-8", 1);
    struct Case {
        const char* name;
        std::string what;
        const char* options;
        const char* saved;
    };
    const Case cases[] = {
        {"\xc3\x89 finds \xc3\xa9", "\xc3\x89t\xc3\xa9", "I",
         "x <\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9\n"},
        {"without Ignore case it does not", "\xc3\x89t\xc3\xa9", "",
         "<x \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9\n"},
        {"whole words: \xc3\xa9 is a letter", "t\xc3\xa9", "W",
         "<x \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Keys k = script_keys({KEY_ALT_L}) + typed(c.what) + script_keys({KEY_ENTER}) +
                       script_text(c.options) + script_keys({KEY_ENTER}) + script_text("<");
        EXPECT_EQ(run("x \xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9\n", k), c.saved);
    }
    // Pasted into the field, the characters are typed there.
    keyboard_script_paste("t\xc3\xa9");
    EXPECT_EQ(
        run("x \xc3\xa9t\xc3\xa9\n", script_keys({KEY_ALT_L}) + Keys{kScriptPasteWord} +
                                         script_keys({KEY_ENTER, KEY_ENTER}) + script_text("<")),
        "x \xc3\xa9<t\xc3\xa9\n");
    EXPECT_EQ(run("a \xe2\x84\xaa"
                  "elvin.\n",
                  script_keys({KEY_ALT_L}) + typed("kelvin") + script_keys({KEY_ENTER}) +
                      script_text("I") + script_keys({KEY_ENTER}) + script_text("<")),
              "a <\xe2\x84\xaa"
              "elvin.\n");
}

}  // namespace
