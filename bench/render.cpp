// Bytes the renderer sends for a full repaint of an 80 x 25 screen of text,
// for a one-cell change and for a one-row scroll of a 23-row text window,
// and the time each frame takes to compute.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/screen.h"
#include "ui/video.h"

namespace {

const char* const kWords[] = {"the", "editor", "keeps", "every", "line",   "of",   "text",
                              "in",  "one",    "block", "and",   "pages",  "it",   "to",
                              "a",   "swap",   "file",  "when",  "memory", "runs", "out"};

// A line of prose of 30 to 78 characters, different for each n.
std::string prose(int n) {
    // The length is fixed by n before any word is added: for n = 3 it is 30 + 111 % 49 = 43
    // characters.
    std::string line;
    int want = 30 + (n * 37) % 49;
    // Stepping by 7 through 21 words cycles over three of them, so n = 3 gives "every and when
    // every and when" and so on.
    for (int w = n; static_cast<int>(line.size()) < want; w += 7) {
        if (!line.empty()) line += ' ';
        line += kWords[w % (sizeof kWords / sizeof kWords[0])];
    }
    // The loop ends at or past the wanted length, so this can only cut the last word short, never
    // pad.
    line.resize(static_cast<size_t>(want));
    return line;
}

void text_row(int row, int n, uint8_t attr) {
    // Prose never fills all 80 columns, so without this the tail of a longer old row would stay
    // visible.
    clear_block(attr, row, 1, 1, 80);
    move_cursor(row, 1);
    put_text(prose(n).c_str(), attr);
}

void editor_screen(int first_line) {
    clear_block(0x70, 1, 1, 1, 80);
    move_cursor(1, 1);
    put_text("TOQ: Help Insert Erase Pointer Goto Copy Move Zap Undel Locate Replace Quit Next",
             0x70);
    clear_block(0x1E, 2, 1, 1, 80);
    move_cursor(2, 1);
    put_text("Line 1     Col 1     Insert   FILE.TXT", 0x1E);
    // Row r shows prose(first_line + r), so with first_line 0 the bottom row holds prose(25).
    for (int r = 3; r <= 25; ++r) text_row(r, first_line + r, 0x17);
    move_cursor(3, 1);
}

// The string starts empty on each call, so the size is that of one frame alone.
size_t frame_bytes() {
    std::string out;
    render_frame(out);
    return out.size();
}

// Gives the mean over all loops, including the time a step spends drawing into the screen before
// it renders. loops must not be zero.
template <typename F>
double per_frame_us(F step, int loops) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < loops; ++i) step(i);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / loops;
}

// Run before each scenario so that none inherits screen contents from the one before.
void start() {
    reset_video();
    video_init();
    screen_set_terminal_size(25, 80);
}

}  // namespace

int main() {
    const int loops = 2000;

    start();
    editor_screen(0);
    size_t full = frame_bytes();
    double full_us = per_frame_us(
        [](int i) {
            screen_invalidate();
            editor_screen(i % 50);
            frame_bytes();
        },
        loops);

    start();
    editor_screen(0);
    // The first paint is rendered and its size dropped, so that the next frame counts only the
    // change.
    frame_bytes();
    move_cursor(10, 40);
    put_char_attr('x', 0x17);
    move_cursor(10, 41);
    size_t one_cell = frame_bytes();
    double cell_us = per_frame_us(
        [](int i) {
            move_cursor(10, 40);
            // The letter differs from the previous step's, so every timed frame has a changed
            // cell.
            put_char_attr(static_cast<uint8_t>('a' + i % 26), 0x17);
            frame_bytes();
        },
        loops);

    start();
    editor_screen(0);
    frame_bytes();
    scroll_block(0x17, 2, 3, 1, 25, 80, 1);
    // Continues the text after prose(25) on the old bottom row; the timed loop goes on from 27.
    text_row(25, 26, 0x17);
    move_cursor(25, 1);
    size_t scroll = frame_bytes();
    double scroll_us = per_frame_us(
        [](int i) {
            scroll_block(0x17, 2, 3, 1, 25, 80, 1);
            text_row(25, 27 + i, 0x17);
            frame_bytes();
        },
        loops);

    start();
    editor_screen(0);
    frame_bytes();
    // Nothing is drawn between the two calls, so this is the cost of an idle frame.
    size_t nothing = frame_bytes();

    std::printf("render: bytes per frame (80x25, 16 colours)\n");
    std::printf("  full repaint of a screen of text  %5zu bytes  %7.1f us\n", full, full_us);
    std::printf("  one-cell change                   %5zu bytes  %7.1f us\n", one_cell, cell_us);
    std::printf("  one-row scroll, 23-row window     %5zu bytes  %7.1f us\n", scroll, scroll_us);
    std::printf("  unchanged frame                   %5zu bytes\n", nothing);
    return 0;
}
