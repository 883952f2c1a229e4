// Video: the screen set-up and restore, the cursor shape and position, cells
// written with an attribute, rectangles blanked, scrolled, saved and restored
// on the 8000-byte save stack. Coordinates are 1-based screen rows and columns.
#pragma once
#include <cstdint>

constexpr int kSaveStackBytes = 8000;
constexpr int kMaxSavePushes = 64;

struct SavePush {
    uint16_t start;  // stack offset before the push
    bool refused;    // it would have overflowed: nothing was pushed
};

struct VideoState {
    int16_t screen_rows = 25;
    int16_t screen_cols = 80;
    int16_t cursor_bottom = 7;
    int16_t cursor_top = 6;
    int video_mode = 3;  // 7 on a monochrome adapter

    // "cursor type", "snow removal", "monitor type" and "ega 43 line" are
    // read from setup(); video_init sets "monitor type" on a mono adapter.

    // Stand-ins for the hardware where no terminal is attached (tests).
    bool mono_adapter = false;  // the adapter reports mode 7
    bool headless_ega = false;  // ega_active without a terminal

    uint8_t* save_stack = nullptr;            // kSaveStackBytes; the store hands its own
    uint8_t own_stack[kSaveStackBytes] = {};  // used until it does
    uint16_t save_pos = 0;                    // running pointer, in bytes
    // The stack keeps two bytes a cell, as on the PC; a cell's character is
    // a code point (platform/screen.h), kept beside them at the same place.
    uint32_t saved_chars[kSaveStackBytes / 2] = {};
    SavePush pushes[kMaxSavePushes];
    int push_depth = 0;      // may exceed kMaxSavePushes (those are refused)
    int refused_pushes = 0;  // total, for tests and diagnosis

    const char* esc_key_name = "";  // "<Esc>" after video_init
};

VideoState& video_state();
void reset_video();  // defaults, the internal save stack, an empty grid of 25 rows

// The store gives the stack its place in the memory block; nullptr goes back
// to the internal array. The stack is emptied.
void video_set_save_stack(uint8_t* stack);

// The terminal itself is opened by start-up (term_begin) before video_init and
// restored by video_shutdown's last step (term_end).
void video_init();
void set_screen_lines(int mode);  // 0: 25 rows; 1: 43 rows, only where ega_active
bool ega_active();                // the terminal has at least 43 rows
void video_shutdown();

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
