// Loading: the bytes kept up to the first Ctrl-Z, the line table, files that
// fill the first read, split a CR LF between pieces or do not fit in memory,
// a missing file, the loads that are refused (before any read, at a failing
// read), and line counts and lengths past 16 bits.
#include "store/load.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/report.h"
#include "store/check.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

// The first read asks for the whole text area but one swap buffer.
uint32_t first_read() {
    const StoreState& s = store_state();
    return s.area_end - s.text_start + 1 - static_cast<uint32_t>(s.swap_buffer_size);
}

std::string filler(uint32_t n) {
    return numbered_lines(n / 30 + 1, 38).substr(0, n);
}

// Pieces of 2048 bytes from 15552 on a 0x800 block, over a run of CR LF
// pairs: with the pairs at even and at odd offsets, the boundaries split
// pairs once.
std::string crlf_runs(const std::string& lead) {
    std::string t = lead;
    for (int i = 0; i < 1000; ++i) t += "\r\n";
    t += std::string(12000, 'z');
    for (int i = 0; i < 4000; ++i) t += "\r\n";
    return t + "end";
}

class Loading : public StoreTest {};

TEST_F(Loading, StoresTheBytesUpToTheFirstCtrlZ) {
    const uint32_t r = first_read();  // on the fixture's 64 KB block
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        std::vector<uint32_t> entries;  // the line table, where the case shows it
        uint32_t paragraphs = 0x1000;
    };
    const std::string split = filler(r - 1) + "\r\n" + filler(5000);
    const std::string split_mark = filler(r - 1) + "\r\x1a" + "after";
    const std::string big = filler(90000);
    const std::string longer = "short\r\n" + std::string(70000, 'x') + "\r\nend";
    const std::vector<Case> cases = {
        {"empty file", "", "", {1}},
        {"no final line end", "ab\r\ncd", "ab\r\ncd", {4, 3}},
        {"final line end", "ab\r\n", "ab\r\n", {4, 1}},
        {"ends with Ctrl-Z", "ab\r\n\x1a", "ab\r\n", {4, 1}},
        {"Ctrl-Z after a lone CR", "ab\r\x1a", "ab\r", {3, 1}},
        {"Ctrl-Z in the middle",
         "ab\x1a"
         "cd\r\n",
         "ab",
         {3}},
        {"starts with a line feed", "\nab", "\nab", {1, 3}},
        {"starts with a line feed, ends with a CR", "\nab\r", "\nab\r", {1, 3, 1}},
        {"lone CR and lone LF", "a\rb\nc", "a\rb\nc", {2, 2, 2}},
        {"lone CR and lone LF, ending in a CR", "a\rb\nc\r", "a\rb\nc\r", {2, 2, 2, 1}},
        {"lines fill the first read exactly", filler(r), filler(r), {}},
        {"one line fills the first read exactly", std::string(r, 'f'), std::string(r, 'f'), {}},
        {"CR LF split between two reads", split, split, {}},
        {"Ctrl-Z first in the second read", split_mark, split_mark.substr(0, r), {}},
        {"bigger than memory", big, big, {}},
        {"bigger than memory, Ctrl-Z at its end", big + "\x1a", big, {}},
        {"bigger than memory, Ctrl-Z in the paged part", big + "\x1a" + filler(9000), big, {}},
        {"Ctrl-Z in the paged part, then nothing", filler(60000) + "\x1a", filler(60000), {}},
        {"CR LF pairs at even offsets over pieces", crlf_runs(""), crlf_runs(""), {}, 0x800},
        {"CR LF pairs at odd offsets over pieces", crlf_runs("x"), crlf_runs("x"), {}, 0x800},
        {"a line past 16 bits", longer, longer, {7, 70002, 4}},
        {"more lines than 16 bits count",
         std::string(70000, '\r'),
         std::string(70000, '\r'),
         {},
         0x700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup(c.paragraphs);
        view_.new_file = 7;
        const uint32_t read_at_once = first_read();
        const uint64_t read = store_state().stats.file_read_bytes;
        ASSERT_EQ(load(c.bytes), 1);
        EXPECT_EQ(view_.new_file, 0);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(cur_pos(kBottom).line + 1u, model_line_starts(c.text).size());
        for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(entry_at(i), c.entries[i]) << i;
        if (c.bytes.find('\x1a') == std::string::npos) {
            EXPECT_EQ(store_state().stats.file_read_bytes - read, c.bytes.size());  // read once
        }
        // A file that needs a second read is paged, even when a Ctrl-Z cuts
        // its text to what fitted; one that fits makes no swap file.
        const bool paged = c.bytes.size() > read_at_once;
        EXPECT_EQ(cur_pos(kBottom).paged != 0, paged);
        EXPECT_EQ(file_exists(kSwapFileName), paged);
        if (!paged) {
            EXPECT_EQ(store_state().swap_handle, 0);
            EXPECT_EQ(byte_at(store_state().text_end), 26);
        }
        // Bytes after the Ctrl-Z are not lost silently: the load says where.
        const size_t z = c.bytes.find('\x1a');
        std::vector<std::string> said;
        if (z != std::string::npos && z + 1 < c.bytes.size())
            said.push_back("Ctrl-Z at byte " + std::to_string(z + 1) +
                           ": the rest of the file is not loaded");
        EXPECT_EQ(report_state().errors, said);
        EXPECT_EQ(store_state().slots[0].eot_on_disk, z != std::string::npos);
        expect_ok();
    }
}

