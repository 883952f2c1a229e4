// A text bigger than memory on a 64 KB block (a 31 KB text area, 4 KB swap
// buffer): loading, walking it both ways, a line longer than the text area,
// edits and deletions that reach into paged text, a byte-for-byte save, and
// every failing read or write of the swap file.
#include "store/swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/save.h"
#include "store/span.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

class Paging : public StoreTest {
   protected:
    // Current on byte index, paged in as the editor's motion would.
    void go(uint32_t index) {
        cur_pos(kCurrent) = pos_at(index);
        make_current_resident();
    }
    int type_at_current(const std::string& chars) {
        PendingInsert& pi = store_state().pending;
        for (char c : chars) {
            if (!pending_put(&pi, static_cast<uint8_t>(c), 1)) return 0;
        }
        return pending_flush(&pi, &cur_pos(kCurrent));
    }
    // Markers 7 and 8 hold the ends while the other end is found: a local
    // position is only corrected by the paging of the call it is handed to.
    int delete_between(uint32_t a, uint32_t b) {
        cur_pos(6) = pos_at(a);
        cur_pos(7) = pos_at(b);
        TextPos from = cur_pos(6);
        return delete_span(&from, cur_pos(7));
    }
    int copy_between(uint32_t s, uint32_t e) {
        cur_pos(6) = pos_at(s);
        cur_pos(7) = pos_at(e);
        make_current_resident();  // the source may stay paged, never the destination
        return insert_copy(cur_pos(6), cur_pos(7), &cur_pos(kCurrent));
    }
    std::string saved(const char* name) {
        if (!write_text(dir_.c_str(), name)) return "(not written)";
        return read_file(name);
    }
};

TEST_F(Paging, ABigFileLoadsWalksEditsAndSavesByteForByte) {
    std::string t = numbered_lines(4900, 60);  // 300 KB, 4900 lines
    ASSERT_EQ(load(t), 1);
    const StoreState& s = store_state();
    EXPECT_EQ(s.stats.file_read_bytes, t.size());  // every byte read once
    EXPECT_FALSE(cur_pos(kTop).paged);
    EXPECT_TRUE(cur_pos(kBottom).paged);
    std::vector<uint32_t> starts = model_line_starts(t);
    EXPECT_EQ(cur_pos(kBottom).line, starts.size() - 1);
    expect_ok();

    // Markers at both ends and in the middle keep their bytes through a walk
    // to the bottom and back, line by line, as the cursor keys go.
    const std::vector<uint32_t> marks = {3, static_cast<uint32_t>(t.size() / 2),
                                         static_cast<uint32_t>(t.size()) - 7};
    for (size_t i = 0; i < marks.size(); ++i) cur_pos(static_cast<int>(i)) = pos_at(marks[i]);
    go(0);
    size_t line = 0;
    while (next_line(&cur_pos(kCurrent))) {
        ++line;
        if (line % 700 == 0) {
            ASSERT_TRUE(designates(cur_pos(kCurrent), starts, starts[line]));
            expect_ok();
        }
    }
    EXPECT_EQ(line, starts.size() - 1);
    EXPECT_TRUE(designates(cur_pos(kCurrent), starts, static_cast<uint32_t>(t.size())));
    EXPECT_TRUE(cur_pos(kTop).paged);
    while (prev_line(&cur_pos(kCurrent))) --line;
    EXPECT_EQ(line, 0u);
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_TRUE(designates(cur_pos(static_cast<int>(i)), starts, marks[i]));
    expect_ok();

    // Paging out and in again leaves the logical sequence as it was.
    std::string seq = logical_sequence();
    ASSERT_GT(page_out_before(), 0u);
    ASSERT_EQ(page_out_after(), 1);
    EXPECT_EQ(logical_sequence(), seq);
    ASSERT_NE(page_in_before(), kPageFailed);
    ASSERT_NE(page_in_after(), kPageFailed);
    EXPECT_EQ(logical_sequence(), seq);
    expect_ok();

    // Edits at both ends.
    go(0);
    ASSERT_EQ(type_at_current("HEAD\r"), 1);
    t.insert(0, "HEAD\r\n");
    go(static_cast<uint32_t>(t.size()));
    ASSERT_EQ(type_at_current("TAIL"), 1);
    t += "TAIL";
    ASSERT_EQ(delete_between(2, 4), 1);
    t.erase(2, 2);
    go(static_cast<uint32_t>(t.size()) - 10);
    ASSERT_EQ(
        delete_between(static_cast<uint32_t>(t.size()) - 10, static_cast<uint32_t>(t.size()) - 8),
        1);
    t.erase(t.size() - 10, 2);
    expect_ok();

    // Saved from the middle: paged beginning, memory, paged end.
    go(on_char(t, static_cast<uint32_t>(t.size() / 2)));
    ASSERT_TRUE(cur_pos(kTop).paged);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    seq = logical_sequence();
    uint64_t written = s.stats.file_written_bytes;
    EXPECT_EQ(saved("out.txt"), t);
    EXPECT_EQ(s.stats.file_written_bytes - written, t.size());
    EXPECT_EQ(logical_sequence(), seq);  // a save moves nothing
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
}

