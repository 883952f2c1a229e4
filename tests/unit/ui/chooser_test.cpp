// The file chooser on a real temporary directory, and the resolution of typed
// names against the browsing directory.
#include "ui/chooser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// Keys as KeyCodes; a text stands for one key per character.
struct Keys {
    std::vector<uint16_t> words;
    // Keys{} also comes here, with an empty list, because there is no default constructor.
    Keys(std::initializer_list<KeyCode> codes) {
        for (KeyCode c : codes) words.push_back(key_word_of(c));
    }
    // Returning the object lets a script be written as one chain:
    // Keys{}.text("a").then({KEY_ENTER}) holds the key for "a" and then Enter. The temporary lives
    // to the end of the full expression, which is long enough for choose() to read it.
    Keys& text(const std::string& s) {
        for (char c : s) words.push_back(key_word_of(static_cast<KeyCode>(c)));
        return *this;
    }
    Keys& then(std::initializer_list<KeyCode> codes) {
        for (KeyCode c : codes) words.push_back(key_word_of(c));
        return *this;
    }
};

// The 15 cells one entry takes in the listing.
std::string entry(const std::string& shown) {
    std::string s = shown;
    // Pads a short name with blanks and would cut a longer one: "a" becomes one letter and 14
    // blanks.
    s.resize(15, ' ');
    return s;
}

// Gives a test its own temporary directory as the browsing directory. A test fills it with file()
// and subdir(), runs the chooser on scripted keys with choose(), then reads the screen through
// cells() and the accepted name from out_dir and out_name.
class ChooserTest : public ::testing::Test {
   protected:
    // Where the chooser window opens on the screen. Window rows and columns count from 1, so row
    // 1, column 1 of the window is the screen cell at 3, 8.
    static constexpr int kTop = 3, kLeft = 8;

    void SetUp() override {
        reset_toolkit();
        // A writable array and not a pointer to a literal, because mkdtemp puts the real name over
        // the X's in place.
        char pattern[] = "/tmp/toq_chooser_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Comes after the reset, so that resetting the path state cannot undo it.
        browse(dir);
    }
    void TearDown() override {
        reset_all_units();
        fs::remove_all(dir);
    }

    // Writes the state directly, without going through the path field. The text is cut to what
    // fits in kPathMax with its terminator.
    static void browse(const std::string& d) {
        std::snprintf(path_state().browse_dir, kPathMax, "%s", d.c_str());
    }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the chooser reads the directory. A name with a slash needs its directory made first.
    void file(const std::string& name) const { std::ofstream(dir + "/" + name) << "x"; }
    // Makes missing parents too: "delta/sub" also creates "delta".
    void subdir(const std::string& name) const { fs::create_directories(dir + "/" + name); }

    // Runs the chooser with the keys; the window stays open when a name was
    // accepted, so that the test can read it.
    Window* choose(const Keys& keys, bool must_exist = false) {
        keyboard_use_script(keys.words);
        // Cleared so that a result of an earlier call in the same test cannot pass for one of this
        // call.
        out_dir[0] = out_name[0] = '\0';
        win = choose_file(kTop, kLeft, "Edit File", out_dir, out_name, must_exist);
        return win;
    }

    // Window row r from column c1 to c2, as CP437 bytes.
    std::string cells(int r, int c1, int c2) const {
        std::string s;
        // Both ends are included: columns 4 to 12 give nine bytes.
        for (int c = c1; c <= c2; ++c) s += cell_byte(screen_cell(kTop + r - 1, kLeft + c - 1));
        return s;
    }
    // A list row (window row 4 on) as its four entries' cells.
    std::string list_row(int window_row) const { return cells(window_row, 4, 62); }
    // What list_row() should return for the four names from index from on. Four entries of 15
    // cells make 60, but the row is read from column 4 to 62, which is 59 cells, so the last blank
    // is dropped. Missing entries are blanks.
    static std::string expected_row(const std::vector<std::string>& shown, size_t from) {
        std::string s;
        for (size_t i = from; i < from + 4 && i < shown.size(); ++i) s += entry(shown[i]);
        s.resize(59, ' ');
        return s;
    }

