// The help viewer: finding a page in the index of TOQ.HLP, reading its lines
// through a small refilling reader, expanding the FEh runs and placing the
// window; the Help command's topics in four columns and one below them.
#include "ui/help.h"

#include <cstdio>
#include <cstring>

#include "platform/report.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
// The viewer's whole state: the handle, the index read when the file opens, and the reader's
// buffer with its position. A handle of 0 means no file is open.
HelpState g_help;

constexpr int kEndOfFile = -1;

// Drops buffered bytes, so the next next_byte reads from the handle's current position. Needed
// whenever the handle changes or is moved; otherwise bytes of the old place would be taken for the
// new one.
void reset_reader() {
    g_help.reader_len = 0;
    g_help.reader_pos = 0;
}

int next_byte() {
    if (g_help.reader_pos >= g_help.reader_len) {
        g_help.reader_len =
            static_cast<int>(read_block(g_help.handle, g_help.reader, kHelpReaderBytes));
        g_help.reader_pos = 0;
        // A failed read counts as the end of the file. The length goes back to 0 so that a later
        // call tries another read.
        if (g_help.reader_len <= 0) {
            g_help.reader_len = 0;
            return kEndOfFile;
        }
    }
    return g_help.reader[g_help.reader_pos++];
}

// One line up to its FFh, runs expanded; characters past the 80 a line may
// hold are dropped. False when the file ended first.
bool read_line(char (&line)[kHelpLineMax + 1]) {
    int n = 0;
    auto put = [&](int c) {
        if (n < kHelpLineMax) line[n++] = static_cast<char>(c);
    };
    for (;;) {
        const int c = next_byte();
        if (c == kEndOfFile) return false;
        if (c == kHelpLineEnd) break;
        if (c != kHelpRun) {
            put(c);
            continue;
        }
        // A run is the marker, a count and the character: FEh, 5, 20h gives five spaces. Both
        // bytes are taken as they come, so an FFh here does not end the line, and a count of 0
        // adds nothing.
        const int count = next_byte();
        const int ch = count == kEndOfFile ? kEndOfFile : next_byte();
        if (ch == kEndOfFile) return false;
        for (int i = 0; i < count; ++i) put(ch);
    }
    line[n] = '\0';
    return true;
}

// Low byte first: 2Ch, 01h gives 300. At the end of the file the value is left untouched.
bool read_word(int* value) {
    const int lo = next_byte();
    const int hi = lo == kEndOfFile ? kEndOfFile : next_byte();
    if (hi == kEndOfFile) return false;
    *value = lo | hi << 8;
    return true;
}

// The page's file offset, or -1 when the index has no entry for it.
int32_t find_page(char subject, int page) {
    for (int i = 0; i < kHelpIndexEntries; ++i) {
        // An entry is the subject letter, the page number and a 16-bit offset, low byte first:
        // 'C', 2, 10h, 01h puts page 2 of C at 272. Letter case matters, a zero letter ends the
        // index, and the first match wins.
        const uint8_t* e = g_help.index + i * kHelpEntryBytes;
        if (e[0] == 0) break;
        if (static_cast<int8_t>(e[0]) == static_cast<int8_t>(subject) &&
            static_cast<int8_t>(e[1]) == page) {
            return e[2] | e[3] << 8;
        }
    }
    return -1;
}

// The window takes height + 2 rows, so one that would pass the bottom is moved up to end on the
// last row. With 25 rows and top 5, height 18 stays at 5, while height 20 starts at 4 and ends at
// 25.
int help_top(int top, int height) {
    const int inner_rows = video_state().screen_rows;
    return height >= inner_rows - top ? inner_rows - height - 1 : top;
}

// The window is width + 4 columns wide and ends just left of right: for right 71 and width 60 it
// covers columns 7 to 70. One too wide for that starts at column 1.
int help_left(int right, int width) {
    return width < right - 4 ? right - width - 4 : 1;
}

// ---- the Help command ---------------------------------------------------