TEST_F(Paging, ALineLongerThanTheTextAreaIsWalkedAndMeasured) {
    const std::string head = numbered_lines(100, 30);
    const std::string longline = std::string(40000, 'x') + "\t\r\n";
    const std::string t = head + longline + numbered_lines(100, 30);
    ASSERT_EQ(load(t), 1);
    const uint32_t start = static_cast<uint32_t>(head.size());
    go(start + 5);
    TextPos& c = cur_pos(kCurrent);
    to_line_end(&c);
    EXPECT_TRUE(designates(c, t, start + 40001));
    EXPECT_EQ(display_column(c), 40002);  // no tab stop that far: the tab takes one column
    to_line_start(&c);
    EXPECT_TRUE(designates(c, t, start));
    ASSERT_EQ(next_line(&c), 1);
    EXPECT_TRUE(designates(c, t, start + 40003));
    ASSERT_EQ(prev_line(&c), 1);
    EXPECT_TRUE(designates(c, t, start));
    ASSERT_EQ(prev_char(&c), 1);
    ASSERT_EQ(next_line(&c), 1);
    EXPECT_TRUE(designates(c, t, start));
    expect_ok();
}

// delete_span with its ends in memory or paged on either side; Current stands
// where the paging should have left the text before the deletion.
TEST_F(Paging, DeletionsReachIntoPagedText) {
    const std::string t = numbered_lines(1600, 60);  // 100 KB
    const uint32_t n = static_cast<uint32_t>(t.size());
    struct Case {
        const char* name;
        uint32_t current, a, b;
    };
    const std::vector<Case> cases = {
        {"memory to the paged end", 100, 200, n - 300},
        {"memory to Bottom with the end paged", 1000, 1000, n},
        {"paged start to memory", n / 2, 0, n / 2},
        {"paged start to paged end", n / 2, 10, n - 10},
        {"within the paged end", 0, n - 5000, n - 4000},
        {"within the paged start", n - 10, 3000, 4000},
    };
    for (Case c : cases) {
        c.a = on_char(t, c.a);
        c.b = on_char(t, c.b);
        ASSERT_EQ(load(t), 1) << c.name;
        cur_pos(0) = pos_at(on_char(t, c.a + (c.b - c.a) / 2));  // inside: goes to a
        cur_pos(1) = pos_at(c.b);                                // on b: goes to a
        uint32_t after = c.b == n ? n : c.b + (t[c.b] == '\r' && t[c.b + 1] == '\n' ? 2 : 1);
        cur_pos(2) = pos_at(after);
        go(on_char(t, c.current));
        ASSERT_EQ(delete_between(c.a, c.b), 1) << c.name;
        std::string want = t.substr(0, c.a) + t.substr(c.b);
        EXPECT_EQ(text(), want) << c.name;
        std::vector<uint32_t> starts = model_line_starts(want);
        for (int k : {0, 1, 6, 7})
            EXPECT_TRUE(designates(cur_pos(k), starts, c.a)) << c.name << " " << k;
        EXPECT_TRUE(designates(cur_pos(2), starts, c.a + after - c.b)) << c.name;
        expect_ok();
    }
}

