// The settings block with its built-in values, and the safe readers of the
// values that come unchecked from TOQ.CFG.
#include "settings/setup_values.h"

#include <cstring>

namespace {
SetupValues make_defaults() {
    SetupValues v;
    std::memset(&v, 0, sizeof v);
    v.reserved_2 = 32;
    v.default_mode = 0;
    v.insert_type = 0;
    v.del_key = 0;
    v.undelete_size = 4096;
    v.make_bak = 1;
    v.auto_indent = 1;
    v.cursor_type = 1;
    v.eoln_symbol = 0xAE;
    v.file_name_keep = 1;
    v.locate_key = 0;
    v.reserved_24 = 1;
    v.snow_removal = 0;
    v.split_screen = 1;
    v.reserved_30 = 41;
    v.split_row = 14;
    v.split_files = 2;
    v.tab_conversion = 1;
    v.monitor_type = 0;
    v.ega_43 = 0;
    v.scroll_step = 8;
    v.word_wrap = 0;
    v.reserved_46 = 1;
    v.right_margin = 65;
    v.print_header = 1;
    v.print_line_nos = 1;
    v.page_height = 66;
    v.page_width = 80;
    v.top_margin = 3;
    v.bottom_margin = 3;
    v.left_margin = 10;
    v.reserved_64 = 75;
    // The printer strings are kept in the escape notation of printing: the
    // four characters backslash, x, 0, f.
    std::memcpy(v.setup_string, "\\x0f", 4);
    std::memcpy(v.reset_string, "\\x12", 4);
    // Every 8 columns as in every Linux program: a tab at column 1 ends at 9.
    for (int i = 0; i < kTabStops; ++i) v.tab_stops[i] = static_cast<uint16_t>(9 + 8 * i);
    static const uint8_t kColours[kColourClasses][5] = {
        {1, 15, 7, 11, 7}, {7, 1, 15, 0, 1},  {6, 14, 10, 0, 7}, {3, 14, 1, 0, 1},
        {2, 14, 10, 1, 1}, {5, 11, 14, 0, 1}, {4, 15, 14, 0, 7}, {0, 15, 7, 14, 7},
    };
    std::memcpy(v.colours, kColours, sizeof kColours);
    static const uint8_t kMacros[10][5] = {
        {0x86, 'T'}, {0x86, 'B'}, {0x84, 0xA5, 0x84}, {0xA4, 0x84, 0xA5, 0x84},
        {0x8F, '1'}, {0x8F, '2'}, {0x82, '1', '2'},   {0x8C, '1', '2'},
        {},          {0x90, 'K'},
    };
    for (int i = 0; i < 10; ++i) std::memcpy(v.macros[i], kMacros[i], 5);
    return v;
}

// Must stay above g_setup: objects in one source file are initialized in order of definition, and
// g_setup copies this one.
const SetupValues kDefaults = make_defaults();
SetupValues g_setup = kDefaults;
}  // namespace

SetupValues& setup() {
    return g_setup;
}

const SetupValues& setup_defaults() {
    return kDefaults;
}

void reset_setup() {
    g_setup = kDefaults;
}

uint8_t colour_of(int colour_class, ColourPart part) {
    if (colour_class < 0 || colour_class >= kColourClasses) colour_class = 0;
    return g_setup.colours[colour_class][part] & 0x0F;
}

int tab_stop_after(int column) {
    for (int i = 0; i < kTabStops && g_setup.tab_stops[i] != 0; ++i) {
        if (g_setup.tab_stops[i] > column) return g_setup.tab_stops[i];
    }
    return 0;
}

int macro_length(int index) {
    // The bound of 20 keeps a row without a 00h from being read into the next macro.
    if (index < 0 || index >= kMacroCount) return 0;
    int n = 0;
    while (n < kMacroBytes - 1 && g_setup.macros[index][n] != 0) ++n;
    return n;
}
