// Saving: the backup names and when a backup is made, every shape written
// back byte for byte with the end mark only where the file had one, a Ctrl-Z
// inside kept in the backup, the retry through "New Output File", a text
// bigger than memory, failing writes, and closing the current file.
#include "store/save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

namespace fs = std::filesystem;

// The whole name keeps: notes.txt and notes.md never share a backup.
TEST(BackupName, IsTheWholeNameWithBakAfterIt) {
    struct Case {
        const char* dir;
        const char* name;
        const char* bak;
    };
    const std::vector<Case> cases = {
        {"", "README", "README.BAK"},
        {"", "notes.txt", "notes.txt.BAK"},
        {"", "notes.md", "notes.md.BAK"},
        {"", "X.BAK", "X.BAK.BAK"},
        {"", "a.tar.gz", "a.tar.gz.BAK"},
        {"", ".profile", ".profile.BAK"},
        {"../", "NOTES.TXT", "../NOTES.TXT.BAK"},
        {"a.d/", "notes", "a.d/notes.BAK"},
    };
    for (const Case& c : cases) {
        char out[kPathMax];
        ASSERT_TRUE(backup_name(c.dir, c.name, out)) << c.name;
        EXPECT_STREQ(out, c.bak) << c.name;
    }
    std::string dir(kPathMax - 8, 'd');
    char out[kPathMax];
    EXPECT_FALSE(backup_name(dir.c_str(), "abcdef", out));
}

using Saving = StoreTest;

// Nothing edited: the file comes back exactly, whatever its shape, in memory
// or paged through the 64 KB block, by a save and by a write to another file.
TEST_F(Saving, EveryShapeIsWrittenBackByteForByte) {
    std::string mixed_big;
    for (int i = 0; mixed_big.size() < 200000; ++i)
        mixed_big += "row " + std::to_string(i) + std::string(56, '-') +
                     (i % 3 == 0   ? "\r\n"
                      : i % 3 == 1 ? "\n"
                                   : "\r");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"LF", "one\ntwo\n"},
        {"CR LF", "one\r\ntwo\r\n"},
        {"lone CR", "one\rtwo\r"},
        {"mixed", "a\r\nb\nc\rd\n\re"},
        {"mixed, a tab and trailing blanks", "a\r\nb\tc  \n\r"},
        {"no final line end", "one\r\ntwo"},
        {"empty", ""},
        {"ending in Ctrl-Z", "one\r\ntwo\r\n\x1a"},
        {"one line and a Ctrl-Z", "x\r\n\x1a"},
        {"only a Ctrl-Z", "\x1a"},
        {"paged CR LF", sized_lines(200000, "\r\n")},
        {"paged mixed, no final line end", mixed_big + "end"},
        {"paged, ending in Ctrl-Z", sized_lines(150000, "\r\n") + "\x1a"},
    };
    ::setup().make_bak = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_report();
        ASSERT_EQ(load(c.bytes, "shape.txt"), 1);
        const uint64_t written = store_state().stats.file_written_bytes;
        ASSERT_EQ(write_text(dir_.c_str(), "copy.txt"), 1);
        EXPECT_EQ(read_file("copy.txt"), c.bytes);
        EXPECT_EQ(store_state().stats.file_written_bytes - written, c.bytes.size());
        ASSERT_EQ(save_file(&view_), 1);
        EXPECT_EQ(read_file("shape.txt"), c.bytes);
        EXPECT_TRUE(report_state().errors.empty());
        if (c.bytes.size() > 100000) {
            EXPECT_TRUE(cur_pos(kBottom).paged);
        }
    }
    // A new file is written with exactly its bytes: none.
    ASSERT_EQ(open_file("new.txt"), 1);
    ASSERT_EQ(view_.new_file, 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("new.txt"), "");
}

