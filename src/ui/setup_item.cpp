// Showing a setting's value in a window, by the kind of its item.
#include "ui/setup_item.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/window.h"

void show_setup_value(Window* w, const SetupItem& item) {
    set_attr(w, kSelNormal);
    const int col = item.col + kSetupValueShift;
    switch (item.kind) {
        case kSetupToggle: {
            const bool second = setup().*item.value != 0;
            wprint(w, item.row, col, "%s", second ? item.second : item.first);
            break;
        }
        case kSetupChar:
            // The cell itself, so that code 0 shows as a blank over the old one.
            window_goto(w, item.row, col);
            put_char(w, static_cast<uint8_t>(setup().*item.value & 0xFF));
            break;
        case kSetupNumber: {
            // Blanks after it cover what a longer answer left in the field.
            char digits[8];
            std::snprintf(digits, sizeof digits, "%-5u",
                          static_cast<unsigned>(setup().*item.value));
            wprint(w, item.row, col, "%s", digits);
            break;
        }
        case kSetupText: {
            char text[256] = {};
            if (item.text) std::snprintf(text, sizeof text, "%.*s", item.text_size, item.text());
            wprint(w, item.row, col, "%s", text);
            break;
        }
        default:
            break;
    }
}

void setting_text(char* out, const char* field, size_t size) {
    const size_t n = strnlen(field, size - 1);
    std::memcpy(out, field, n);
    out[n] = '\0';
}

void set_setting_text(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, strnlen(text, size - 1));
}

void number_range(const SetupItem& item, int* minimum, int* maximum) {
    *minimum = item.first && *item.first ? std::atoi(item.first) : 0;
    *maximum = item.second && *item.second ? std::atoi(item.second) : 9999;
}