TEST_F(Paging, CopiesComeFromPagedTextOnEitherSide) {
    const std::string t = numbered_lines(1600, 60);
    const uint32_t n = static_cast<uint32_t>(t.size());
    struct Case {
        const char* name;
        uint32_t s, e, d;
    };
    const std::vector<Case> cases = {
        {"end copied to the start", n - 9000, n - 10, 5},
        {"start copied to the end", 0, 9000, n},
        {"start copied to the middle", 100, 6000, n / 2},
        {"bigger than the text area", 0, 60000, n - 100},
        {"d inside a source bigger than memory", 1000, 61000, n / 2},
    };
    for (Case c : cases) {
        c.s = on_char(t, c.s);
        c.e = on_char(t, c.e);
        c.d = on_char(t, c.d);
        ASSERT_EQ(load(t), 1) << c.name;
        go(c.d);
        ASSERT_EQ(copy_between(c.s, c.e), 1) << c.name;
        std::string want = t.substr(0, c.d) + t.substr(c.s, c.e - c.s) + t.substr(c.d);
        EXPECT_EQ(text(), want) << c.name;
        EXPECT_TRUE(designates(cur_pos(kCurrent), want, c.d + c.e - c.s)) << c.name;
        expect_ok();
    }
}

TEST_F(Paging, TheSwapFileIsMadeOnFirstNeedForUsAloneAndDeletedAtTheEnd) {
    ASSERT_EQ(load(numbered_lines(100, 60)), 1);
    EXPECT_FALSE(file_exists(kSwapFileName));
    ASSERT_EQ(load(numbered_lines(1000, 60)), 1);
    ASSERT_TRUE(file_exists(kSwapFileName));
    struct stat st;
    ASSERT_EQ(stat((dir_ + kSwapFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    close_swap_file();
    EXPECT_FALSE(file_exists(kSwapFileName));
}

// A swap path that cannot take the file: $TMPDIR does, under a name of its
// own, still private; with no usable $TMPDIR either, the load fails cleanly.
TEST_F(Paging, AnUnwritableSwapPathFallsBackToTheTemporaryDirectory) {
    const std::string t = numbered_lines(1000, 60);
    write_file("blocker", "a file where a directory should be");
    std::filesystem::create_directory(dir_ + "tmp");
    std::snprintf(::setup().swap_path, sizeof ::setup().swap_path, "%sblocker/", dir_.c_str());
    setenv("TMPDIR", (dir_ + "tmp").c_str(), 1);
    ASSERT_EQ(load(t, "big.txt"), 1);
    EXPECT_TRUE(report_state().errors.empty());
    const std::string swap = store_state().swap_name;
    EXPECT_EQ(swap.rfind(dir_ + "tmp/TOQSWAP-", 0), 0u) << swap;
    struct stat st;
    ASSERT_EQ(stat(swap.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(text(), t);
    close_swap_file();
    EXPECT_NE(access(swap.c_str(), F_OK), 0);

    setenv("TMPDIR", (dir_ + "blocker").c_str(), 1);
    empty_store();
    EXPECT_EQ(load(t, "big.txt"), 0);
    unsetenv("TMPDIR");
    ASSERT_FALSE(report_state().errors.empty());
    EXPECT_EQ(report_state().errors.front(), "can't open swap file");
    EXPECT_EQ(read_file("big.txt"), t);
    expect_ok();
}

// Swap offsets are 32-bit signed: room that would carry the used size past
// them is refused, never wrapped.
TEST_F(Paging, RoomPastThirtyTwoBitOffsetsIsRefused) {
    StoreState& s = store_state();
    s.swap_used = INT32_MAX - 100;
    EXPECT_EQ(open_swap_room(s.swap_used, 101), 0);
    EXPECT_EQ(s.swap_used, INT32_MAX - 100);
    EXPECT_EQ(open_swap_room(s.swap_used, 100), 1);
    EXPECT_EQ(s.swap_used, INT32_MAX);
    reset_swap();
}

// A swap file that can no longer be read (cut short behind our back): the
// cursor stops where the readable text ends, on a character whose line and
// offset are right, after the message.
TEST_F(Paging, AnUnreadableSwapFileStopsMotionInPlace) {
    const std::string t = numbered_lines(1600, 60);
    ASSERT_EQ(load(t), 1);
    go(on_char(t, static_cast<uint32_t>(t.size() / 2)));  // both ends paged
    ASSERT_EQ(truncate((dir_ + kSwapFileName).c_str(), 0), 0);
    std::vector<uint32_t> starts = model_line_starts(t);
    TextPos& c = cur_pos(kCurrent);
    for (int down : {1, 0}) {
        reset_report();
        int lines = 0;
        while ((down ? next_line(&c) : prev_line(&c)) && lines < 5000) ++lines;
        EXPECT_LT(lines, 5000);
        int64_t at = index_of(c);
        EXPECT_GT(at, 0);
        EXPECT_LT(at, static_cast<int64_t>(t.size()));
        EXPECT_TRUE(designates(c, starts, static_cast<uint32_t>(at))) << down;
        ASSERT_FALSE(report_state().errors.empty());
        EXPECT_EQ(report_state().errors.front(), "error reading swap file");
    }
}

// Fails each read or write piece in turn, from the first to the last one a
// clean run makes, across a walk to the bottom and back, typing where each
// walk stopped and a save. Every outcome is success or a clean failure: the
// store stays consistent, a walk stops early only after a message and on a
// character it designates rightly, the text is what the successful steps
// made it, a save writes the text or reports, and the loaded file is untouched.
TEST_F(Paging, EveryFailingSwapPieceLeavesTheTextWhole) {
    const std::string t = numbered_lines(1300, 60);  // 80 KB
    write_file("orig.txt", t);
    FilesState& f = files_state();
    int pieces = 0;  // read and write pieces after the load
    auto scenario = [&](int fail_at, std::string* why) -> bool {
        if (load(t, "orig.txt") != 1) {
            *why = "load";
            return false;
        }
        // The copy's destination and source ends, named before any fault.
        cur_pos(5) = pos_at(on_char(t, static_cast<uint32_t>(t.size() / 2)));
        cur_pos(6) = pos_at(on_char(t, 1000));
        cur_pos(7) = pos_at(on_char(t, 13000));
        go(0);
        reset_report();
        files_fail_io_after(fail_at);
        uint32_t before = f.read_pieces + f.write_pieces;
        std::string want = t;
        TextPos& c = cur_pos(kCurrent);
        auto walked = [&](const char* name, uint32_t goal, const char* typed) {
            uint32_t at = static_cast<uint32_t>(index_of(c));
            if (!designates(c, want, at)) *why += std::string(name) + " lost its place ";
            if (at != goal && report_state().errors.empty())
                *why += std::string(name) + " stopped silently ";
            if (type_at_current(typed) == 1) want.insert(at, typed);
        };
        while (next_line(&c)) {
        }
        walked("walk down", static_cast<uint32_t>(want.size()), "END");
        while (prev_line(&c)) {
        }
        walked("walk up", 0, "TOP");
        // A copy from the paged start into the middle: page-outs make room
        // in the swap file in front of its paged end.
        uint32_t mid = static_cast<uint32_t>(index_of(cur_pos(5)));
        uint32_t from = static_cast<uint32_t>(index_of(cur_pos(6)));
        std::string piece = want.substr(from, static_cast<size_t>(index_of(cur_pos(7))) - from);
        cur_pos(kCurrent) = cur_pos(5);
        make_current_resident();
        int copied = insert_copy(cur_pos(6), cur_pos(7), &cur_pos(kCurrent));
        if (!copied && report_state().errors.empty()) *why += "copy failed silently ";
        int ok = write_text(dir_.c_str(), "out.txt");
        files_fail_io_after(0);  // before the checks, which read the swap file too
        pieces = static_cast<int>(f.read_pieces + f.write_pieces - before);
        size_t grown = size_free().size_bytes - want.size();  // what went in of the copy
        if (copied && grown != piece.size()) *why += "copy short ";
        want.insert(mid, piece.substr(0, grown));
        std::string check;
        if (!check_store(&check)) *why += "check: " + check + " ";
        if (text() != want) *why += "text differs ";
        if (ok && read_file("out.txt") != want) *why += "saved text differs ";
        if (!ok && report_state().errors.empty()) *why += "save failed silently ";
        if (read_file("orig.txt") != t) *why += "original changed ";
        return why->empty();
    };
    std::string why;
    ASSERT_TRUE(scenario(0, &why)) << why;
    EXPECT_TRUE(report_state().errors.empty());
    const int clean = pieces;
    ASSERT_GT(clean, 40);
    for (int n = 1; n <= clean; ++n) {
        why.clear();
        EXPECT_TRUE(scenario(n, &why)) << "piece " << n << ": " << why;
        EXPECT_FALSE(report_state().errors.empty()) << "piece " << n;
    }
}

// Goto Bottom and back over a text many times the text area: the far ends
// come in by exchanges of the whole in-memory text, and a read or write that
// fails part way leaves the text whole, with Current on a character of it.
TEST_F(Paging, AFarPositionComesInWholeAndEveryFailingPieceLeavesTheTextWhole) {
    const std::string t = numbered_lines(3000, 60);  // 180 KB, six text areas
    write_file("orig.txt", t);
    FilesState& f = files_state();
    int pieces = 0;
    auto scenario = [&](int fail_at, std::string* why) -> bool {
        if (load(t, "orig.txt") != 1) {
            *why = "load";
            return false;
        }
        reset_report();
        files_fail_io_after(fail_at);
        uint32_t before = f.read_pieces + f.write_pieces;
        uint64_t moved = store_state().stats.moved_bytes;
        const StoreStats was = store_state().stats;
        cur_pos(kCurrent) = cur_pos(kBottom);
        int32_t r = make_current_resident();
        // The bytes between stay in the swap file: what was in memory goes
        // out once, and the end comes in once.
        const StoreState& st = store_state();
        const uint64_t area = st.area_end - st.text_start + 1;
        if (fail_at == 0 && (st.stats.swap_read_bytes - was.swap_read_bytes > area ||
                             st.stats.swap_written_bytes - was.swap_written_bytes > area))
            *why += "the bytes between went through memory ";
        // One buffer at a time would move the in-memory text once per buffer.
        if (fail_at == 0 && store_state().stats.moved_bytes - moved > 2 * t.size())
            *why += "the in-memory text moved once per buffer ";
        moved = store_state().stats.moved_bytes;
        cur_pos(kCurrent) = cur_pos(kTop);
        make_current_resident();
        if (fail_at == 0 && store_state().stats.moved_bytes - moved > 2 * t.size())
            *why += "back to the top, the in-memory text moved once per buffer ";
        files_fail_io_after(0);
        pieces = static_cast<int>(f.read_pieces + f.write_pieces - before);
        if (r == kPageFailed && report_state().errors.empty()) *why += "failed silently ";
        std::string check;
        if (!check_store(&check)) *why += "check: " + check + " ";
        if (text() != t) *why += "text differs ";
        return why->empty();
    };
    std::string why;
    ASSERT_TRUE(scenario(0, &why)) << why;
    ASSERT_GT(pieces, 4);
    for (int n = 1; n <= pieces; ++n) {
        why.clear();
        EXPECT_TRUE(scenario(n, &why)) << "piece " << n << ": " << why;
    }
}

// A window that came in and was not changed is not written again when it
// leaves: the swap file still holds it. One that was changed is.
TEST_F(Paging, AnUnchangedWindowLeavesWithoutAWrite) {
    const std::string t = numbered_lines(3000, 60);  // 180 KB, six text areas
    ASSERT_EQ(load(t), 1);
    const StoreStats& stats = store_state().stats;
    struct Step {
        int to;           // kTop or kBottom
        bool type_first;  // change the text in memory first
        bool writes;
    };
    const Step steps[] = {
        {kBottom, false, true},  // the loaded beginning was never in the swap file
        {kTop, false, false},    {kBottom, false, false}, {kTop, true, true},
        {kBottom, false, false}, {kTop, true, true},
    };
    std::string want = t;
    for (const Step& step : steps) {
        if (step.type_first) {
            const uint8_t bang = '!';
            ASSERT_EQ(insert_bytes(&bang, 1, &cur_pos(kCurrent)), 1);
            want.insert(index_of(cur_pos(kCurrent)) - 1, "!");
        }
        const uint64_t written = stats.swap_written_bytes;
        cur_pos(kCurrent) = cur_pos(step.to);
        ASSERT_NE(make_current_resident(), kPageFailed);
        EXPECT_EQ(stats.swap_written_bytes > written, step.writes) << step.to;
        expect_ok();
    }
    EXPECT_EQ(text(), want);
}

}  // namespace
