// Progress notices ("Loading File", "Searching", "Swapping", "Saving file
// . . .") go into the grid when their work begins but reach the terminal
// only once that work has lasted long enough to be seen: a short load shows
// its file in one frame, without a notice drawn and taken away before it.
// The work calls notice_progress between its pieces.
#pragma once
#include <cstdint>

constexpr int kNoticeDelayMs = 100;

struct ProgressState {
    bool waiting = false;             // a notice is in the grid and not yet sent
    int64_t since_ms = 0;             // when the first notice of the work was drawn
    int sent = 0;                     // screens sent for a notice that lasted (for tests)
    int64_t (*clock_ms)() = nullptr;  // nullptr: the monotonic clock (tests set their own)
};

ProgressState& progress_state();
void reset_progress();

// A notice was drawn: the wait starts, unless one runs already.
void notice_drawn();
// Between pieces of work: once the wait has run out the screen is sent.
void notice_progress();
// The screen goes out anyway (a key wait): no wait runs any longer.
void notice_settled();
