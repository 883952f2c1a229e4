// The editing loop and the disk: a load that fails after it has paged to
// the swap file leaves no swap file behind (it holds the user's text).
#include <gtest/gtest.h>

#include <string>

#include "editor_screen.h"
#include "key_script.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "store/store.h"
#include "store/swap.h"

namespace {

class DiskLoopTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        memory_set_limit(0x1000);  // 64 KB: the file below pages
        start();
    }
    void TearDown() override {
        EditorScreenTest::TearDown();
        memory_set_limit(0);
    }
};

TEST_F(DiskLoopTest, AFailedLoadLeavesNoSwapFile) {
    std::string text;
    for (int i = 0; text.size() < 150000; ++i)
        text += "line " + std::to_string(i) + std::string(50, '.') + "\r\n";
    write_file("big.txt", text);
    files_fail_io_after(30);  // a read or swap write late in the load, past the first page-out
    EXPECT_EQ(edit("big.txt", script_keys({' '})), 0);
    EXPECT_GT(store_state().stats.swap_written_bytes, 0u);
    EXPECT_FALSE(file_exists(kSwapFileName));
    EXPECT_EQ(store_state().swap_handle, 0);
    EXPECT_EQ(read_file("big.txt"), text);
}

}  // namespace
