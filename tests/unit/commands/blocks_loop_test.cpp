// The block and deletion commands through the editing loop, from the keys to
// the bytes saved: the pending deletion committed by the next key, Del as
// either setting of "<del> key", and a marker, Copy, Zap and Undelete in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_screen.h"
#include "key_script.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"

namespace {

const std::vector<uint16_t> kWriteAndAbandon = script_keys({KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'});

class BlocksLoop : public EditorScreenTest {
   protected:
    void start_with_del(uint16_t del_key) {
        setup().del_key = del_key;
        write_config();
        start();
    }
};

TEST_F(BlocksLoop, KeypadMinusSpanCommittedByTheNextKey) {
    start_with_del(1);
    write_file("f.txt", "0123456789\r\nnext\r\n\x1A");
    edit("f.txt", script_keys({KEY_RIGHT, KEY_RIGHT, KEY_KP_MINUS, KEY_KP_MINUS, KEY_KP_MINUS,
                               KEY_KP_MINUS, KEY_KP_MINUS, 'x', KEY_DOWN, KEY_KP_MINUS}) +
                      kWriteAndAbandon);
    // Overwrite mode: the x takes the place of the 7; Down keeps the goal column.
    EXPECT_EQ(read_file("f.txt"), "01x89\r\nnet\r\n\x1A");
}

TEST_F(BlocksLoop, DelDeletesACharacterOrStartsErase) {
    start_with_del(0);  // "del char "
    write_file("f.txt", "abcdef\r\n\x1A");
    edit("f.txt", script_keys({KEY_DEL, KEY_DEL, KEY_RIGHT}) + kWriteAndAbandon);
    EXPECT_EQ(read_file("f.txt"), "cdef\r\n\x1A");

    reset_units();
    start_with_del(1);  // "erase cmd"
    write_file("f.txt", "abcdef\r\n\x1A");
    edit("f.txt",
         script_keys({KEY_DEL, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DEL, KEY_CTRL_U, KEY_CTRL_U}) +
             kWriteAndAbandon);
    EXPECT_EQ(read_file("f.txt"), "abcabcdef\r\n\x1A");
}

TEST_F(BlocksLoop, MarkerCopyZapUndelete) {
    start_with_del(1);
    write_file("f.txt", "one\r\ntwo\r\nthree\r\n\x1A");
    // Marker 1 on "two"; the cursor to the top; copy 1 to B there; then zap
    // T to 1 (the copy and "one", the marker having moved with the text) and
    // bring it back twice.
    edit("f.txt", script_keys({KEY_DOWN, KEY_ALT_P, '1', KEY_UP, KEY_ALT_C, '1', 'B', KEY_ALT_Z,
                               'T', '1', KEY_CTRL_U, KEY_ALT_U}) +
                      kWriteAndAbandon);
    EXPECT_EQ(read_file("f.txt"),
              "two\r\nthree\r\none\r\ntwo\r\nthree\r\none\r\ntwo\r\nthree\r\n\x1A");
}

}  // namespace
