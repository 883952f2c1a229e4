// The date and time texts, in local time, and the monotonic clock that
// times waits.
#pragma once
#include <cstdint>

void time_text(char out[9]);  // "hh:mm:ss"
void date_text(char out[9]);  // "mm/dd/yy"
int64_t monotonic_ms();
