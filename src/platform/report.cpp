// The one reporting path of the lower layers: the installed windows, or a
// record of what would have been shown.
#include "platform/report.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Errors and notices go to an installed hook or, where that hook is null, onto a vector in the
// shared state; the numbered and formatted variants all end in report_error. The notice depth is
// counted whether or not hooks are installed. The standard error writer stands apart: it uses none
// of that state and allocates nothing.
constexpr int kStderrWaitMs = 500;
ReportState g_report;

const char* const kMessages[10] = {
    "too many lines in file",
    "out of swap space",
    "must have Other file loaded to use Bridge",
    "no User programs are installed",
    "destination lies inside source",
    "error writing TOQ.CFG file",
    "error opening TOQ.HLP file",
    "no help for this subject",
    "error reading from help file ",
    "help file is damaged",
};
}  // namespace

ReportState& report_state() {
    return g_report;
}

void reset_report() {
    g_report = ReportState{};
}

void set_report_hooks(const ReportHooks& hooks) {
    g_report.hooks = hooks;
}

const char* message_text(int number) {
    if (number < 0 || number >= 10) return "";
    return kMessages[number];
}

void report_error(const char* text) {
    if (g_report.hooks.error_box) {
        g_report.hooks.error_box(text);
    } else {
        g_report.errors.emplace_back(text);
    }
}

int report_errorf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A failed measurement (negative length) gives an empty string. For "%d" with 1234 the length
    // is 4 and 5 is passed below, the extra byte being the string's own terminator.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    report_error(text.c_str());
    return 0;
}

void report_message(MessageNumber number) {
    report_error(message_text(number));
}

bool report(bool condition, MessageNumber number) {
    if (condition) report_message(number);
    return condition;
}

void notice_open(const char* text) {
    ++g_report.notice_depth;
    if (g_report.hooks.notice_open) {
        g_report.hooks.notice_open(text);
    } else {
        g_report.notices.emplace_back(text);
    }
}

void notice_close() {
    // A close without an open leaves the depth at 0, but the hook still runs.
    if (g_report.notice_depth > 0) --g_report.notice_depth;
    if (g_report.hooks.notice_close) g_report.hooks.notice_close();
}

void write_standard_error(const char* text) {
    // Standard error is often the terminal, which may have stopped reading:
    // the program must still end.
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    // The flags belong to the open file, which other processes may share, so they are put back at
    // the end.
    if (flags >= 0) fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
    size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = write(STDERR_FILENO, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            struct pollfd p = {STDERR_FILENO, POLLOUT, 0};
            // The limit is for each wait, not the whole text. On a timeout w is still -1, so the
            // loop ends and the rest is dropped.
            if (poll(&p, 1, kStderrWaitMs) > 0) continue;
        }
        if (w <= 0) break;
        text += w;
        n -= static_cast<size_t>(w);
    }
    if (flags >= 0) fcntl(STDERR_FILENO, F_SETFL, flags);
}