    std::string dir;
    // The window of the last choose(), or null when that call gave up. A test that runs the
    // chooser again closes it first.
    Window* win = nullptr;
    char out_dir[kPathMax] = {};
    char out_name[kOutNameSize] = {};
};

TEST_F(ChooserTest, NineEntriesShowInRowsOfFourWithDirectoriesFirst) {
    for (const char* d : {"beta", "Alpha", "delta"}) subdir(d);
    // Seven files, of which ".hidden" is not listed; with the three directories that leaves nine
    // entries. Within directories and within files the order is by byte value, so "Q" comes before
    // "a".
    for (const char* f : {"c.txt", "B.txt", "a", "zz", "Q", "m.c", ".hidden"}) file(f);
    ASSERT_NE(choose(Keys{}.text("a").then({KEY_ENTER})), nullptr);

    EXPECT_EQ(win->top, 3);
    EXPECT_EQ(win->bottom, 23);  // main frame inner rows 25 - top 3 - 1 = 21 rows
    EXPECT_EQ(win->right - win->left + 1, 64);
    EXPECT_STREQ(win->prompt, "Ctrl-PgDn for new dir; Ctrl-Home for current dir");
    EXPECT_EQ(win->colour_class, kClassFileNames);

    EXPECT_EQ(cells(1, 1, 62),
              "   Path: " + dir + "/*.*" + std::string(62 - 9 - dir.size() - 4, ' '));
    EXPECT_EQ(cells(2, 4, 12), "File: a  ");
    const std::vector<std::string> shown = {"Alpha/", "beta/", "delta/", "B.txt", "Q",
                                            "a",      "c.txt", "m.c",    "zz"};
    EXPECT_EQ(list_row(4), expected_row(shown, 0));
    EXPECT_EQ(list_row(5), expected_row(shown, 4));
    EXPECT_EQ(list_row(6), expected_row(shown, 8));
    for (int r = 7; r <= win->inner_rows; ++r) EXPECT_EQ(cells(r, 1, 62), std::string(62, ' '));
    EXPECT_EQ(std::string(out_dir), dir + "/");
    EXPECT_STREQ(out_name, "a");
    // Highlight for the labels, Normal for the path.
    const Cell* path_label = screen_cell(kTop, kLeft + 3);
    // Window column 10, the first cell of the path; the label read above starts at column 4.
    const Cell* path_text = screen_cell(kTop, kLeft + 9);
    EXPECT_EQ(path_label->attr, win->attr_highlight);
    EXPECT_EQ(path_text->attr, win->attr_normal);
}

TEST_F(ChooserTest, ScrollsByRowsAndPages) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        char n[8];
        // Leading zeros make the order of the list the order of the numbers, so names can serve as
        // the expected list unsorted.
        std::snprintf(n, sizeof n, "f%03d", i);
        names.push_back(n);
        file(n);
    }
    // 25 list rows, 16 visible (inner rows 19 - 3).
    struct Case {
        const char* what;
        // The arrays behind these lists live as long as cases because Case is an aggregate. With a
        // constructor that took the list they would be gone before the loop.
        std::initializer_list<KeyCode> keys;
        // The list row shown at the top, from 0. The last page starts at 25 - 16 = 9, so PgDn from
        // 0 stops at 9 and not 16; Up then gives 8, and PgUp from 8 stops at 0.
        int first;
    };
    const Case cases[] = {
        {"at the start", {}, 0},
        {"Down scrolls one row", {KEY_DOWN}, 1},
        {"Down then Up", {KEY_DOWN, KEY_DOWN, KEY_UP}, 1},
        {"Up at the top does nothing", {KEY_UP}, 0},
        {"PgDn stops at the last page", {KEY_PGDN}, 9},
        {"PgDn on the last page does nothing", {KEY_PGDN, KEY_PGDN}, 9},
        {"Down on the last page does nothing", {KEY_PGDN, KEY_DOWN}, 9},
        {"Up from the last page", {KEY_PGDN, KEY_UP}, 8},
        {"PgUp not before the first row", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_PGUP}, 0},
        {"PgUp by a page", {KEY_PGDN, KEY_UP, KEY_PGUP}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scroll keys run first, and a name is then entered just to end the chooser with its
        // window open. Typing it must not move the list.
        ASSERT_NE(choose(Keys(c.keys).text("f000").then({KEY_ENTER})), nullptr);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            // For first 9 and i 15 this starts at names[96], the last four files.
            EXPECT_EQ(list_row(4 + i), expected_row(names, 4 * (c.first + i)));
        }
        close_windows_to(win);
    }
}

