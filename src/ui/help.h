// The help viewer: TOQ.HLP opened once and its index kept, one page shown in
// a window just large enough for it, and the Help command's topic menu.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "ui/help_file.h"

struct View;
struct Window;

constexpr int kHelpReaderBytes = 1024;
// The Help command's topics: four columns of six, and "undo" below them.
constexpr int kHelpGridTopics = 24;
constexpr int kHelpTopics = kHelpGridTopics + 1;

struct HelpState {
    Handle handle = 0;  // 0 while the file is not open
    uint8_t index[kHelpIndexBytes] = {};
    uint8_t reader[kHelpReaderBytes] = {};
    int reader_len = 0;
    int reader_pos = 0;
    char directory[kPathMax] = {};  // where TOQ.HLP is looked for: the program's
    // The pages opened so far and the last one, as tests read them.
    int pages_shown = 0;
    char last_subject = 0;
    int last_page = 0;
};

HelpState& help_state();
void reset_help();  // closes the file when open; the directory is kept

// The program directory (ending in "/" or empty), from the start-up code
// that finds it.
void set_help_directory(const char* dir);

[[nodiscard]] bool open_help_file();  // messages 6 and 8 on failure; tried again next time
void close_help_file();
// The page's window, left open for the caller to wait and close; nullptr
// after message 6 to 9. A page the file lacks is served by the subject's
// page 1 when there is one.
Window* show_help_page(int top, int right, int page, char subject, const char* title,
                       const char* prompt);
Window* show_menu_help(int top, int right, char subject, const char* title);
// The Help command (alt-H) of the editing loop's table.
void help_command(View& v, int count);
