#include "platform/report.h"

#include <unistd.h>

#include <cstring>

namespace {
ReportState g_report;

const char* const kMessages[10] = {
    "too many lines in file",
    "out of swap space",
    "must have Other file loaded to use Bridge",
    "no User programs are installed",
    "destination lies inside source",
    "error writing TOQ.CFG file",
    "error opening TOQHELP.TXT file",
    "no help for this subject",
    "error reading from help file ",
    "help file is damaged",
};
}  // namespace

ReportState& report_state() { return g_report; }

void reset_report() { g_report = ReportState{}; }

void set_report_hooks(const ReportHooks& hooks) { g_report.hooks = hooks; }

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

void report_message(int number) { report_error(message_text(number)); }

void notice_open(const char* text) {
    ++g_report.notice_depth;
    if (g_report.hooks.notice_open) {
        g_report.hooks.notice_open(text);
    } else {
        g_report.notices.emplace_back(text);
    }
}

void notice_close() {
    if (g_report.notice_depth > 0) --g_report.notice_depth;
    if (g_report.hooks.notice_close) g_report.hooks.notice_close();
}

void write_standard_error(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = write(STDERR_FILENO, text, n);
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}
