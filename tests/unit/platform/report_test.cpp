// The reporting path: recorded messages before any window is installed, and
// the numbered messages' texts.
#include "platform/report.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> g_shown;
void record_box(const char* text) {
    g_shown.emplace_back(text);
}
}  // namespace

TEST(Report, RecordsUntilAnErrorBoxIsInstalled) {
    reset_report();
    report_message(kMsgTooManyLines);
    report_error("Disk is full");
    EXPECT_EQ(report_state().errors,
              (std::vector<std::string>{"too many lines in file", "Disk is full"}));

    g_shown.clear();
    set_report_hooks({record_box, nullptr, nullptr});
    report_message(kMsgHelpDamaged);
    EXPECT_EQ(g_shown, std::vector<std::string>{"help file is damaged"});
    // Still the two from before the hook: a message the box shows is not recorded as well.
    EXPECT_EQ(report_state().errors.size(), 2u);
    reset_report();
}

// A path may be longer than any box: the text reaches the box whole, and the
// box cuts it.
TEST(Report, FormattedMessageGoesWholeToTheBoxAndGivesZero) {
    const std::string path(5000, 'd');
    g_shown.clear();
    set_report_hooks({record_box, nullptr, nullptr});
    EXPECT_EQ(report_errorf("kept in %s/%s at byte %d", path.c_str(), "", 7), 0);
    EXPECT_EQ(g_shown, std::vector<std::string>{"kept in " + path + "/ at byte 7"});
    EXPECT_EQ(report_errorf("%s", ""), 0);
    EXPECT_EQ(g_shown.back(), "");
    reset_report();
}

TEST(Report, NumberedMessagesOutsideTheTableAreEmpty) {
    EXPECT_STREQ(message_text(1), "out of swap space");
    EXPECT_STREQ(message_text(8), "error reading from help file ");
    // Past the table or negative, the result must be an empty string; EXPECT_STREQ would fail on a
    // null pointer.
    EXPECT_STREQ(message_text(10), "");
    EXPECT_STREQ(message_text(-1), "");
}
