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

// The ten numbered messages.
enum MessageNumber {
    kMsgTooManyLines = 0,         // "too many lines in file"
    kMsgOutOfSwap = 1,            // "out of swap space"
    kMsgNoOtherFile = 2,          // "must have Other file loaded to use Bridge"
    kMsgNoUserPrograms = 3,       // "no User programs are installed"
    kMsgDestinationInSource = 4,  // "destination lies inside source"
    kMsgConfigWrite = 5,          // "error writing TOQ.CFG file"
    kMsgHelpOpen = 6,             // "error opening TOQ.HLP file"
    kMsgNoHelp = 7,               // "no help for this subject"
    kMsgHelpRead = 8,             // "error reading from help file "
    kMsgHelpDamaged = 9,          // "help file is damaged"
};
const char* message_text(int number);  // "" for a number outside 0 to 9

// The one way to show a message: the error box once the toolkit installed
// it, recorded before that and in tests of a layer alone.
void report_error(const char* text);
// report_error of the formatted text; 0, so that an operation failing with
// it ends in `return report_errorf(...)`.
[[gnu::format(printf, 1, 2)]] int report_errorf(const char* format, ...);
void report_message(MessageNumber number);  // report_error(message_text(number))
// report_message when condition holds; condition, so a caller can test and
// report in one step.
bool report(bool condition, MessageNumber number);
void notice_open(const char* text);
void notice_close();

// The text on standard error, unbuffered; async-signal-safe (a crash's report).
void write_standard_error(const char* text);
