// Windows on the headless grid: frames, titles, saving and restoring what
// they cover, wprint and its markup.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reset.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "ui/video.h"

namespace {

// Joins two row lists, since std::vector has no + of its own. The left operand is taken by value,
// so the caller's list stays unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test starts from the main window that reset_toolkit() hands back and ends in
// reset_all_units(). Tests therefore needn't undo their own changes: MonoAttributes leaves
// monitor_type at 1, and PoolOfNineThenNone never closes its windows.
class WindowTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // The main frame: its edges lie just outside the screen.
        main = reset_toolkit();
    }
    void TearDown() override { reset_all_units(); }

    // Row r (1-based) of the screen from column c1 to c2, as CP437 bytes.
    static std::string row(int r, int c1 = 1, int c2 = 80) {
        // One byte per cell keeps string positions equal to columns, which the UTF-8 text of
        // screen_rows_text() can't do for frame characters. Trailing blanks are kept too.
        // screen_cell() counts from 0, hence the - 1.
        std::string s;
        for (int c = c1; c <= c2; ++c) s += cell_byte(screen_cell(r - 1, c - 1));
        return s;
    }
    static uint8_t attr(int r, int c) { return screen_cell(r - 1, c - 1)->attr; }

    Window* main = nullptr;
};

TEST_F(WindowTest, MainFrameDrawsNoFrameAndCoversTheScreen) {
    EXPECT_EQ(main->inner_rows, 25);
    EXPECT_EQ(main->inner_cols, 80);
    EXPECT_EQ(screen_rows_text(), std::vector<std::string>(25, ""));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen_row_attrs(r), "1F*80");  // white on blue
    wprint(main, 1, 1, "x");
    EXPECT_EQ(screen_row_text(1), "x");
}

TEST_F(WindowTest, FrameTitleAndPromptPlacement) {
    // A title of length 5, inner width 20 and left 10: B5h at column 17.
    Window* w = open_window(true, 5, 10, 6, 22, "Hello", "<Esc>", kClassMenus);
    ASSERT_NE(w, nullptr);
    const std::string in(9, ' ');  // left of the window
    const std::vector<std::string> rows = screen_rows_text();
    // Index 4 is screen row 5, the window's top; six rows end before index 10. " Hello " and its
    // two brackets take 9 of the 20 inner columns, leaving 6 bars on the left and 5 on the right.
    // The prompt is also five characters long, so it lands in the same columns.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 4, rows.begin() + 10),
              (std::vector<std::string>{
                  in + "╔══════╡ Hello ╞═════╗",
                  in + "║                    ║",
                  in + "║                    ║",
                  in + "║                    ║",
                  in + "║                    ║",
                  in + "╚══════╡ <Esc> ╞═════╝",
              }));
    // Menus border black on light grey, its normal inside.
    EXPECT_EQ(screen_row_attrs(5), "1F*9 70*22 1F*49");
    // The runs add up to 80: 9 columns of the main window, the left edge at column 10, 20 inside,
    // the right edge at column 31, then 49 more.
    EXPECT_EQ(screen_row_attrs(6), "1F*9 70*1 71*20 70*1 1F*49");

    close_window(w);
    EXPECT_EQ(screen_rows_text(), std::vector<std::string>(25, ""));
    EXPECT_EQ(screen_row_attrs(5), "1F*80");
    EXPECT_EQ(window_pool().top_window, main);
}

TEST_F(WindowTest, WindowsCloseInReverseOrderAndRestoreWhatTheyCovered) {
    wprint(main, 3, 1, "underneath");
    // The first window covers rows 2 to 6 and so hides the text on row 3; the second overlaps it
    // from row 3, column 3.
    Window* a = open_window(true, 2, 1, 5, 20, "A", "", kClassMenus);
    Window* b = open_window(true, 3, 3, 5, 20, "B", "", kClassError);
    EXPECT_EQ(b->older, a);
    EXPECT_EQ(a->newer, b);
    // The named window is closed as well, after the newer one above it.
    close_windows_to(a);
    EXPECT_EQ(screen_rows_text(),
              (std::vector<std::string>{"", "", "underneath"}) + std::vector<std::string>(22, ""));
    EXPECT_EQ(window_pool().top_window, main);
    EXPECT_EQ(main->newer, nullptr);
}

TEST_F(WindowTest, PoolOfNineThenNone) {
    Window* last = nullptr;
    // Counting starts at 1 because the main window already holds one place in the pool.
    for (int i = 1; i < kWindowPool; ++i) last = open_window(false, 2, 2, 3, 10, "", "", 1);
    EXPECT_NE(last, nullptr);
    EXPECT_EQ(open_window(false, 2, 2, 3, 10, "", "", 1), nullptr);
    wprint(nullptr, 1, 1, "ignored");
    close_window(nullptr);
}

// A non-null text is the argument for the format; otherwise number is passed.
struct FormatCase {
    const char* format;
    int number;
    const char* text;
    const char* shown;
};

