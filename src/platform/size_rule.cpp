// The size rule, and TOQ_SCREEN read once per reset.
#include "platform/size_rule.h"

#include <algorithm>
#include <cstdlib>

#include "platform/terminal.h"

namespace {

struct SizeRuleState {
    bool read = false;  // TOQ_SCREEN looked at since the reset
    ScreenPin pin = ScreenPin::none;
    GridSize pinned;
    const char* text = "";
    GridSize stand_in;
};

SizeRuleState g_size;

// Decimal digits at *p, stepped over; -1 when none, or more than a size has.
int read_number(const char** p) {
    int n = 0, digits = 0;
    for (; **p >= '0' && **p <= '9' && digits < 4; ++*p, ++digits) n = n * 10 + (**p - '0');
    return digits == 0 || (**p >= '0' && **p <= '9') ? -1 : n;
}

// "RxC" (or "RXC"), digits only, both in range; false for anything else.
bool parse_pin(const char* text, GridSize* out) {
    const char* p = text;
    const int rows = read_number(&p);
    if (*p != 'x' && *p != 'X') return false;
    ++p;
    const int cols = read_number(&p);
    if (*p != '\0' || rows < 0 || cols < 0) return false;
    if (size_too_small(rows, cols) || rows > kMaxGridRows || cols > kMaxGridCols) return false;
    *out = GridSize{rows, cols};
    return true;
}

void read_pin() {
    if (g_size.read) return;
    g_size.read = true;
    const char* text = std::getenv("TOQ_SCREEN");
    g_size.text = text ? text : "";
    if (!text || !*text) {
        g_size.pin = ScreenPin::none;
    } else {
        g_size.pin = parse_pin(text, &g_size.pinned) ? ScreenPin::pinned : ScreenPin::bad;
    }
}

}  // namespace

ScreenPin screen_pin() {
    read_pin();
    return g_size.pin;
}

const char* screen_pin_text() {
    read_pin();
    return g_size.text;
}

GridSize terminal_grid_size() {
    if (!term_active()) return g_size.stand_in;
    GridSize s;
    term_size(&s.rows, &s.cols);
    return s;
}

void set_stand_in_terminal(int rows, int cols) {
    g_size.stand_in = GridSize{rows, cols};
}

GridSize wanted_grid_size() {
    if (screen_pin() == ScreenPin::pinned) return g_size.pinned;
    const GridSize t = terminal_grid_size();
    return GridSize{std::clamp(t.rows, kMinGridRows, kMaxGridRows),
                    std::clamp(t.cols, kMinGridCols, kMaxGridCols)};
}

void reset_size_rule() {
    g_size = SizeRuleState{};
}
