// Saving: the backup names and when a backup is made, the bytes written, the
// retry through "New Output File", and closing the current file.
#include "store/save.h"

#include <gtest/gtest.h>

#include <string>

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

namespace {

TEST(BackupName, ReplacesTheExtension) {
    struct Case {
        const char* dir;
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"", "README", "README.BAK"},
        {"", "DATA.TXT", "DATA.BAK"},
        {"", "X.BAK", "X.BAK"},
        {"../", "NOTES.TXT", "../NOTES.BAK"},
        {"a.d/", "notes", "a.d/notes.BAK"},
        {"", ".profile", ".profile.BAK"},
        {"", "a.tar.gz", "a.BAK"},
    };
    for (const Case& c : cases) {
        char out[kPathMax];
        ASSERT_TRUE(backup_name(c.dir, c.name, out)) << c.name;
        EXPECT_STREQ(out, c.want) << c.name;
    }
}

class Saving : public StoreTest {
   protected:
    void name_slot(const std::string& name) {
        FileSlot& slot = store_state().slots[store_state().current_slot];
        std::snprintf(slot.name, kNameMax, "%s", name.c_str());
    }
};

TEST_F(Saving, BackupOnEverySaveOfAnExistingFile) {
    ASSERT_EQ(load("first\r\n", "DATA.TXT"), 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.BAK"), "first\r\n");
    EXPECT_EQ(read_file("DATA.TXT"), "first\r\n");
    TextPos& cur = cur_pos(kCurrent);
    for (char c : std::string("more "))
        ASSERT_EQ(pending_put(&store_state().pending, static_cast<uint8_t>(c), 1), 1);
    ASSERT_EQ(pending_flush(&store_state().pending, &cur), 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.BAK"), "first\r\n");  // the first save's text
    EXPECT_EQ(read_file("DATA.TXT"), "more first\r\n");
}

TEST_F(Saving, ANewFileIsNeverBackedUp) {
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
    name_slot("NEW.TXT");
    ASSERT_EQ(load_file(&view_), 1);
    ASSERT_EQ(view_.new_file, 1);
    ASSERT_EQ(save_file(&view_), 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_FALSE(file_exists("NEW.BAK"));
    EXPECT_EQ(read_file("NEW.TXT"), "");
    // Nor a file whose backup name is its own name.
    ASSERT_EQ(load("x", "X.BAK"), 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("X.BAK"), "x");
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
    PendingInsert* pi = &store_state().pending;
    for (char c : std::string("top>")) pending_put(pi, static_cast<uint8_t>(c), 1);
    ASSERT_EQ(pending_flush(pi, &cur), 1);
    TextPos a = pos_at(4 + 7);
    ASSERT_EQ(delete_span(&a, pos_at(4 + 9)), 1);  // "line 0 " loses "of"... two bytes
    std::string want = "top>" + t.substr(0, 7) + t.substr(9);
    cur = cur_pos(kBottom);
    make_current_resident();
    ASSERT_EQ(prev_char(&cur), 1);  // onto the last CR
    for (char c : std::string("<end")) pending_put(pi, static_cast<uint8_t>(c), 1);
    ASSERT_EQ(pending_flush(pi, &cur), 1);
    want.insert(want.size() - 2, "<end");
    ASSERT_TRUE(cur_pos(kTop).paged);
    ::setup().make_bak = 0;
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("BIG.TXT"), want);
    EXPECT_EQ(text(), want);
    expect_ok();
}

bool g_choose_gives_up = false;
int g_choose_calls = 0;
bool choose_into(char* dir, char* name) {
    ++g_choose_calls;
    if (g_choose_gives_up) return false;
    std::snprintf(dir, kPathMax, "%s", ::testing::TempDir().c_str());
    std::snprintf(name, kNameMax, "%s", "toq_chosen.out");
    return true;
}

TEST_F(Saving, AFailedWriteAsksForAnotherName) {
    ASSERT_EQ(load("keep me\r\n", "OUT.TXT"), 1);
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", (dir_ + "no/dir/").c_str());
    store_state().hooks.choose_output = choose_into;
    g_choose_calls = 0;
    g_choose_gives_up = false;
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(g_choose_calls, 1);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Invalid path"});
    std::string chosen = ::testing::TempDir() + "toq_chosen.out";
    FILE* f = std::fopen(chosen.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    std::remove(chosen.c_str());
    EXPECT_EQ(std::string(buf, n), "keep me\r\n");
    EXPECT_STREQ(slot.name, "OUT.TXT");  // the slot keeps its own name

    g_choose_calls = 0;
    g_choose_gives_up = true;
    EXPECT_EQ(save_file(&view_), 0);
    EXPECT_EQ(g_choose_calls, 1);
}

TEST_F(Saving, AFullDiskIsReported) {
    ASSERT_EQ(load("abc", "F.TXT"), 1);
    EXPECT_EQ(write_text("/dev/", "full"), 0);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Disk is full"});
}

TEST_F(Saving, ClosingTheOnlyFileEndsTheLoopAndEmptiesTheSwapBookkeeping) {
    setup(0x800);
    ASSERT_EQ(load(std::string(30000, 'z')), 1);
    ASSERT_GT(store_state().swap_used, 0);
    EXPECT_EQ(close_current_file(&view_), 1);
    EXPECT_EQ(store_state().swap_used, 0);
    EXPECT_EQ(swap_boundary(), 0);
}

TEST_F(Saving, ClosingAFileMakesTheMostRecentOtherOneCurrent) {
    setup(0x800);
    ASSERT_EQ(load("zero\r\n", "0.txt"), 1);
    ASSERT_EQ(load_other(std::string(12000, '1'), "1.txt"), 1);
    ASSERT_EQ(load_other("two\r\n", "2.txt"), 1);
    view_.goal_col = 22;
    ASSERT_EQ(switch_to_file(&view_, 0), 1);  // ages: 0 -> 0, 2 -> 1, 1 -> 2
    view_.goal_col = 11;
    ASSERT_EQ(switch_to_file(&view_, 1), 1);  // ages: 1 -> 0, 0 -> 1, 2 -> 2
    EXPECT_EQ(close_current_file(&view_), 0);
    EXPECT_EQ(store_state().last_slot, 1);
    EXPECT_EQ(store_state().current_slot, 0);
    EXPECT_EQ(view_.goal_col, 11);  // slot 0's view, as it was stashed
    EXPECT_EQ(text(0), "zero\r\n");
    EXPECT_EQ(text(1), "two\r\n");
    EXPECT_EQ(store_state().slots[0].age, 0);
    EXPECT_EQ(store_state().slots[1].age, 1);
    EXPECT_EQ(store_state().swap_used,
              static_cast<int32_t>(logical_sequence().size()) -
                  static_cast<int32_t>(store_state().text_end - store_state().text_start + 1) -
                  static_cast<int32_t>(store_state().area_end - current_limit()));
    expect_ok();
}

}  // namespace

namespace {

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
        reset_report();
        files_fail_io_after(n);
        int ok = write_text(dir_.c_str(), "out.txt");
        files_fail_io_after(0);
        if (ok) {
            EXPECT_EQ(read_file("out.txt"), t) << n;
        } else {
            EXPECT_FALSE(report_state().errors.empty()) << n;
        }
        expect_ok();
        EXPECT_EQ(text(), t) << n;
    }
    reset_report();
    ASSERT_EQ(write_text(dir_.c_str(), "out.txt"), 1);
    EXPECT_EQ(read_file("out.txt"), t);
}

}  // namespace
