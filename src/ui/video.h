// Video: the screen set-up and restore, the cursor shape and position, cells
// written with an attribute, rectangles blanked, scrolled, saved and restored
// on the save stack. Coordinates are 1-based screen rows and columns. The
// screen is as large as the terminal (platform/size_rule.h).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/screen.h"
#include "platform/size_rule.h"

// Two screens of the largest grid, as the PC's 8000 bytes are two of its
// 80 x 25: the whole screen saved around a program, and the dialogs over it.
// The stack is the video layer's own, outside the memory block, so that the
// Size and Free figures never depend on the terminal.
constexpr uint32_t kSaveStackBytes = 2 * 2 * kMaxGridCells;
constexpr int kMaxSavePushes = 64;

// The width the placements of boxes are computed from: the PC screen's, so
// that a box stays beside the menu it belongs to on a wider terminal.
// Placements computed from rows use the real screen_rows.
constexpr int kPlacementCols = 80;

struct SavePush {
    uint32_t start;  // stack offset before the push
    bool refused;    // it would have overflowed: nothing was pushed
};

struct VideoState {
    int16_t screen_rows = 25;
    int16_t screen_cols = 80;
    int16_t cursor_bottom = 7;
    int16_t cursor_top = 6;
    int video_mode = 3;  // 7 on a monochrome adapter

    // "cursor type", "snow removal" and "monitor type" are read from
    // setup(); video_init sets "monitor type" on a mono adapter. "ega 43
    // line" switches nothing: the terminal decides the rows.

    // A stand-in for the hardware where no terminal is attached (tests).
    bool mono_adapter = false;  // the adapter reports mode 7

    // Two bytes a cell, as on the PC: the cells themselves, each with its
    // code point (platform/screen.h), at the place of their bytes.
    std::vector<Cell> saved_cells;  // kSaveStackBytes / 2
    uint32_t save_pos = 0;          // running pointer, in bytes
    SavePush pushes[kMaxSavePushes];
    int push_depth = 0;      // may exceed kMaxSavePushes (those are refused)
    int refused_pushes = 0;  // total, for tests and diagnosis

    const char* esc_key_name = "";  // "<Esc>" after video_init
};

VideoState& video_state();
void reset_video();  // defaults, an empty save stack, an empty grid of 25 rows

// The terminal itself is opened by start-up (term_begin) before video_init and
// restored by video_shutdown's last step (term_end). video_init takes the
// size the size rule wants.
void video_init();
void video_shutdown();
// The screen made rows x cols (in the size rule's range) and blanked, the
// cursor at the top left; the windows are laid out again by the caller.
void set_screen_size(GridSize size);
// The size rule wants another screen than the one there, and the terminal
// is large enough to show it.
bool screen_size_stale();

constexpr int kCursorUnderline = 0, kCursorBlock = 1, kCursorHalfBlock = 2, kCursorHidden = 3;
void set_cursor_kind(int kind);  // 0 underline, 1 block, 2 half block, 3 hidden
// The shape of the "cursor type" setting, put back after a dialog.
void restore_cursor_kind();
void move_cursor(int row, int col);  // ignored when row or col is 0
void read_cursor(int* row, int* col);

// put_char(window, ch) comes with the windows; it is put_char_attr with the
// window's current attribute. Cells outside the grid are never written;
// the cursor still moves on.
void put_char_attr(uint8_t ch, uint8_t attr);  // a code page 437 character
void put_code_attr(uint32_t ch,
                   uint8_t attr);  // a code point (a wide one is followed by kWideRest)
void put_text(const char* text, uint8_t attr);
void clear_block(uint8_t attr, int top, int left, int rows, int cols);
// The kind of a block scroll: the way the cells move.
enum ScrollKind { kScrollLeft = 0, kScrollRight = 1, kScrollUp = 2, kScrollDown = 3 };
void scroll_block(uint8_t attr, int kind, int top, int left, int bottom, int right, int count);

// The stack keeps pushes in order. A push that would not fit is refused (the
// cells stay unsaved) and remembered, so that its matching restore is refused
// too and the pushes below it still pair; a restore never reads below its push.
// Both rectangles are taken only where they lie on the screen, so a save and a
// restore of the same rectangle always pair.
void save_block(int top, int left, int rows, int cols);
void restore_block(int top, int left, int bottom, int right);
