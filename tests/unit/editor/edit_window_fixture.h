// A text loaded into the edit window of a 25-row headless screen, set up as
// the editing loop does, with scripted keys, keys given to the editor's own
// dispatcher, and the window's rows as text.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/loop.h"
#include "commands/copy_move.h"
#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/view.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

class EditWindowTest : public StoreTest {
   protected:
    static constexpr int kHeight = 22;  // inner rows of the edit window on 25 rows

    void SetUp() override {
        StoreTest::SetUp();
        video_init();
        editor().frame = open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);
    }
    // Whatever a test did, the store must still be whole.
    void TearDown() override {
        expect_ok();
        StoreTest::TearDown();
    }

    // Loads bytes and opens them in the edit window as a new file.
    void open(const std::string& bytes) {
        ASSERT_EQ(load(bytes), 1);
        release_window(view_window(v()));  // the last test text's
        Window* w = open_window(false, 3, 0, 24, 82, "t.txt", "", kClassMainEdit);
        ASSERT_NE(w, nullptr);
        set_view_window(v(), w);
        init_view(v());
    }

    static View& v() { return editor().view; }
    static TextPos& current() { return cur_pos(kCurrent); }
    static TextPos& window_top() { return cur_pos(kWindowTop); }
    static int line() { return current().line + 1; }                  // as the status line shows it
    static std::string row(int r) { return screen_row_text(3 + r); }  // window row r
    static std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int r = 1; r <= kHeight; ++r) out.push_back(row(r));
        return out;
    }
    static void keys(std::initializer_list<KeyCode> codes) { use_key_script(codes); }
    static int screen_cursor_col() {
        int r = 0, c = 0;
        read_cursor(&r, &c);
        return c;
    }

    // A key as the editing loop gives it to the dispatcher (the pending
    // insert already flushed): the command with its table flags, then the
    // cursor column made visible (unless settle_after is false: the steps of
    // a count, which the loop does not settle).
    static void press(KeyCode k, int n = 1, bool settle_after = true) {
        dispatch(v(), k, n);
        if (settle_after) settle();
    }
    // What the loop does before every key.
    static void settle() { show_columns(v(), window_top(), v().col, v().col); }
    // The cursor put on a character of the text, the window painted for it.
    void place(uint32_t index) {
        current() = pos_at(index);
        repaint_view(v(), kSelNormal);
        settle();
    }
    // The undelete buffer's bytes.
    static std::string undeleted() {
        const uint32_t at = store_state().undelete_buffer + 2;
        std::string out;
        for (uint32_t i = 0; i < undelete_count(); ++i) out += static_cast<char>(byte_at(at + i));
        return out;
    }

    // The window must look as a fresh paint from WindowTop would, and the
    // View must agree with Current.
    void expect_consistent() {
        const std::vector<std::string> shown = rows();
        View saved = v();
        TextPos p = window_top();
        window_goto(view_window(v()), 1, 1);
        clear_to_window_end(view_window(v()));
        for (int r = 1; r <= kHeight; ++r) {
            if (!draw_text_row(v(), &p, r, 1)) break;
        }
        EXPECT_EQ(shown, rows()) << "the window differs from a fresh paint";
        v() = saved;
        EXPECT_EQ(v().col, display_column(current()));
        EXPECT_EQ(v().row, current().line - window_top().line + 1);
        EXPECT_EQ(window_top().offset, 0);
        EXPECT_GE(v().row, 1);
        EXPECT_LE(v().row, kHeight);
    }
};

// "line 1\r\n" ... "line n" + ending.
inline std::string numbered_lines(int n, const std::string& ending = "\r\n") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + (i < n ? "\r\n" : ending);
    return s;
}

constexpr const char* kEoln = "\u00ab";  // the built-in eoln symbol as shown