TEST_F(WindowTest, FormatDirectivesAndMarkup) {
    const FormatCase cases[] = {
        {"[%-5s]", 0, "ab", "[ab   ]"},    {"[%3d]", -7, nullptr, "[ -7]"},
        {"[%2d]", 123, nullptr, "[123]"},  {"%x", -1, nullptr, "ffff"},
        {"%c|", 0, nullptr, "|"},          {"a@@b", 0, nullptr, "a@b"},
        {"a@xb", 0, nullptr, "a@xb"},      {"end@", 0, nullptr, "end@"},
        {"@[%d,-]|", 4, nullptr, "----|"}, {"@[3,ab]|", 0, nullptr, "ababab|"},
        {"@[0,z]|", 0, nullptr, "|"},      {"%s!", 0, "@c[2]hi", "hi!"},
        {"@[2,x", 0, nullptr, "2,x"},
    };
    for (const FormatCase& c : cases) {
        // All cases share row 1, so a longer earlier result such as "ababab|" would otherwise show
        // behind the "|" that follows it.
        clear_block(0x1F, 1, 1, 1, 80);
        // The argument is variadic, so its type has to match the directive: a string for %s, an
        // int for %d, %x and %c.
        if (c.text) {
            wprint(main, 1, 1, c.format, c.text);
        } else {
            wprint(main, 1, 1, c.format, c.number);
        }
        std::string want = c.shown;
        EXPECT_EQ(row(1, 1, static_cast<int>(want.size())), want) << c.format;
        // The rest of the row must be blank, which catches any output beyond the expected text.
        EXPECT_EQ(row(1, static_cast<int>(want.size()) + 1, 80), std::string(80 - want.size(), ' '))
            << c.format;
    }
}

TEST_F(WindowTest, ColourSwitchesAndClipping) {
    Window* w = open_window(true, 4, 4, 4, 12, "", "", kClassMenus);  // 10 inner columns
    wprint(w, 1, 1, "@c[2]A@c[4]B@c[1]C");
    // The frame stands at row 4, column 4, so inner position 1,1 is screen row 5, column 5.
    EXPECT_EQ(attr(5, 5), w->attr_highlight);
    EXPECT_EQ(attr(5, 6), w->attr_highlight);  // selector 4 changes nothing
    EXPECT_EQ(attr(5, 7), w->attr_normal);

    // Starting at inner_cols - 2, a six-letter run writes three letters and
    // later runs of the same call write nothing.
    wprint(w, 2, 8, "abcdef@c[2]ghi");
    // Inner column 8 is screen column 12, so "abc" fills 12 to 14. The frame's right edge (BAh) at
    // 15 and the cell beyond it must survive.
    EXPECT_EQ(row(6, 5, 16), std::string("       abc") + "\xBA" + " ");
    close_window(w);
}

TEST_F(WindowTest, ClearAndCommandLine) {
    wprint(main, 2, 1, "%s", "0123456789");
    window_goto(main, 2, 5);
    clear_to_line_end(main);
    // The cell under the cursor, column 5, is cleared too.
    EXPECT_EQ(screen_row_text(2), "0123");

    window_goto(main, 1, 1);
    print_command_line(main, "TOQ: Help");
    EXPECT_EQ(screen_row_text(1), "TOQ: Help");
    // The initials T and H take the border attribute; the colon and the "e" are highlighted.
    EXPECT_EQ(attr(1, 1), main->attr_border);
    EXPECT_EQ(attr(1, 4), main->attr_highlight);
    EXPECT_EQ(attr(1, 6), main->attr_border);
    EXPECT_EQ(attr(1, 7), main->attr_highlight);
    // The colour switching must not leak into later output.
    EXPECT_EQ(main->attr_current, main->attr_normal);
}

TEST_F(WindowTest, MonoAttributes) {
    // Set before the window opens, so that the opening already picks the mono attributes.
    setup().monitor_type = 1;
    Window* w = open_window(false, 3, 3, 4, 10, "", "", kClassError);
    EXPECT_EQ(w->attr_normal, 0x70);
    EXPECT_EQ(w->attr_field, 0x0F);
    set_window_colours(w, kClassMainEdit);
    EXPECT_EQ(w->attr_highlight, 0x07);
    release_window(w);
}

// Random formats, arguments and columns on the window's rows: nothing is
// written outside the window (the sanitizers watch the buffers), every cell
// around it keeps the marker.
TEST_F(WindowTest, FuzzedFormatsStayInsideTheirBuffers) {
    // Replaces what the main window painted with the marker, which video_init() keeps; any stray
    // write then shows.
    screen_reset_marked();
    video_init();
    constexpr int kTop = 6, kLeft = 11, kRows = 8, kCols = 40;
    Window* w = open_window(false, kTop, kLeft, kRows, kCols, "", "", kClassMainEdit);
    ASSERT_NE(w, nullptr);
    uint32_t seed = 12345;
    // The fixed seed lets a failing run be repeated; the unsigned arithmetic wraps by definition.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const char alphabet[] = "%-0123456789cdsx@[],c ab";
    std::string long_text(2000, 'q');
    for (int round = 0; round < 3000; ++round) {
        std::string format;
        int length = static_cast<int>(next() % 40);
        // The low bits of such a generator repeat quickly, hence the shift; the - 1 leaves out the
        // terminating NUL.
        for (int i = 0; i < length; ++i) format += alphabet[(next() >> 8) % (sizeof alphabet - 1)];
        // About one round in seven adds widths and a repeat count far beyond the window's 40
        // columns.
        if (next() % 7 == 0) format += "%600s@[900,xy]%-999d";
        // Rows stay within the inner 1 to 6, while columns run from -5 to 84, past both sides of
        // the window.
        wprint(w, 1 + static_cast<int>(next() % (kRows - 2)), static_cast<int>(next() % 90) - 5,
               format.c_str(), long_text.c_str(), static_cast<int>(next()), "@c[", 65535);
    }
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            // The frame counts as inside: rows 6 to 13, columns 11 to 50.
            const bool inside = r >= kTop && r < kTop + kRows && c >= kLeft && c < kLeft + kCols;
            if (inside) continue;
            EXPECT_EQ(screen_cell(r - 1, c - 1)->ch, kScreenMarker) << r << "," << c;
        }
    }
}

}  // namespace
