// The whole editor on the headless grid: a scratch directory that is also
// the current directory and the program directory (TOQ.CFG), every unit reset,
// start-up as the program does it, scripted keys, and reading back the screen
// and the files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "ui/keycodes.h"

class EditorScreenTest : public ::testing::Test, public ScratchDir {
   public:
    // The store's invariants, while the editor still works on a text.
    static void check_live_store(const char* when, bool in_command = false);

   protected:
    void SetUp() override;
    void TearDown() override;

    // Every unit back to its start; TOQ.CFG left as it is. From here on the
    // store is checked at every key wait of a script and when the test ends.
    void reset_units();
    // video_init, the message windows and load_setup, as program_entry does.
    void start();
    // Writes TOQ.CFG with the current setup() (the defaults unless changed).
    void write_config();

    // Runs the editing loop on a file of the scratch directory with the keys
    // given; the program-exit flag it left.
    int edit(const std::string& name, const std::vector<uint16_t>& keys);
    // Runs the main menu as if started with the arguments after "toq".
    void run_main_menu(const std::vector<std::string>& args, const std::vector<uint16_t>& keys);

    // cols cells of a screen row from column col (1-based), as text.
    std::string cells(int row, int col, int count);
    // The attribute of one cell.
    uint8_t attr_at(int row, int col);

    std::string old_cwd_;
};

// A script hook's step for a test that looks at the editor once its keys are
// used up: at that key wait take_screen() and press Esc, which flushes typing
// still pending; at the next, the current text into text, then the keys of
// leave. stage goes 0, 1, 2 and from 2 on nothing more is done.
void take_screen_then_text(int& stage, void (*take_screen)(), std::string& text,
                           std::initializer_list<KeyCode> leave);

// Concatenation of key scripts.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b);
