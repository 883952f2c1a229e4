// Loading files of every shape (missing, empty, cut by a Ctrl-Z, filling the
// first read exactly, a CR LF split between two reads, bigger than memory),
// the open and line-table refusals, and saving with the .BAK rule and the
// "New Output File" retry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

// On the fixture's 64 KB block the first read asks for the whole text area
// but one swap buffer.
uint32_t first_read() {
    const StoreState& s = store_state();
    // Both area_end and text_start are bytes of the area, hence the + 1.
    return s.area_end - s.text_start + 1 - static_cast<uint32_t>(s.swap_buffer_size);
}

// Gives exactly n bytes as long as the numbered lines average at least 30 bytes each: for 90000 it
// asks for 3001 lines and cuts the surplus. The cut can fall inside a line, so the result need not
// finish with a line end.
std::string filler(uint32_t n) {
    return numbered_lines(n / 30 + 1, 38).substr(0, n);
}

class Load : public StoreTest {};

TEST_F(Load, StoresTheBytesUpToTheFirstCtrlZ) {
    const uint32_t r = first_read();
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The r - 1 filler bytes put the CR at byte r, the last one of the first read, and the LF at
    // the start of the second.
    std::string split = filler(r - 1) + "\r\n" + filler(5000);
    // Here too the CR is the last byte of the first read, but a Ctrl-Z follows it. The text
    // expected is the first r bytes, CR included, and "after" must not show up.
    std::string split_mark = filler(r - 1) + "\r\x1a" + "after";
    std::string big = filler(90000);
    const std::vector<Case> cases = {
        {"empty file", "", ""},
        {"no final line end", "ab\r\ncd", "ab\r\ncd"},
        {"ends with Ctrl-Z", "ab\r\n\x1a", "ab\r\n"},
        {"Ctrl-Z in the middle",
         "ab\x1a"
         "cd\r\n",
         "ab"},
        {"starts with a line feed", "\nab", "\nab"},
        {"lone CR and lone LF", "a\rb\nc\r", "a\rb\nc\r"},
        {"fills the first read exactly", filler(r), filler(r)},
        {"CR LF split between two reads", split, split},
        {"Ctrl-Z first in the second read", split_mark, split_mark.substr(0, r)},
        {"bigger than memory", big, big},
        {"bigger than memory, Ctrl-Z at its end", big + "\x1a", big},
        {"bigger than memory, Ctrl-Z in the paged part", big + "\x1a" + filler(9000), big},
        {"Ctrl-Z in the paged part, then nothing", filler(60000) + "\x1a", filler(60000)},
    };
    for (const Case& c : cases) {
        // 7 is neither of the values a load leaves here (0 for an existing file, 1 for a new one),
        // so the check for 0 below proves that the load wrote the field.
        view_.new_file = 7;
        // The whole error list is compared below, so messages from an earlier case have to go
        // first.
        reset_report();
        uint64_t read = store_state().stats.file_read_bytes;
        ASSERT_EQ(load(c.bytes), 1) << c.name;
        EXPECT_EQ(view_.new_file, 0) << c.name;
        EXPECT_EQ(text(), c.text) << c.name;
        EXPECT_EQ(cur_pos(kBottom).line + 1u, model_line_starts(c.text).size()) << c.name;
        if (c.bytes.find('\x1a') == std::string::npos) {
            EXPECT_EQ(store_state().stats.file_read_bytes - read, c.bytes.size())
                << c.name;  // read once
        }
        // A text of exactly r bytes does not tell whether the load was paged. The file that fills
        // the first read has no more to read, while the one with its Ctrl-Z at byte r + 1 needs a
        // second read, yet both leave r bytes of text.
        if (c.text.size() != r) {
            EXPECT_EQ(cur_pos(kBottom).paged != 0, c.text.size() > r) << c.name;
        }
        // Bytes after the Ctrl-Z are not lost silently: the load says where.
        const size_t z = c.bytes.find('\x1a');
        std::vector<std::string> said;
        // The message counts bytes from 1 and comes only when something follows the mark. In
        // "ab\x1acd\r\n" z is 2, so it names byte 3; in "ab\r\n\x1a" the mark is the last byte and
        // nothing is reported.
        if (z != std::string::npos && z + 1 < c.bytes.size())
            said.push_back("Ctrl-Z at byte " + std::to_string(z + 1) +
                           ": the rest of the file is not loaded");
        EXPECT_EQ(report_state().errors, said) << c.name;
        // Unlike the message, this flag is set for a Ctrl-Z in last place too. Saving depends on
        // it to put the mark back.
        EXPECT_EQ(store_state().slots[0].eot_on_disk, z != std::string::npos) << c.name;
        expect_ok();
    }
}

