// The line break each file gets when it is loaded (that of its first line
// end), what a held CR stands for in the file's text, and the decision when
// the first line end arrives in a later piece of a paged load.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "store/edit.h"
#include "store/load.h"
#include "store/swap.h"
#include "store_fixture.h"

namespace {

class LineBreak : public StoreTest {
   protected:
    std::string break_bytes() {
        ::LineBreak lb = line_break(store_state().current_slot);
        return std::string(reinterpret_cast<const char*>(lb.bytes), lb.size);
    }
};

TEST_F(LineBreak, ComesFromTheFirstLineEnd) {
    struct Case {
        const char* name;
        std::string file;
        std::string brk;
    };
    const Case cases[] = {
        {"empty", "", "\n"},
        {"no line end", "abc", "\n"},
        {"LF", "a\nb\r\n", "\n"},
        {"CR LF", "a\r\nb\n", "\r\n"},
        {"lone CR", "a\rb\n", "\r\n"},
        {"LF CR", "\n\r", "\n"},
        {"a line end after the Ctrl-Z does not count", "ab\x1a\r\n", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(c.file), 1);
        EXPECT_EQ(break_bytes(), c.brk);
        expect_ok();
    }
    // After a CR LF file, one that does not exist yet: new, so LF.
    ASSERT_EQ(load("a\r\n"), 1);
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
    std::snprintf(slot.name, kNameMax, "%s", "new.txt");
    ASSERT_EQ(load_file(&view_), 1);
    EXPECT_EQ(view_.new_file, 1);
    EXPECT_EQ(break_bytes(), "\n");
}

TEST_F(LineBreak, AHeldCrIsTheFilesLineBreak) {
    for (const char* file : {"x\n", "x\r\n"}) {
        ASSERT_EQ(load(file), 1);
        PendingInsert& pi = store_state().pending;
        ASSERT_EQ(pending_put(&pi, 13, 2), 1);
        ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
        const std::string brk = break_bytes();
        EXPECT_EQ(text(), brk + brk + file);
        EXPECT_EQ(cur_pos(kCurrent).line, 2);
        expect_ok();
    }
}

// A first line longer than the pieces of a 64 KB block: its line end comes
// with a later piece, after the first ones went to the swap file.
TEST_F(LineBreak, DecidedWhenAPagedLoadReachesTheFirstLineEnd) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        setup(0x1000);
        const std::string file = std::string(60000, 'x') + eol + "y\n" + std::string(40000, 'z');
        ASSERT_EQ(load(file), 1);
        EXPECT_TRUE(cur_pos(kBottom).paged);
        EXPECT_EQ(break_bytes(), std::string(eol) == "\n" ? "\n" : "\r\n");
        EXPECT_EQ(cur_pos(kBottom).line, 2);
        expect_ok();
    }
}

}  // namespace
