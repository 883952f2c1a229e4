// What the lower layers must show the user: the centred error box and the
// small "Swapping" notice. The toolkit installs the real windows; until then,
// and in tests that run a layer alone, every message is recorded instead.
#pragma once
#include <string>
#include <vector>

struct ReportHooks {
    void (*error_box)(const char* text) = nullptr;    // shows, beeps, waits for a key
    void (*notice_open)(const char* text) = nullptr;  // a small window left open
    void (*notice_close)() = nullptr;
};

struct ReportState {
    ReportHooks hooks;
    std::vector<std::string> errors;   // recorded when no error box is installed
    std::vector<std::string> notices;  // recorded when no notice window is installed
    int notice_depth = 0;
};

ReportState& report_state();
void reset_report();  // back to recording, with nothing recorded
void set_report_hooks(const ReportHooks& hooks);

// The ten numbered messages every Part shares ("too many lines in file", ...).
const char* message_text(int number);

void report_error(const char* text);
void report_message(int number);  // report_error(message_text(number))
void notice_open(const char* text);
void notice_close();

// The text on standard error, unbuffered; async-signal-safe (a crash's report).
void write_standard_error(const char* text);