// Names may start or end with blanks: the list shows them so, and the name
// typed as listed is that file; blanks around any other name are dropped.
TEST_F(ChooserTest, NamesWithBlanksAroundThemAsTheListShowsThem) {
    setup().file_name_keep = 0;  // each case types into an empty field
    // Made before the files, because " sp/x" lies in it.
    subdir(" sp");
    for (const char* f : {" lead.txt", " both.txt", "both.txt", "plain.txt", "trail.txt ", " sp/x"})
        file(f);
    struct Case {
        const char* typed;
        const char* dir;  // under the browsing directory
        const char* name;
    };
    // A name that matches a listed file exactly wins, which keeps " both.txt" and "both.txt"
    // apart. " lead.txt " with a blank at the end matches none, so it loses both blanks and
    // becomes the new name "lead.txt", not the listed " lead.txt".
    const Case cases[] = {
        {" lead.txt", "/", " lead.txt"},
        {" both.txt", "/", " both.txt"},
        {"both.txt", "/", "both.txt"},
        {"trail.txt ", "/", "trail.txt "},
        {"  plain.txt ", "/", "plain.txt"},
        {" new.txt", "/", "new.txt"},
        {" sp/x", "/ sp/", "x"},
        {" lead.txt ", "/", "lead.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        ASSERT_NE(choose(Keys{}.text(c.typed).then({KEY_ENTER})), nullptr);
        // A blank sorts before the letters, so " lead.txt" comes before "both.txt".
        EXPECT_EQ(list_row(4), expected_row({" sp/", " both.txt", " lead.txt", "both.txt"}, 0));
        EXPECT_EQ(std::string(out_dir), dir + c.dir);
        EXPECT_STREQ(out_name, c.name);
        close_windows_to(win);
    }
    EXPECT_TRUE(report_state().errors.empty());
}

TEST_F(ChooserTest, MustExistAsksAgainAfterFileNotFound) {
    file("here.txt");
    // The first Enter is refused and the field stays open with "nope" in it. Ctrl-End empties it
    // before the second name is typed.
    ASSERT_NE(
        choose(
            Keys{}.text("nope").then({KEY_ENTER, KEY_CTRL_END}).text("here.txt").then({KEY_ENTER}),
            true),
        nullptr);
    // An assert, because the next line reads the first element.
    ASSERT_EQ(report_state().errors.size(), 1u);
    EXPECT_EQ(report_state().errors[0], "File not found");
    EXPECT_STREQ(out_name, "here.txt");
    EXPECT_EQ(cells(2, 4, 18), "File: here.txt ");
}

TEST_F(ChooserTest, AcceptsAMissingFileAsNewWithoutMustExist) {
    ASSERT_NE(choose(Keys{}.text("new.txt").then({KEY_ENTER})), nullptr);
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(std::string(out_dir), dir + "/");
    EXPECT_STREQ(out_name, "new.txt");
    // Accepting a name does not create the file.
    EXPECT_FALSE(fs::exists(dir + "/new.txt"));
}

TEST_F(ChooserTest, GivingUp) {
    EXPECT_EQ(choose(Keys{KEY_ESC}), nullptr);
    // Enter on an empty field gives up just as Esc does.
    EXPECT_EQ(choose(Keys{KEY_ENTER}), nullptr);
    EXPECT_EQ(window_pool().top_window->colour_class, kClassMainEdit);  // the chooser closed
    EXPECT_EQ(cells(1, 1, 10), std::string(10, ' '));  // and what it covered is back
}

TEST_F(ChooserTest, DiskErrorsKeepTheFieldOpen) {
    subdir("delta");
    struct Case {
        const char* typed;
        const char* message;
    };
    // "delta" exists but is a directory, and "nodir/x" names a directory that does not exist. Both
    // are refused even though must_exist is off.
    for (const Case& c :
         {Case{"delta", "Can't open subdirectory"}, Case{"nodir/x", "Invalid path"}}) {
        SCOPED_TRACE(c.typed);
        reset_report();
        // The field stays with the text; the exhausted script's Esc gives up.
        EXPECT_EQ(choose(Keys{}.text(c.typed).then({KEY_ENTER})), nullptr);
        ASSERT_EQ(report_state().errors.size(), 1u);
        EXPECT_EQ(report_state().errors[0], c.message);
    }
}

TEST_F(ChooserTest, PrinterNamesNeedNoDisk) {
    // Passes with must_exist on though no such file was made. The blanks and the case of the
    // letters do not matter, and the directory comes back empty.
    ASSERT_NE(choose(Keys{}.text(" pRn ").then({KEY_ENTER}), true), nullptr);
    EXPECT_STREQ(out_dir, "");
    EXPECT_STREQ(out_name, "LST:");
}

TEST_F(ChooserTest, KeepsTheTypedNameWhenAsked) {
    file("a.txt");
    setup().file_name_keep = 1;
    ASSERT_NE(choose(Keys{}.text("a.txt").then({KEY_ENTER})), nullptr);
    close_windows_to(win);
    EXPECT_STREQ(path_state().kept_name, "a.txt");
    // The next chooser starts with it (overwrite mode: "b" replaces "a").
    ASSERT_NE(choose(Keys{'b', KEY_ENTER}), nullptr);
    // The field began as "a.txt" and "b" took the place of its first character.
    EXPECT_STREQ(out_name, "b.txt");
    close_windows_to(win);

    setup().file_name_keep = 0;
    // Emptied by hand, so that the last check shows that nothing was kept this time rather than
    // finding the old name.
    path_state().kept_name[0] = '\0';
    ASSERT_NE(choose(Keys{}.text("a.txt").then({KEY_ENTER})), nullptr);
    EXPECT_STREQ(path_state().kept_name, "");
}

TEST_F(ChooserTest, CtrlPgDnToANewDirectoryWithAMask) {
    subdir("delta/sub");
    for (const char* f : {"delta/one.c", "delta/two.h", "delta/three.c", "top.c"}) file(f);
    // Ctrl-PgDn goes to the path field and Ctrl-End empties it. The first Enter takes the new
    // directory and mask; "x" and the second Enter then go to the file field and end the chooser.
    ASSERT_NE(choose(Keys{KEY_CTRL_PGDN, KEY_CTRL_END}
                         .text("delta/*.c")
                         .then({KEY_ENTER})
                         .text("x")
                         .then({KEY_ENTER})),
              nullptr);
    EXPECT_EQ(std::string(path_state().browse_dir), dir + "/delta");
    EXPECT_STREQ(path_state().mask, "*.c");
    // The mask applies to directories as well: "sub" is in delta but does not match "*.c".
    EXPECT_EQ(list_row(4), expected_row({"one.c", "three.c"}, 0));
    EXPECT_EQ(cells(1, 4, 9 + static_cast<int>(dir.size()) + 11), "Path: " + dir + "/delta/*.c ");
    EXPECT_EQ(std::string(out_dir), dir + "/delta/");
    EXPECT_STREQ(out_name, "x");
}

TEST_F(ChooserTest, CtrlPgDnWithADirectoryAloneListsEverything) {
    subdir("delta/sub");
    file("delta/one.c");
    path_state().mask[0] = 'q';  // a mask of no interest; the directory resets it
    ASSERT_NE(choose(Keys{KEY_CTRL_PGDN, KEY_CTRL_END}
                         .text(dir + "/delta/")
                         .then({KEY_ENTER})
                         .text("x")
                         .then({KEY_ENTER})),
              nullptr);
    EXPECT_EQ(std::string(path_state().browse_dir), dir + "/delta");
    EXPECT_STREQ(path_state().mask, "*.*");
    EXPECT_EQ(list_row(4), expected_row({"sub/", "one.c"}, 0));
}

TEST_F(ChooserTest, CtrlPgDnTexts) {
    subdir("delta/sub");
    subdir("q[1]");
    struct Case {
        std::string typed, browse, mask;
    };
    // A last part with "*" or "?" becomes the mask, so "su*" is one although "sub" exists.
    // Brackets are plain characters: "q[1]" is a directory. Parts that are "." and doubled or
    // closing slashes drop out of the browsing directory.
    const Case cases[] = {
        {"/", "/", "*.*"},
        {"/*.txt", "/", "*.txt"},
        {"./", dir, "*.*"},
        {"delta/./sub//", dir + "/delta/sub", "*.*"},
        {"delta/su*", dir + "/delta", "su*"},
        {"q[1]", dir + "/q[1]", "*.*"},
        {dir + "/q[1]/?.c", dir + "/q[1]", "?.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The case before left another browsing directory, and the relative texts are resolved
        // against it.
        browse(dir);
        ASSERT_NE(choose(Keys{KEY_CTRL_PGDN, KEY_CTRL_END}
                             .text(c.typed)
                             .then({KEY_ENTER})
                             .text("x")
                             .then({KEY_ENTER})),
                  nullptr);
        EXPECT_EQ(std::string(path_state().browse_dir), c.browse);
        EXPECT_EQ(std::string(path_state().mask), c.mask);
        close_windows_to(win);
    }
}

TEST_F(ChooserTest, CtrlPgDnInvalidPathThenEsc) {
    EXPECT_EQ(
        choose(Keys{KEY_CTRL_PGDN, KEY_CTRL_END}.text("nowhere/*.c").then({KEY_ENTER, KEY_ESC})),
        nullptr);
    // The capital P sets this message apart from the "Invalid path" of the file field. A refused
    // change leaves both the browsing directory and the mask as they were.
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Invalid Path"});
    EXPECT_EQ(std::string(path_state().browse_dir), dir);
    EXPECT_STREQ(path_state().mask, "*.*");
}

TEST_F(ChooserTest, CtrlHomeGoesBackToTheCurrentDirectory) {
    subdir("delta");
    browse(dir + "/delta");
    char cwd[kPathMax];
    ASSERT_TRUE(current_dir(cwd, sizeof cwd));
    ASSERT_NE(choose(Keys{KEY_CTRL_HOME}.text("x").then({KEY_ENTER})), nullptr);
    EXPECT_STREQ(path_state().browse_dir, cwd);
    // A root directory already ends in a slash and gets no second one.
    EXPECT_EQ(std::string(out_dir), std::string(cwd) + (std::string(cwd) == "/" ? "" : "/"));
}

TEST_F(ChooserTest, ShowsWhatFitsInTheLentMemory) {
    for (int i = 0; i < 100; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "f%03d", i);
        file(n);
    }
    // An entry "fNNN" takes 4 + 2 record bytes and a 4-byte offset: six fit.
    std::vector<uint8_t> lent(64);
    // The chooser works in this memory, so it must outlive the call below. Six entries take 60 of
    // the 64 bytes; a seventh would need 70.
    set_listing_memory(lent.data(), static_cast<uint32_t>(lent.size()));
    ASSERT_NE(choose(Keys{}.text("x").then({KEY_ENTER})), nullptr);
    const std::string row1 = list_row(4), row2 = list_row(5);
    EXPECT_EQ(list_row(6), std::string(59, ' '));
    // Two entries of 15 cells come first, and the 29 cells left of the row are blank.
    EXPECT_EQ(row2.substr(30), std::string(29, ' '));
    std::vector<std::string> shown;
    for (int j = 0; j < 4; ++j) shown.push_back(row1.substr(15 * j, 4));
    for (int j = 0; j < 2; ++j) shown.push_back(row2.substr(15 * j, 4));
    // Which six files get in depends on the order in which the directory yields them, so the test
    // checks that the names begin with "f" and ascend, not which ones they are.
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i][0], 'f');
        if (i > 0) {
            EXPECT_LT(shown[i - 1], shown[i]);
        }
    }
}

