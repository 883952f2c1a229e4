// The date and time texts from localtime, and CLOCK_MONOTONIC plus what
// tests skipped.
#include "platform/clock.h"

#include <ctime>

namespace {
// Formats local time into fixed eight-character texts, and reads a millisecond clock to which
// clock_skip_ms adds an offset that reset_clock clears.
int64_t g_skipped_ms = 0;

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return t;
}

// "aa?bb?cc" with two digits each, whatever the values.
void three_pairs(char out[9], int a, int b, int c, char sep) {
    const int v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // Only the last two digits are kept, so 2031 gives "31" and 7 gives "07".
        unsigned n = static_cast<unsigned>(v[i] < 0 ? -v[i] : v[i]) % 100;
        out[3 * i] = static_cast<char>('0' + n / 10);
        out[3 * i + 1] = static_cast<char>('0' + n % 10);
        if (i < 2) out[3 * i + 2] = sep;
    }
    out[8] = '\0';
}
}  // namespace

void time_text(char out[9]) {
    std::tm t = local_now();
    three_pairs(out, t.tm_hour, t.tm_min, t.tm_sec, ':');
}

void date_text(char out[9]) {
    std::tm t = local_now();
    // tm_mon counts from 0 and tm_year from 1900.
    three_pairs(out, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, '/');
}

int64_t monotonic_ms() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 500000000 ns give 2500, plus what was skipped.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + g_skipped_ms;
}

void clock_skip_ms(int64_t ms) {
    g_skipped_ms += ms;
}

void reset_clock() {
    g_skipped_ms = 0;
}