// Each save keeps the version on disk before it as the backup, edited or not.
TEST_F(Saving, TheBackupIsTheVersionBeforeEachSave) {
    ASSERT_EQ(load("old\r\n", "DATA.TXT"), 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.TXT.BAK"), "old\r\n");
    EXPECT_EQ(read_file("DATA.TXT"), "old\r\n");
    type("1");
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.TXT.BAK"), "old\r\n");
    EXPECT_EQ(read_file("DATA.TXT"), "1old\r\n");
    type("2");
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.TXT.BAK"), "1old\r\n");
    EXPECT_EQ(read_file("DATA.TXT"), "12old\r\n");
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
}

TEST_F(Saving, MakesNoBackupWhenNoneIsDue) {
    struct Case {
        const char* name;
        const char* file;
        bool make_bak;
        bool exists;
    };
    for (Case c : {Case{"a new file", "NEW.TXT", true, false},
                   Case{"BAK files off", "OFF.TXT", false, true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        ::setup().make_bak = c.make_bak;
        if (c.exists) write_file(c.file, "text");
        ASSERT_EQ(open_file(c.file), 1);
        EXPECT_EQ(view_.new_file, !c.exists);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(save_file(&view_), 1);
        int files = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, 1);
        EXPECT_EQ(read_file(c.file), c.exists ? "text" : "");
    }
}

// The text ends at the first Ctrl-Z, but the bytes after it are not lost:
// the load says so, and the first save keeps the whole file as the backup
// even with "make BAK files" off; no later save replaces that backup.
TEST_F(Saving, ACtrlZInsideKeepsTheWholeFileAsTheBackup) {
    const std::string original =
        "kept\r\n\x1a"
        "after the mark\r\n";
    for (int make_bak : {0, 1}) {
        SCOPED_TRACE(make_bak);
        ::setup().make_bak = static_cast<uint8_t>(make_bak);
        fs::remove(dir_ + "cut.txt.BAK");
        reset_report();
        ASSERT_EQ(load(original, "cut.txt"), 1);
        EXPECT_EQ(report_state().errors,
                  std::vector<std::string>{"Ctrl-Z at byte 7: the rest of the file is not loaded"});
        EXPECT_EQ(text(), "kept\r\n");
        type("1");
        ASSERT_EQ(save_file(&view_), 1);
        EXPECT_EQ(read_file("cut.txt"), "1kept\r\n\x1a");  // it had a mark: it keeps one
        EXPECT_EQ(read_file("cut.txt.BAK"), original);
        type("2");
        ASSERT_EQ(save_file(&view_), 1);
        EXPECT_EQ(read_file("cut.txt"), "12kept\r\n\x1a");
        EXPECT_EQ(read_file("cut.txt.BAK"), original);
    }
    // A backup name too long for a path: the rest cannot be kept, so the
    // file is not saved over.
    const std::string deep(static_cast<size_t>(kPathMax) - dir_.size() - 8, 'd');
    ASSERT_EQ(load(original, "X.BAK"), 1);
    std::snprintf(store_state().slots[0].path, kPathMax, "%s%s/", dir_.c_str(), deep.c_str());
    reset_report();
    EXPECT_EQ(save_file(&view_), 0);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Can't make the .BAK backup"});
    EXPECT_EQ(read_file("X.BAK"), original);
}

// The "New Output File" chooser: answers with g_answer in g_answer_dir, or
// gives up when it is empty.
int g_chosen = 0;
std::string g_answer, g_answer_dir;
bool choose(char* dir, char* name) {
    ++g_chosen;
    if (g_answer.empty()) return false;
    std::snprintf(dir, kPathMax, "%s", g_answer_dir.c_str());
    std::snprintf(name, kNameMax, "%s", g_answer.c_str());
    return true;
}

TEST_F(Saving, AFailedWriteAsksForANewOutputFile) {
    store_state().hooks.choose_output = choose;
    g_answer_dir = dir_;
    enum Fault { kDirectoryGone, kNoSuchDirectory, kDiskFull };
    struct Case {
        const char* name;
        Fault fault;
        std::string answer;
        int ok;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"directory gone, another name given", kDirectoryGone, "other.txt", 1, "Invalid path"},
        {"directory gone, user gives up", kDirectoryGone, "", 0, "Invalid path"},
        {"no such directory, another name given", kNoSuchDirectory, "other.txt", 1, "Invalid path"},
        {"disk full, another name given", kDiskFull, "other.txt", 1, "Disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "sub");
        reset_report();
        const std::string sub = dir_ + "sub/";
        std::ofstream(sub + "f.txt") << "abc";
        ASSERT_EQ(open_file("f.txt", sub), 1);
        FileSlot& slot = store_state().slots[0];
        if (c.fault == kDirectoryGone) fs::remove_all(sub);
        if (c.fault == kNoSuchDirectory) {
            std::snprintf(slot.path, kPathMax, "%s", (dir_ + "no/dir/").c_str());
        }
        if (c.fault == kDiskFull) files_fail_io_after(1);
        g_chosen = 0;
        g_answer = c.answer;
        EXPECT_EQ(save_file(&view_), c.ok);
        EXPECT_EQ(g_chosen, 1);
        EXPECT_EQ(report_state().errors, std::vector<std::string>{c.message});
        if (c.ok) {
            EXPECT_EQ(read_file("other.txt"), "abc");
        }
        EXPECT_STREQ(slot.name, "f.txt");  // the slot keeps its name
        expect_ok();
    }
}

TEST_F(Saving, AFullDiskIsReported) {
    ASSERT_EQ(load("abc", "F.TXT"), 1);
    // On Linux, /dev/full can be opened but every write to it fails for lack of space.
    EXPECT_EQ(write_text("/dev/", "full"), 0);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Disk is full"});
}

TEST_F(Saving, AFileBiggerThanMemoryIsEditedAtBothEndsAndSavedByteForByte) {
    setup(0x1000);  // a 64 KB block
    std::string t;
    for (int i = 0; t.size() < 300000; ++i)
        t += "line " + std::to_string(i) +
             " of a big file, long enough to stay below the line limit\r\n";
    ASSERT_EQ(load(t, "BIG.TXT"), 1);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    TextPos& cur = cur_pos(kCurrent);
    type("top>");
    TextPos a = pos_at(4 + 7);
    ASSERT_EQ(delete_span(&a, pos_at(4 + 9)), 1);  // "line 0 " loses "of"... two bytes
    std::string want = "top>" + t.substr(0, 7) + t.substr(9);
    cur = cur_pos(kBottom);
    make_current_resident();
    ASSERT_EQ(prev_char(&cur), 1);  // onto the last CR
    type("<end");
    want.insert(want.size() - 2, "<end");
    ASSERT_TRUE(cur_pos(kTop).paged);
    ::setup().make_bak = 0;
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("BIG.TXT"), want);
    EXPECT_EQ(text(), want);
    expect_ok();
}

// A failing disk at every step of a save of a file bigger than memory: the
// save reports it, the text in the store stays whole, and the next save
// writes every byte.
TEST_F(Saving, EachFailingIoOfASaveLeavesTheTextWhole) {
    setup(0x800);
    std::string t;
    for (int i = 0; t.size() < 60000; ++i) t += "save row " + std::to_string(i) + "\r\n";
    ASSERT_EQ(load(t, "S.TXT"), 1);
    TextPos& cur = cur_pos(kCurrent);
    for (int i = 0; i < 2400; ++i) next_line(&cur);  // both ends paged
    ASSERT_TRUE(cur_pos(kTop).paged);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        reset_report();
        files_fail_io_after(n);
        int ok = write_text(dir_.c_str(), "out.txt");
        files_fail_io_after(0);
        if (ok) {
            EXPECT_EQ(read_file("out.txt"), t);
        } else {
            EXPECT_FALSE(report_state().errors.empty());
        }
        expect_ok();
        EXPECT_EQ(text(), t);
    }
    reset_report();
    ASSERT_EQ(write_text(dir_.c_str(), "out.txt"), 1);
    EXPECT_EQ(read_file("out.txt"), t);
}

