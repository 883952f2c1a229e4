// The size rule, and TOQ_SCREEN read once per reset.
#include "platform/size_rule.h"

#include <algorithm>
#include <cstdio>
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

// "RxC" (or "RXC") with both in range; false for anything else.
bool parse_pin(const char* text, GridSize* out) {
    int rows = 0, cols = 0, used = 0;
    char x = 0;
    if (std::sscanf(text, "%d%c%d%n", &rows, &x, &cols, &used) != 3) return false;
    if ((x != 'x' && x != 'X') || text[used] != '\0') return false;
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
