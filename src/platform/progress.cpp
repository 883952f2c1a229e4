// The wait before a progress notice is sent.
#include "platform/progress.h"

#include "platform/clock.h"
#include "platform/screen.h"

namespace {

// One shared record drives the delay: the first drawn notice stamps a start time, later polls
// measure against it, and a flush or a settle ends the wait.
ProgressState g_progress;

int64_t now_ms() {
    return g_progress.clock_ms ? g_progress.clock_ms() : monotonic_ms();
}

}  // namespace

ProgressState& progress_state() {
    return g_progress;
}

void reset_progress() {
    g_progress = ProgressState{};
}

void notice_drawn() {
    if (g_progress.waiting) return;
    g_progress.waiting = true;
    g_progress.since_ms = now_ms();
}

void notice_progress() {
    // With 99 ms elapsed this returns; from 100 ms on it sends once.
    if (!g_progress.waiting || now_ms() - g_progress.since_ms < kNoticeDelayMs) return;
    g_progress.waiting = false;
    ++g_progress.sent;
    screen_flush();
}

void notice_settled() {
    g_progress.waiting = false;
}