TEST_F(Saving, ClosingTheOnlyFileEndsTheLoopAndEmptiesTheSwapBookkeeping) {
    setup(0x800);
    ASSERT_EQ(load(std::string(30000, 'z')), 1);
    ASSERT_GT(store_state().swap_used, 0);
    // 1 means that no file is left; with another one still loaded the call returns 0, as in the
    // next test.
    EXPECT_EQ(close_current_file(&view_), 1);
    EXPECT_EQ(store_state().swap_used, 0);
    EXPECT_EQ(swap_boundary(), 0);
}

TEST_F(Saving, ClosingAFileMakesTheMostRecentOtherOneCurrent) {
    setup(0x800);
    ASSERT_EQ(load("zero\r\n", "0.txt"), 1);
    ASSERT_EQ(load_other(std::string(12000, '1'), "1.txt"), 1);
    ASSERT_EQ(load_other("two\r\n", "2.txt"), 1);
    // Switching stashes the view with the file being left: 22 goes with slot 2, and the 11 set
    // below with slot 0.
    view_.goal_col = 22;
    ASSERT_EQ(switch_to_file(&view_, 0), 1);  // ages: 0 -> 0, 2 -> 1, 1 -> 2
    view_.goal_col = 11;
    ASSERT_EQ(switch_to_file(&view_, 1), 1);  // ages: 1 -> 0, 0 -> 1, 2 -> 2
    // Slot 0 has age 1 and slot 2 age 2, so slot 0 becomes current. Slot 2 moves down to 1, which
    // is why "two" is looked up there and last_slot is 1.
    EXPECT_EQ(close_current_file(&view_), 0);
    EXPECT_EQ(store_state().last_slot, 1);
    EXPECT_EQ(store_state().current_slot, 0);
    EXPECT_EQ(view_.goal_col, 11);  // slot 0's view, as it was stashed
    EXPECT_EQ(text(0), "zero\r\n");
    EXPECT_EQ(text(1), "two\r\n");
    EXPECT_EQ(store_state().slots[0].age, 0);
    EXPECT_EQ(store_state().slots[1].age, 1);
    // What is left in the swap file is the whole sequence less the two parts in memory, text_start
    // to text_end and the bytes after current_limit up to area_end. Bytes of the closed file still
    // counted would break the sum.
    EXPECT_EQ(store_state().swap_used,
              static_cast<int32_t>(logical_sequence().size()) -
                  static_cast<int32_t>(store_state().text_end - store_state().text_start + 1) -
                  static_cast<int32_t>(store_state().area_end - current_limit()));
    expect_ok();
}

}  // namespace