TEST_F(ChooserTest, TheListingLivesInTheStoresSwapBuffer) {
    // A 64 KB block has a swap buffer of 4096 bytes; a 100-letter name takes
    // 106 of them, so 38 of these 50 entries fit.
    for (int i = 0; i < 50; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "%02d", i);
        file(std::string(n) + std::string(98, 'n'));
    }
    // Set before setup_store(), which has to work within the limit.
    memory_set_limit(0x1000);
    reset_store();
    ASSERT_TRUE(setup_store());
    const StoreState& st = store_state();
    // The expected 38 rests on this size: 38 entries take 4028 bytes, and one more would need
    // 4134.
    ASSERT_EQ(st.swap_buffer_size, 4096);
    ASSERT_NE(choose(Keys{}.text("x").then({KEY_ENTER})), nullptr);
    int shown = 0;
    // Counts an entry by its first cell, at columns 4, 19, 34 and 49. The names begin with a
    // digit, so a blank there means no entry.
    for (int r = 4; r <= win->inner_rows; ++r)
        for (int j = 0; j < 4; ++j) shown += cells(r, 4 + 15 * j, 4 + 15 * j) != " ";
    EXPECT_EQ(shown, 38);
    // Read from the store's own memory, and therefore before the resets below. It shows that the
    // list was built there and not in a buffer of the chooser.
    EXPECT_EQ(*mem_at(st.swap_buffer), kListOther);  // the first record's kind
    close_windows_to(win);
    // Taken down in the reverse order of the setup: the store, the memory it used, then the limit.
    reset_store();
    reset_memory();
    memory_set_limit(0);
}

