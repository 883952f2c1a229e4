// The date and time texts, in local time, and the monotonic clock that
// times waits.
#pragma once
#include <cstdint>

void time_text(char out[9]);  // "hh:mm:ss"
void date_text(char out[9]);  // "mm/dd/yy"

// Milliseconds of a clock that only goes forward (from an arbitrary start).
int64_t monotonic_ms();
// Tests: moves that clock on by ms without waiting (0 after a reset_clock).
void clock_skip_ms(int64_t ms);
void reset_clock();
