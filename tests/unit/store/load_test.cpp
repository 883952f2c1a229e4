// Loading: the bytes kept, the end-of-text mark, the line table, files that
// do not fit in memory, and the loads that are refused.
#include "store/load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/report.h"
#include "store/check.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store_fixture.h"

namespace {

class Loading : public StoreTest {};

TEST_F(Loading, BytesAreKeptUpToTheFirstCtrlZ) {
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::vector<uint16_t> entries;
    };
    const std::vector<Case> cases = {
        {"empty file", "", "", {1}},
        {"no final line end", "ab\r\ncd", "ab\r\ncd", {4, 3}},
        {"final line end", "ab\r\n", "ab\r\n", {4, 1}},
        {"ends with Ctrl-Z", "ab\r\x1a", "ab\r", {3, 1}},
        {"Ctrl-Z in the middle",
         "ab\x1a"
         "cd\r\n",
         "ab",
         {3}},
        {"starts with a line feed", "\nab\r", "\nab\r", {1, 3, 1}},
        {"lone CR and lone LF", "a\rb\nc", "a\rb\nc", {2, 2, 2}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.file), 1) << c.what;
        EXPECT_EQ(text(), c.text) << c.what;
        EXPECT_EQ(view_.new_file, 0) << c.what;
        EXPECT_EQ(cur_pos(kBottom).line + 1u, c.entries.size()) << c.what;
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(entry_at(i), c.entries[i]) << c.what;
        EXPECT_EQ(byte_at(store_state().text_end), 26) << c.what;
        expect_ok();
    }
}

TEST_F(Loading, AMissingFileIsANewEmptyText) {
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
    std::snprintf(slot.name, kNameMax, "%s", "nothing.txt");
    ASSERT_EQ(load_file(&view_), 1);
    EXPECT_EQ(view_.new_file, 1);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(entry_at(0), 1);
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
}

TEST_F(Loading, AFileThatFillsTheFirstReadExactly) {
    uint32_t first_read =
        room_after_current() - static_cast<uint32_t>(store_state().swap_buffer_size);
    std::string t(first_read, 'f');
    ASSERT_EQ(load(t), 1);
    EXPECT_EQ(text(), t);
    EXPECT_FALSE(cur_pos(kBottom).paged);
    EXPECT_EQ(store_state().swap_handle, 0);  // it fitted: no swap file
    EXPECT_FALSE(file_exists("TOQSWAP.TMP"));
    expect_ok();
}

TEST_F(Loading, AFileBiggerThanMemoryGoesOnToTheSwapFileOnce) {
    setup(0x800);
    std::string t;
    for (int i = 0; t.size() < 60000; ++i) t += "row " + std::to_string(i) + " of a long file\r\n";
    t += "no line end";
    const StoreStats& stats = store_state().stats;
    ASSERT_EQ(load(t), 1);
    // Each byte was read once; the part after memory went to the swap file
    // once, and nothing came back.
    EXPECT_EQ(stats.file_read_bytes, t.size());
    uint32_t in_memory = store_state().text_end - cur_pos(kTop).addr + 1;
    EXPECT_EQ(stats.swap_written_bytes, t.size() + 1 - in_memory);
    EXPECT_EQ(stats.swap_read_bytes, 0u);
    EXPECT_EQ(text(), t);
    EXPECT_TRUE(cur_pos(kBottom).paged);
    EXPECT_FALSE(cur_pos(kTop).paged);
    EXPECT_EQ(cur_pos(kBottom).offset, 11);  // the last line and its mark
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "TOQSWAP.TMP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    expect_ok();
    close_swap_file();
    EXPECT_FALSE(file_exists("TOQSWAP.TMP"));
}