struct Topic {
    char name[10];
    char letter;
};

// The order is the screen order, down each column of six, and topics are numbered from 1. The
// letter is the subject looked up in the index, so "cursor" and "Copy" differ only by case.
constexpr Topic kTopics[kHelpTopics] = {
    {"cursor", 'c'},   {"quick", 'q'},  {"Append", 'A'},  {"Bridge", 'B'}, {"Copy", 'C'},
    {"DOS", 'D'},      {"Erase", 'E'},  {"Format", 'F'},  {"Goto", 'G'},   {"Help", 'H'},
    {"Insert", 'I'},   {"Locate", 'L'}, {"Move", 'M'},    {"Next", 'N'},   {"Other", 'O'},
    {"Pointer", 'P'},  {"Quit", 'Q'},   {"Replace", 'R'}, {"Setup", 'S'},  {"Text", 'T'},
    {"Undelete", 'U'}, {"Write", 'W'},  {"eXecute", 'X'}, {"Zap", 'Z'},    {"undo", 'z'},
};

// "undo" has the row under the first column to itself.
int topic_row(int k) {
    // Topic 8 gives row 2 here and column 13 in topic_col.
    return k > kHelpGridTopics ? 7 : (k - 1) % 6 + 1;
}
int topic_col(int k) {
    return k > kHelpGridTopics ? 2 : 2 + 11 * ((k - 1) / 6);
}

void draw_topic(Window* w, int k, bool selected) {
    if (selected) {
        wprint(w, topic_row(k), topic_col(k), "@c[%d]%s@c[%d]", kSelField, kTopics[k - 1].name,
               kSelNormal);
    } else {
        wprint(w, topic_row(k), topic_col(k), "%s", kTopics[k - 1].name);
    }
}

void show_topic(int k) {
    Window* page =
        show_help_page(5, 71, 1, kTopics[k - 1].letter, kTopics[k - 1].name, "<space> to continue");
    if (!page) return;
    get_command_key(page, 1, 1, nullptr);
    close_window(page);
}

// Gets keys already raised to capitals by topic_key, so the topics with small letters are reached
// by the cursor keys alone. 0 means no topic.
int topic_with_letter(uint8_t key) {
    for (int k = 1; k <= kHelpTopics; ++k) {
        if (static_cast<uint8_t>(kTopics[k - 1].letter) == key) return k;
    }
    return 0;
}

uint8_t topic_key(uint8_t k) {
    if (k >= KEY_ALT_A && k <= KEY_ALT_Z) return static_cast<uint8_t>('A' + k - KEY_ALT_A);
    if (k >= 'a' && k <= 'z') return static_cast<uint8_t>(k - 'a' + 'A');
    return k;
}

// The topic a cursor key leads to from c; c itself for other keys.
int step_topic(int c, uint8_t key) {
    switch (key) {
        case KEY_LEFT:
            if (c > kHelpGridTopics) return c;
            return c <= 6 ? c + 18 : c - 6;
        case KEY_RIGHT:
            if (c > kHelpGridTopics) return c;
            return c > 18 ? c - 18 : c + 6;
        case KEY_UP:
            return c == 1 ? kHelpTopics : c - 1;
        case KEY_DOWN:
            return c == kHelpTopics ? 1 : c + 1;
        default:
            return c;
    }
}

}  // namespace

HelpState& help_state() {
    return g_help;
}

// The file is closed first, because the fresh state overwrites the handle. Only the directory
// survives.
void reset_help() {
    close_help_file();
    HelpState fresh;
    std::memcpy(fresh.directory, g_help.directory, sizeof fresh.directory);
    g_help = fresh;
}

// A file already open stays in use; the new directory counts from the next opening.
void set_help_directory(const char* dir) {
    std::snprintf(g_help.directory, sizeof g_help.directory, "%s", dir ? dir : "");
}

