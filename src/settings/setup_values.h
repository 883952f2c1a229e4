// SetupValues: every setting of the editor, as the one block that is also the
// body of TOQ.CFG (a byte image behind a version word). Every other unit reads
// its settings here; nothing here depends on any other unit, so the record sits
// below all of them. Values come from the file unchecked: users must clamp.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

constexpr uint16_t kSetupVersion = 403;
constexpr int kColourClasses = 8;
constexpr int kMacroCount = 40;
constexpr int kMacroBytes = 21;  // up to 20 KeyCodes and a 00h
constexpr int kTabStops = 40;
constexpr int kUserPrograms = 6;

// Colour class bytes, in their order within a class.
enum ColourPart { kBackground = 0, kNormal = 1, kHighlight = 2, kBorder = 3, kField = 4 };

#pragma pack(push, 1)
struct UserProgram {
    char prompt[13];
    char path[64];
    uint8_t reserved;
    uint16_t min_memory_kb;
};

struct SetupValues {
    uint16_t reserved_2;
    uint16_t default_mode;    // "default mode": 0 overwrite, 1 insert
    uint16_t insert_type;     // "insert type": 0 push, 1 drop down
    uint16_t del_key;         // "<del> key": 0 del char, 1 erase cmd
    uint16_t undelete_size;   // undelete buffer size in bytes
    uint16_t make_bak;        // "make BAK files"
    uint16_t auto_indent;     // "auto indent"
    uint16_t cursor_type;     // "cursor type": 0 underline, 1 block
    uint16_t eoln_symbol;     // "eoln symbol" (low byte)
    uint16_t file_name_keep;  // "file name keep"
    uint16_t locate_key;      // "locate key": 0 clear, 1 keep
    uint16_t reserved_24;
    uint16_t snow_removal;  // "snow removal"
    uint16_t split_screen;  // "split screen": 0 zoom, 1 split
    uint16_t reserved_30;
    uint16_t split_row;       // screen row of the divider in split mode
    uint16_t split_files;     // files shown together in split mode
    uint16_t tab_conversion;  // "tab conversion": 0 tabs, 1 spaces
    uint16_t monitor_type;    // "monitor type": 0 color, 1 mono
    uint16_t ega_43;          // "ega 43 line"
    uint16_t scroll_step;     // smallest sideways scroll step of a view
    uint16_t word_wrap;       // "word wrap"
    uint16_t reserved_46;
    uint16_t right_margin;    // "right margin"
    uint16_t print_header;    // "print header"
    uint16_t print_line_nos;  // "print line nos"
    uint16_t page_height;     // "page height"
    uint16_t page_width;      // "page width"
    uint16_t top_margin;      // "top margin"
    uint16_t bottom_margin;   // "bottom margin"
    uint16_t left_margin;     // "left margin"
    uint16_t reserved_64;
    char setup_string[42];                     // "setup string"
    char reset_string[42];                     // "reset string"
    uint16_t tab_stops[kTabStops];             // "tab stops", ascending, 0 ends
    uint8_t colours[kColourClasses][5];        // "colors"
    uint8_t macros[kMacroCount][kMacroBytes];  // "keyboard macros"
    UserProgram programs[kUserPrograms];       // "user programs"
    char swap_path[64];                        // "swap path"
};
#pragma pack(pop)

static_assert(sizeof(UserProgram) == 80);
static_assert(sizeof(SetupValues) == 1652);
static_assert(offsetof(SetupValues, setup_string) == 64);
static_assert(offsetof(SetupValues, tab_stops) == 148);
static_assert(offsetof(SetupValues, colours) == 228);
static_assert(offsetof(SetupValues, macros) == 268);
static_assert(offsetof(SetupValues, programs) == 1108);
static_assert(offsetof(SetupValues, swap_path) == 1588);
// The block is the file image: the fields are little-endian on disk.
static_assert(std::endian::native == std::endian::little);

SetupValues& setup();  // the one block of the program
const SetupValues& setup_defaults();
void reset_setup();  // back to the built-in values

// Safe readers for settings that come unchecked from the file.
uint8_t colour_of(int colour_class, ColourPart part);  // clamped class, low nibble
int tab_stop_after(int column);  // the first stop greater than column, 0 when none is
int macro_length(int index);     // KeyCodes before the 00h, at most 20