// Pieces of 2048 bytes from 15552 on, over a run of CR LF pairs: with the
// pairs at even and at odd offsets, the boundaries split pairs once.
TEST_F(Loading, CrLfSplitBetweenPiecesIsOneLineEnd) {
    setup(0x800);
    for (const std::string lead : {"", "x"}) {
        std::string t = lead;
        for (int i = 0; i < 1000; ++i) t += "\r\n";
        t += std::string(12000, 'z');
        for (int i = 0; i < 4000; ++i) t += "\r\n";
        t += "end";
        ASSERT_EQ(load(t), 1);
        EXPECT_TRUE(cur_pos(kBottom).paged);
        EXPECT_EQ(cur_pos(kBottom).line, 5000);
        EXPECT_EQ(text(), t);
        expect_ok();
    }
}

TEST_F(Loading, ASecondFilePagesOutTheFirstButNeverItsOwnBeginning) {
    setup(0x800);
    std::string first(8000, '1');
    ASSERT_EQ(load(first), 1);
    std::string second(20000, '2');
    for (size_t i = 100; i < second.size(); i += 100) second[i] = '\r';
    ASSERT_EQ(load_other(second, "second.txt"), 1);
    EXPECT_EQ(store_state().current_slot, 1);
    EXPECT_FALSE(cur_pos(kTop).paged);
    EXPECT_TRUE(named(0, kTop).paged);
    EXPECT_EQ(text(1), second);
    EXPECT_EQ(text(0), first);
    expect_ok();
}

TEST_F(Loading, AnyLineCountAndLineLengthLoads) {
    setup(0x700);  // a 14,016-byte text area
    std::string many;
    for (int i = 1; i <= 100000; ++i) many += std::to_string(i) + "\n";
    struct Case {
        const char* what;
        std::string file;
        uint32_t lines;
        uint32_t longest;
    };
    const std::vector<Case> cases = {
        {"a line longer than 16 bits and than memory", std::string(200000, 'L'), 1, 200001},
        {"more lines than 16 bits", std::string(70000, '\r'), 70001, 1},
        {"a long line after the first piece",
         std::string(3000, '\r') + std::string(66000, 'x') + "\r\n", 3002, 66002},
        {"a hundred thousand numbered lines", many, 100001, 7},
    };
    for (const Case& c : cases) {
        reset_report();
        ASSERT_EQ(load(c.file), 1) << c.what;
        EXPECT_EQ(cur_pos(kBottom).line + 1, c.lines) << c.what;
        const LineTable& t = line_table();
        EXPECT_EQ(*std::max_element(t.begin(), t.end()), c.longest) << c.what;
        EXPECT_EQ(text(), c.file) << c.what;
        expect_ok();
    }
}

TEST_F(Loading, AnUnreadableFileShowsItsError) {
    ASSERT_EQ(mkdir((dir_ + "adir").c_str(), 0700), 0);
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
    std::snprintf(slot.name, kNameMax, "%s", "adir");
    EXPECT_EQ(load_file(&view_), 0);
    ASSERT_EQ(report_state().errors.size(), 1u);
    EXPECT_EQ(report_state().errors[0], "Can't open subdirectory");
    expect_ok();
}

}  // namespace

namespace {

// A failing disk at each read or write of a load into a small block: either
// the load is refused with a message and nothing of the file stays (memory or
// swap file), or it succeeds with a prefix of the file, since a failed read
// looks like the end of the file to the loader.
TEST_F(Loading, EachFailingIoOfALoadLeavesTheStoreConsistent) {
    setup(0x800);
    std::string t;
    for (int i = 0; t.size() < 30000; ++i) t += "load row " + std::to_string(i) + "\r\n";
    for (int n = 1; n <= 24; ++n) {
        reset_report();
        files_fail_io_after(n);
        int ok = load(t);
        files_fail_io_after(0);
        if (ok) {
            EXPECT_EQ(t.compare(0, text().size(), text()), 0) << n;
        } else {
            EXPECT_FALSE(report_state().errors.empty()) << n;
            EXPECT_EQ(text(), "") << n;
            EXPECT_EQ(store_state().swap_used, 0) << n;
        }
        expect_ok();
    }
}

}  // namespace