TEST_F(Load, AMissingFileIsANewEmptyText) {
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
    std::snprintf(slot.name, kNameMax, "%s", "new.txt");
    ASSERT_EQ(load_file(&view_), 1);
    EXPECT_EQ(view_.new_file, 1);
    EXPECT_EQ(text(), "");
    // The empty text has one line of length 1, which is just the end mark (26, Ctrl-Z) checked on
    // the next line.
    EXPECT_EQ(entry_at(0), 1);
    EXPECT_EQ(byte_at(cur_pos(kTop).addr), 26);
    EXPECT_TRUE(pos_equal(cur_pos(kTop), cur_pos(kBottom)));
    EXPECT_FALSE(file_exists("new.txt"));
    expect_ok();
}

TEST_F(Load, AFileThatCannotBeOpenedIsRefusedWithItsMessage) {
    std::filesystem::create_directory(dir_ + "sub");
    struct Case {
        std::string dir, name, message;
    };
    // A missing directory is an error, whereas a missing file in an existing directory is a new
    // text, as the test above shows.
    for (const Case& c : {Case{dir_ + "nowhere/", "a.txt", "Invalid path"},
                          Case{dir_, "sub", "Can't open subdirectory"}}) {
        empty_store();
        reset_report();
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, kPathMax, "%s", c.dir.c_str());
        std::snprintf(slot.name, kNameMax, "%s", c.name.c_str());
        EXPECT_EQ(load_file(&view_), 0) << c.message;
        ASSERT_EQ(report_state().errors.size(), 1u);
        EXPECT_EQ(report_state().errors[0], c.message);
        expect_ok();
    }
}

// A disk that fails in the middle of the file must not pass for its end: a
// text cut short and saved later would truncate the user's file.
TEST_F(Load, AFailingReadRefusesTheLoad) {
    // About twice the 64 KB block, so one read cannot take it all and the second I/O of the load
    // can be made to fail as well as the first.
    const std::string text = filler(123818);
    std::ofstream(dir_ + "big.txt", std::ios::binary) << text;
    for (int piece : {1, 2}) {
        empty_store();
        reset_report();
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
        std::snprintf(slot.name, kNameMax, "%s", "big.txt");
        files_fail_io_after(piece);
        EXPECT_EQ(load_file(&view_), 0) << piece;
        // Zero switches the injected failure off, so that it cannot hit file work done after this
        // load.
        files_fail_io_after(0);
        EXPECT_EQ(report_state().errors, std::vector<std::string>{"Read fault"}) << piece;
        expect_ok();
    }
}

class Save : public StoreTest {
   protected:
    // The chooser's answer and counter are static and outlive each test's fixture object, so they
    // are cleared here. answer_dir_ is not, and a test that installs the chooser sets it itself.
    void SetUp() override {
        StoreTest::SetUp();
        chosen_ = 0;
        answer_ = "";
    }
    // Typing goes through the pending insert, and only the flush puts it into the text at the
    // current position. That position moves past the new bytes, so a later edit continues after
    // the earlier one.
    void edit(const std::string& typed) {
        PendingInsert& pi = store_state().pending;
        for (char c : typed) pending_put(&pi, static_cast<uint8_t>(c), 1);
        ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
    }
    // The "New Output File" chooser: answers with answer_ in dir_, or gives
    // up when it is empty.
    static bool choose(char* dir, char* name) {
        // Counted before the answer is looked at, so giving up also counts as having been asked.
        ++chosen_;
        if (answer_.empty()) return false;
        std::snprintf(dir, kPathMax, "%s", answer_dir_.c_str());
        std::snprintf(name, kNameMax, "%s", answer_.c_str());
        return true;
    }
    // Static because choose is a static member, installed as a hook without a fixture object to
    // work on.
    static int chosen_;
    static std::string answer_;
    static std::string answer_dir_;
};
int Save::chosen_ = 0;
std::string Save::answer_;
std::string Save::answer_dir_;

TEST(BackupName, ReplacesTheExtensionOrAppendsOne) {
    struct Case {
        const char* dir;
        const char* name;
        const char* bak;
    };
    // The name is cut at its first dot, not its last, so "a.tar.gz" becomes "a.BAK". A leading dot
    // does not count, which leaves ".profile" whole, and neither do dots in the directory, as
    // "/home/x.y/" shows.
    const std::vector<Case> cases = {
        {"", "README", "README.BAK"},
        {"", "DATA.TXT", "DATA.BAK"},
        {"", "X.BAK", "X.BAK"},
        {"", "a.tar.gz", "a.BAK"},
        {"", ".profile", ".profile.BAK"},
        {"", ".config.old", ".config.BAK"},
        {"../", "NOTES.TXT", "../NOTES.BAK"},
        {"/home/x.y/", "notes", "/home/x.y/notes.BAK"},
    };
    for (const Case& c : cases) {
        char out[kPathMax];
        ASSERT_TRUE(backup_name(c.dir, c.name, out)) << c.name;
        EXPECT_STREQ(out, c.bak) << c.name;
    }
    // Directory and name together take kPathMax - 2 characters and would still fit with their
    // terminator. The four of ".BAK" bring it to kPathMax + 2, so the function must refuse.
    std::string dir(kPathMax - 8, 'd');
    char out[kPathMax];
    EXPECT_FALSE(backup_name(dir.c_str(), "abcdef", out));
}