TEST_F(Loading, AMissingFileIsANewEmptyText) {
    ASSERT_EQ(open_file("new.txt"), 1);
    EXPECT_EQ(view_.new_file, 1);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(entry_at(0), 1);
    EXPECT_EQ(byte_at(cur_pos(kTop).addr), 26);
    EXPECT_TRUE(pos_equal(cur_pos(kTop), cur_pos(kBottom)));
    EXPECT_FALSE(file_exists("new.txt"));
    EXPECT_TRUE(report_state().errors.empty());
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
    ASSERT_EQ(stat((dir_ + kSwapFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    expect_ok();
    close_swap_file();
    EXPECT_FALSE(file_exists(kSwapFileName));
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

// Only regular files that open are loaded, refused before any read (a FIFO
// would block it for ever); a file too big for 32-bit addresses is refused
// at once.
TEST_F(Loading, WhatCannotBeReadIsRefusedBeforeAnyRead) {
    std::filesystem::create_directory(dir_ + "sub");
    ASSERT_EQ(mkfifo((dir_ + "fifo").c_str(), 0600), 0);
    int fd = ::open((dir_ + "huge").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t{1} << 31) + 10), 0);  // sparse: nothing is written
    ::close(fd);
    struct Case {
        std::string dir, name, message;
    };
    for (const Case& c :
         {Case{dir_ + "nowhere/", "a.txt", "Invalid path"},
          Case{dir_, "sub", "Can't open subdirectory"}, Case{dir_, "fifo", "Not a regular file"},
          Case{"/dev/", "zero", "Not a regular file"}, Case{dir_, "huge", kFileTooLargeText}}) {
        SCOPED_TRACE(c.name);
        reset_report();
        const uint64_t read = store_state().stats.file_read_bytes;
        EXPECT_EQ(open_file(c.name, c.dir), 0);
        EXPECT_EQ(report_state().errors, std::vector<std::string>{c.message});
        EXPECT_EQ(store_state().stats.file_read_bytes, read);
        EXPECT_FALSE(file_exists(kSwapFileName));
        expect_ok();
    }
}

// A disk that fails in the middle of the file must not pass for its end: a
// text cut short and saved later would truncate the user's file.
TEST_F(Loading, AFailingReadRefusesTheLoad) {
    write_file("big.txt", filler(123818));
    for (int piece : {1, 2}) {
        SCOPED_TRACE(piece);
        reset_report();
        files_fail_io_after(piece);
        EXPECT_EQ(open_file("big.txt"), 0);
        files_fail_io_after(0);
        EXPECT_EQ(report_state().errors, std::vector<std::string>{"Read fault"});
        expect_ok();
    }
}

// A failing disk at each read or write of a load into a small block (the
// swap file's writes too), for every n until a load has no I/O n: the load is
// refused with a message and nothing of the file stays, in memory or in the
// swap file.
TEST_F(Loading, EachFailingIoOfALoadIsRefusedAndLeavesNothing) {
    setup(0x800);
    std::string t;
    for (int i = 0; t.size() < 30000; ++i) t += "load row " + std::to_string(i) + "\r\n";
    bool untouched = false;
    for (int n = 1; n <= 80 && !untouched; ++n) {
        SCOPED_TRACE(n);
        reset_report();
        files_fail_io_after(n);
        const int ok = load(t);
        untouched = files_state().fail_countdown > 0;
        files_fail_io_after(0);
        if (untouched) {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(text(), t);
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_FALSE(report_state().errors.empty());
            EXPECT_EQ(text(), "");
            EXPECT_EQ(store_state().swap_used, 0);
        }
        expect_ok();
    }
    EXPECT_TRUE(untouched);
}

// The line table's limits: a line longer than 65,535 bytes with its end, or
// more lines than the table has entries. The file on disk stays as it was.
// Line counts and lengths past 16 bits, in files many times the block.
TEST_F(Loading, AnyLineCountAndLineLengthLoads) {
    setup(0x700);  // a 14,016-byte text area
    std::string many;
    for (int i = 1; i <= 100000; ++i) many += std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string file;
        uint32_t lines;
        uint32_t longest;
    };
    const std::vector<Case> cases = {
        {"one line of 200,000 bytes", std::string(200000, 'L'), 1, 200001},
        {"a long line after the first piece",
         std::string(3000, '\r') + std::string(66000, 'x') + "\r\n", 3002, 66002},
        {"a hundred thousand numbered lines", many, 100001, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_report();
        ASSERT_EQ(load(c.file), 1);
        EXPECT_EQ(cur_pos(kBottom).line + 1, c.lines);
        const LineTable& t = line_table();
        EXPECT_EQ(*std::max_element(t.begin(), t.end()), c.longest);
        EXPECT_EQ(text(), c.file);
        EXPECT_TRUE(report_state().errors.empty());
        expect_ok();
    }
}

}  // namespace