bool open_help_file() {
    if (g_help.handle != 0) return true;
    // Only ever read: a help file installed read-only serves as well.
    int err = 0;
    uint64_t size = 0;
    const Handle h = open_for_reading(g_help.directory, kHelpFileName, &size, &err);
    if (h == 0) {
        report_message(kMsgHelpOpen);
        return false;
    }
    // A short index would be read as garbage: the file is closed again and
    // tried afresh at the next request.
    if (read_block(h, g_help.index, kHelpIndexBytes) != kHelpIndexBytes) {
        close_file(h);
        report_message(kMsgHelpRead);
        return false;
    }
    // Stored only once the index is complete, so a nonzero handle also means a usable index.
    g_help.handle = h;
    reset_reader();
    return true;
}

void close_help_file() {
    if (g_help.handle == 0) return;
    close_file(g_help.handle);
    g_help.handle = 0;
    reset_reader();
}

Window* show_help_page(int top, int right, int page, char subject, const char* title,
                       const char* prompt) {
    if (!open_help_file()) return nullptr;
    int32_t offset = find_page(subject, page);
    // A help file without the page has the subject's first one to give.
    if (offset < 0 && page != 1) {
        offset = find_page(subject, 1);
        // The page number follows the fallback, so that last_page records what was really shown.
        if (offset >= 0) page = 1;
    }
    if (offset < 0) {
        report_message(kMsgNoHelp);
        return nullptr;
    }
    reset_reader();
    int height = 0, width = 0;
    // A page starts with two words, its height and width, and its text lines follow. They are
    // checked before any window is sized from them.
    const bool read = seek_file(g_help.handle, static_cast<uint32_t>(offset)) &&
                      read_word(&height) && read_word(&width);
    if (!read || height < kHelpMinSize || height > kHelpMaxHeight || width < kHelpMinSize ||
        width > kHelpMaxWidth) {
        reset_reader();
        report_message(kMsgHelpDamaged);
        return nullptr;
    }
    char full_title[kWindowText];
    std::snprintf(full_title, sizeof full_title, "Help: %s", title ? title : "");
    Window* w = open_window(true, help_top(top, height), help_left(right, width), height + 2,
                            width + 4, full_title, prompt ? prompt : "", kClassHelp);
    char line[kHelpLineMax + 1];
    // A page that ends early keeps the lines read so far.
    for (int i = 1; w && i <= height && read_line(line); ++i) wprint(w, i, 2, line);
    reset_reader();
    if (w) {
        ++g_help.pages_shown;
        g_help.last_subject = subject;
        g_help.last_page = page;
    }
    return w;
}

Window* show_menu_help(int top, int right, char subject, const char* title) {
    return show_help_page(top, right, 2, subject, title, "");
}

void help_command(View&, int) {
    Window* w = open_window(true, 3, 28, 10, 48, "TOQ HELP", "<Esc> to exit Help", kClassMenus);
    if (!w) return;
    for (int k = 1; k <= kHelpTopics; ++k) draw_topic(w, k, false);
    wprint(w, 8, 2, "@c[%d]Use cursor keys to move, <Enter> to select@c[%d]", kSelHighlight,
           kSelNormal);
    int c = 1;
    for (;;) {
        set_cursor_kind(kCursorHidden);
        draw_topic(w, c, true);
        const uint8_t key = topic_key(get_command_key(w, topic_row(c), topic_col(c), nullptr));
        if (key == KEY_ESC) break;
        if (key == KEY_ENTER) {
            show_topic(c);
            continue;
        }
        int next = step_topic(c, key);
        // The letter is tried only when the key moved nothing, so cursor keys come first.
        const int lettered = next == c ? topic_with_letter(key) : 0;
        if (lettered) next = lettered;
        if (next != c) {
            draw_topic(w, c, false);
            c = next;
        }
        // Tested apart from the move, so the letter of the topic already selected opens its page
        // too. The highlight is drawn before the page covers the list.
        if (lettered) {
            draw_topic(w, c, true);
            show_topic(c);
        }
    }
    restore_cursor_kind();
    close_window(w);
}