TEST_F(Save, WritesTheStoredBytesWithTheEndMarkOnlyWhenTheFileHadOne) {
    for (const std::string& t :
         {std::string(""), std::string("a\r\nb\tc  \n\r"), std::string("x\r\n\x1a")}) {
        ASSERT_EQ(load(t, "f.txt"), 1);
        const std::string& want = t;
        uint64_t written = store_state().stats.file_written_bytes;
        // Written under a second name, so what is read back cannot be the file that load started
        // from.
        ASSERT_EQ(write_text(dir_.c_str(), "g.txt"), 1);
        EXPECT_EQ(read_file("g.txt"), want);
        EXPECT_EQ(store_state().stats.file_written_bytes - written, want.size());
    }
}

TEST_F(Save, KeepsThePreviousVersionAsTheBackup) {
    ASSERT_EQ(load("old\r\n", "DATA.TXT"), 1);
    edit("1");
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.BAK"), "old\r\n");
    EXPECT_EQ(read_file("DATA.TXT"), "1old\r\n");
    // The second save replaces the backup as well: it now holds the text of the first save, and
    // "old" alone is gone.
    edit("2");
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(read_file("DATA.BAK"), "1old\r\n");  // the first save's text
    EXPECT_EQ(read_file("DATA.TXT"), "12old\r\n");
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
}

TEST_F(Save, MakesNoBackupWhenNoneIsDue) {
    struct Case {
        const char* name;
        const char* file;
        bool make_bak;
        bool exists;
    };
    for (Case c : {Case{"a new file", "NEW.TXT", true, false},
                   Case{"the backup's own name", "X.BAK", true, true},
                   Case{"BAK files off", "OFF.TXT", false, true}}) {
        // The directory is emptied for each case because the check below counts every entry left
        // in it.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        ::setup().make_bak = c.make_bak;
        empty_store();
        if (c.exists) write_file(c.file, "text");
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
        std::snprintf(slot.name, kNameMax, "%s", c.file);
        ASSERT_EQ(load_file(&view_), 1) << c.name;
        init_positions();
        // Saved twice because the first save of a new file creates it. The second then finds a
        // file on disk and must still make no backup.
        for (int i = 0; i < 2; ++i) ASSERT_EQ(save_file(&view_), 1) << c.name;
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            (void)e;
            ++files;
        }
        // One entry means the file itself and nothing else, so a backup under whatever name would
        // fail this.
        EXPECT_EQ(files, 1) << c.name;
        EXPECT_EQ(read_file(c.file), c.exists ? "text" : "") << c.name;
    }
}

TEST_F(Save, AFailedWriteAsksForANewOutputFile) {
    store_state().hooks.choose_output = choose;
    answer_dir_ = dir_;
    struct Case {
        const char* name;
        bool remove_dir;  // else the first write piece fails
        std::string answer;
        int ok;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"directory gone, another name given", true, "other.txt", 1, "Invalid path"},
        {"directory gone, user gives up", true, "", 0, "Invalid path"},
        {"disk full, another name given", false, "other.txt", 1, "Disk is full"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir_);
        // The file is loaded from "sub" while the chooser answers with dir_, so the new place
        // still exists once "sub" has been removed.
        std::filesystem::create_directories(dir_ + "sub");
        reset_report();
        empty_store();
        std::filesystem::path sub = dir_ + "sub/";
        std::ofstream(sub / "f.txt") << "abc";
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, kPathMax, "%s", sub.c_str());
        std::snprintf(slot.name, kNameMax, "%s", "f.txt");
        ASSERT_EQ(load_file(&view_), 1) << c.name;
        init_positions();
        // The fault is set up only after the load has succeeded, so it is the save that meets it.
        if (c.remove_dir) {
            std::filesystem::remove_all(sub);
        } else {
            // Only the next I/O fails. The retry under the other name then goes through, which is
            // why this case expects 1 without switching the failure off.
            files_fail_io_after(1);
        }
        chosen_ = 0;
        answer_ = c.answer;
        EXPECT_EQ(save_file(&view_), c.ok) << c.name;
        // One question per failed save, whether the user names another file or gives up.
        EXPECT_EQ(chosen_, 1) << c.name;
        ASSERT_FALSE(report_state().errors.empty()) << c.name;
        EXPECT_EQ(report_state().errors[0], c.message) << c.name;
        if (c.ok) {
            EXPECT_EQ(read_file("other.txt"), "abc") << c.name;
        }
        EXPECT_STREQ(store_state().slots[0].name, "f.txt") << c.name;  // the slot keeps its name
        expect_ok();
    }
}

}  // namespace