TEST_F(ChooserTest, LongNamesAreCutWithAMarkerAndMarkupIsNotRead) {
    subdir("verylongdirname");
    subdir("exactly13char");
    file("a_rather_long_file_name.txt");
    file("x@c[5]y");
    file("exactly14chars");
    ASSERT_NE(choose(Keys{}.text("x").then({KEY_ENTER})), nullptr);
    // An entry shows at most 14 characters, the slash of a directory included, and its 15th cell
    // stays blank. A name of 13 letters with its slash or a file name of 14 fits whole; a longer
    // one is cut to 13 and the marker.
    EXPECT_EQ(list_row(4), expected_row({"exactly13char/", "verylongdirna\xAF", "a_rather_long\xAF",
                                         "exactly14chars"},
                                        0));
    // The "@c[5]" appears as typed characters; read as markup it would not be on the screen.
    EXPECT_EQ(list_row(5), expected_row({"x@c[5]y"}, 0));
}

TEST_F(ChooserTest, ALongBrowsingDirectoryShowsItsEnd) {
    std::string deep = dir;
    while (deep.size() < 90) deep += "/deeper_directory";
    fs::create_directories(deep);
    browse(deep);
    ASSERT_NE(choose(Keys{}.text("x").then({KEY_ENTER})), nullptr);
    const std::string full = deep + "/*.*";
    // The 59 cells hold six of label, the marker for the part cut off in front, and the last 52
    // characters of the path.
    EXPECT_EQ(cells(1, 4, 62), "Path: \xAE" + full.substr(full.size() - 52));
    close_windows_to(win);

    // The path field starts from the browsing directory itself.
    subdir(deep.substr(dir.size() + 1) + "/leaf");
    // End goes behind the mask and three backspaces take out "*.*", which leaves the directory and
    // its slash for "leaf" to follow. The result can be right only if the field holds the full
    // path and not the shortened one shown in row 1.
    ASSERT_NE(choose(Keys{KEY_CTRL_PGDN, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE}
                         .text("leaf")
                         .then({KEY_ENTER})
                         .text("x")
                         .then({KEY_ENTER})),
              nullptr);
    EXPECT_EQ(std::string(path_state().browse_dir), deep + "/leaf");
    EXPECT_STREQ(path_state().mask, "*.*");
}

