// The settings block: its file layout, the built-in values and the safe
// readers of unchecked values.
#include "settings/setup_values.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SetupValues, DefaultsSitAtTheirFileOffsets) {
    reset_setup();
    // The file image is the version word followed by the block, so a field at
    // file offset f sits at block offset f - 2.
    const auto* b = reinterpret_cast<const uint8_t*>(&setup());
    auto word = [&](int file_offset) { return b[file_offset - 2] | b[file_offset - 1] << 8; };
    EXPECT_EQ(word(2), 32);
    EXPECT_EQ(word(10), 4096);
    EXPECT_EQ(word(18), 174);
    EXPECT_EQ(word(32), 14);
    EXPECT_EQ(word(48), 65);
    EXPECT_EQ(word(64), 75);
    EXPECT_EQ(std::memcmp(b + 66 - 2, "\\x0f", 5), 0);
    EXPECT_EQ(std::memcmp(b + 108 - 2, "\\x12", 5), 0);
    EXPECT_EQ(word(150), 9);  // tab stops every 8 columns: text after a tab at 9
    EXPECT_EQ(word(150 + 2), 17);
    EXPECT_EQ(word(150 + 78), 321);            // the 40th
    EXPECT_EQ(b[230 - 2 + 6 * 5], 4);          // Error background: red
    EXPECT_EQ(b[270 - 2 + 3 * 21 + 3], 0x84);  // F4: Home, Alt-E, End, Alt-E
    EXPECT_EQ(b[270 - 2 + 9 * 21], 0x90);      // F10: Alt-Q, K
    EXPECT_EQ(b[270 - 2 + 8 * 21], 0);         // F9 empty
}

TEST(SetupValues, ReadersStaySafeWithAnyStoredValue) {
    // The tab stops' reader is tested with the tab rule (store/cells_test).
    reset_setup();
    setup().colours[2][kNormal] = 0xFE;
    EXPECT_EQ(colour_of(2, kNormal), 0x0E);
    EXPECT_EQ(colour_of(99, kBackground), 1);  // a bad class falls back to class 0

    std::memset(setup().macros[4], 'x', kMacroBytes);  // no 00h
    EXPECT_EQ(macro_length(4), 20);
    EXPECT_EQ(macro_length(2), 3);
    reset_setup();
}
