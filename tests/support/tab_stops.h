// The PC layout's tab stops, 8, 16, ... 80, for tests of behaviour that was
// laid out with them (the built-in stops are 9, 17, ... as on Linux).
#pragma once
#include "settings/setup_values.h"

inline void use_tab_stops_8_to_80() {
    for (int i = 0; i < kTabStops; ++i) {
        setup().tab_stops[i] = static_cast<uint16_t>(i < 10 ? 8 * (i + 1) : 0);
    }
}