// ---- resolve_name and is_directory ----------------------------------------

TEST(ResolveName, AgainstTheBrowsingDirectory) {
    reset_paths();
    // A made-up directory: the expected results do not need it to exist.
    std::snprintf(path_state().browse_dir, kPathMax, "/home/me/work");
    struct Case {
        const char* typed;
        const char* dir;
        const char* name;
    };
    // The last slash divides the directory from the name, and a relative directory goes behind the
    // browsing directory with ".." left as typed. The printer is "prn" with or without a colon but
    // "lst" only with one, so "lst" and "prn.txt" are ordinary files.
    const Case cases[] = {
        {"notes.txt", "/home/me/work/", "notes.txt"},
        {"  notes.txt  ", "/home/me/work/", "notes.txt"},
        {"/tmp/a.b", "/tmp/", "a.b"},
        {"sub/deeper/x", "/home/me/work/sub/deeper/", "x"},
        {"../x", "/home/me/work/../", "x"},
        {"a_name_of_many_letters", "/home/me/work/", "a_name_of_many_letters"},
        {"Mixed.Case.TXT", "/home/me/work/", "Mixed.Case.TXT"},
        {"we[i]rd*?.c", "/home/me/work/", "we[i]rd*?.c"},
        {"sub/", "/home/me/work/sub/", ""},
        {"", "/home/me/work/", ""},
        {"prn", "", "LST:"},
        {"PRN", "", "LST:"},
        {"Lst:", "", "LST:"},
        {" pRn: ", "", "LST:"},
        {"prn.txt", "/home/me/work/", "prn.txt"},
        {"lst", "/home/me/work/", "lst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char dir[kPathMax], name[kOutNameSize];
        ASSERT_TRUE(resolve_name(c.typed, dir, name));
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(name, c.name);
    }
    std::snprintf(path_state().browse_dir, kPathMax, "/");
    char dir[kPathMax], name[kOutNameSize];
    ASSERT_TRUE(resolve_name("x", dir, name));
    // One slash, not two: the browsing directory already ends in it.
    EXPECT_STREQ(dir, "/");
}

TEST(ResolveName, RefusesWhatDoesNotFit) {
    reset_paths();
    char dir[kPathMax], name[kOutNameSize];
    // As many letters as the buffer has bytes, which leaves no room for the terminator.
    EXPECT_FALSE(resolve_name(std::string(kOutNameSize, 'n').c_str(), dir, name));
    // Fits in browse_dir by itself, but "/sub/" adds five characters and passes kPathMax by two.
    // The absolute "/x" below does not use the browsing directory, so its length does not matter
    // there.
    std::string deep(kPathMax - 3, 'd');
    deep[0] = '/';
    std::snprintf(path_state().browse_dir, kPathMax, "%s", deep.c_str());
    EXPECT_FALSE(resolve_name("sub/x", dir, name));
    EXPECT_TRUE(resolve_name("/x", dir, name));
}

TEST(IsDirectory, RootsDirectoriesAndPatterns) {
    char pattern[] = "/tmp/toq_isdir_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string d = pattern;
    fs::create_directories(d + "/br[a]ck");
    fs::create_directories(d + "/q?");
    fs::create_directories(d + "/star*");
    std::ofstream(d + "/plain") << "x";
    // The link leads to a directory and counts as one.
    fs::create_directory_symlink(d + "/q?", d + "/link");
    struct Case {
        std::string path;
        bool is_dir;
    };
    // A "*" makes the path a pattern, so "star*" is refused although that directory exists. "?"
    // and brackets do not have this effect, and the empty path is no directory.
    const Case cases[] = {
        {"/", true},           {d, true},
        {d + "/", true},       {d + "/br[a]ck", true},
        {d + "/q?", true},     {d + "/link", true},
        {d + "/star*", false}, {d + "/*", false},
        {d + "/plain", false}, {d + "/none", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_directory(c.path.c_str()), c.is_dir);
    }
    // There is no fixture here to clean up. The checks in the loop are EXPECTs, so a failed one
    // still lets the test reach this line.
    fs::remove_all(d);
}

}  // namespace
