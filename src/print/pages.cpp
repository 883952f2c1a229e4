// The page layout of a printed file. Every line goes out as its bytes and LF
// CR, every page ends with a form feed; output is gathered and written to the
// printer stream in large pieces.
#include "print/pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/progress.h"
#include "print/escape.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/store.h"
#include "store/textpos.h"
#include "ui/keycodes.h"
#include "ui/keys.h"

namespace {

constexpr uint8_t kFormFeed = 12;
constexpr int kMaxWidth = 230;
// Margin, number and the text's columns: room for the widest line any
// settings can make (a margin of 99 and a page of 230).
constexpr int kLineBytes = 99 + 7 + kMaxWidth + 1;
constexpr int kNumberWidth = 7;  // "%5u", a blank, and the text one further

struct Printer {
    uint8_t out[8192];
    int used = 0;
    bool failed = false;

    void flush() {
        if (used > 0 && !failed && !write_block(kPrinterHandle, out, static_cast<uint32_t>(used))) {
            failed = true;
        }
        used = 0;
    }
    void send(const uint8_t* bytes, int n) {
        for (int i = 0; i < n; ++i) {
            if (used == static_cast<int>(sizeof out)) flush();
            out[used++] = bytes[i];
        }
    }
    void send_text(const char* text, int n) { send(reinterpret_cast<const uint8_t*>(text), n); }
    void end_line() { send_text("\n\r", 2); }
    void form_feed() { send(&kFormFeed, 1); }
};

struct PrintRun {
    const PageSetup& page;
    Printer& printer;
    char date[9];
    char time[9];
    unsigned page_number = 1;
    unsigned line_number = 1;
    int line_count = 0;
};

// Copies text into line from column at, never past the line's width.
void place_text(char* line, int width, int at, const char* text) {
    for (int i = 0; text[i] != '\0' && at + i < width; ++i) {
        if (at + i >= 0) line[at + i] = text[i];
    }
}

void send_header(PrintRun& r) {
    const PageSetup& p = r.page;
    for (int i = 0; i < p.top; ++i) r.printer.end_line();
    r.line_count = p.top + 1;
    if (!p.header) return;
    char line[kMaxWidth + 1];
    const int width = p.width - 1;  // the header ends at column width - 2
    std::memset(line, ' ', sizeof line);
    place_text(line, width, 0, "Listing of:");
    place_text(line, width, 12, p.name);
    place_text(line, width, (p.width - static_cast<int>(std::strlen(p.title))) / 2, p.title);
    char number[16];
    const int n = std::snprintf(number, sizeof number, "Page %3u", r.page_number);
    place_text(line, width, width - n, number);
    r.printer.send_text(line, width);
    r.printer.end_line();
    char when[24];
    const int m = std::snprintf(when, sizeof when, "%s  %s", r.date, r.time);
    r.printer.send_text(when, m);
    r.printer.end_line();
    r.printer.end_line();
    r.line_count += 3;
}

bool is_control(uint8_t c) {
    return c < 32 || c == 127;
}

// The n bytes of the character at p, as the text holds them.
void copy_character(const TextPos& p, int n, char* out) {
    TextPos q = p;
    LocalTrack track(&q);
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<char>(pos_byte(q));
        next_char(&q);
    }
}

// Esc waiting at the keyboard; other keys are dropped.
bool esc_pressed() {
    if (!key_waiting()) return false;
    return read_raw_key(nullptr, 0, 0) == KEY_ESC;
}

void end_job(PrintRun& r) {
    r.printer.send(r.page.reset_bytes, r.page.reset_count);
    r.printer.form_feed();
    r.printer.flush();
}

// The margin and the line number (or its blanks) in front of a line.
int line_prefix(PrintRun& r, char* line, bool starts_text_line) {
    const PageSetup& p = r.page;
    std::memset(line, ' ', static_cast<size_t>(p.left));
    int at = p.left;
    if (!p.line_numbers) return at;
    if (starts_text_line) {
        char number[16];
        std::snprintf(number, sizeof number, "%5u ", r.line_number++ % 100000);
        std::memcpy(line + at, number, 6);
    } else {
        std::memset(line + at, ' ', 6);
    }
    line[at + 6] = ' ';
    return at + kNumberWidth;
}

// One output line from Current: false when Esc halted the printing. Tabs
// are expanded; line ends and other control characters are stepped over
// without a column, so a text line that fills the page exactly takes one
// output line.
bool print_line(PrintRun& r) {
    notice_progress();
    // Columns count cells (a UTF-8 character is one or two, whatever its
    // bytes); each column holds at most one character's bytes.
    char line[kLineBytes * kMaxCharBytes];
    TextPos& cur = cur_pos(kCurrent);
    const int start = line_prefix(r, line, cur.offset == 0);
    int at = start;   // bytes in line
    int col = start;  // columns they take
    for (;;) {
        if (esc_pressed()) return false;
        const uint8_t c = pos_byte(cur);
        const CharCells ch = cells_at(cur, col - start + 1);
        if (!is_control(c)) {
            // A line takes one character at least, so that margins wider
            // than the page still print the text.
            if (col >= r.page.width && col > start) break;
            copy_character(cur, ch.size, line + at);
            at += ch.size;
            col += ch.cells;
        } else if (c == kTab) {
            // To the display's tab stops, counted from the line's first
            // text column; blanks past the page width are not printed.
            const int stop = start + ch.next - 1;
            for (; col < stop && col < r.page.width; ++col) line[at++] = ' ';
        } else if (c == kFormFeed) {
            r.line_count = r.page.height;
            next_char(&cur);
            break;
        }
        if (!step_over(&cur, ch) || cur.offset == 0) break;
    }
    r.printer.send_text(line, at);
    r.printer.end_line();
    ++r.line_count;
    return true;
}

int clamp_setting(uint16_t value, int low, int high) {
    return std::clamp(static_cast<int>(value), low, high);
}

}  // namespace

PageSetup page_setup_from_settings(const char* name, const char* title) {
    const SetupValues& s = setup();
    PageSetup p;
    p.header = s.print_header != 0;
    p.line_numbers = s.print_line_nos != 0;
    p.height = clamp_setting(s.page_height, 10, 200);
    p.width = clamp_setting(s.page_width, 10, kMaxWidth);
    p.top = clamp_setting(s.top_margin, 0, 99);
    p.bottom = clamp_setting(s.bottom_margin, 0, 99);
    p.left = clamp_setting(s.left_margin, 0, 99);
    p.name = name ? name : "";
    p.title = title ? title : "";
    p.setup_count =
        decode_escapes(s.setup_string, sizeof s.setup_string, p.setup_bytes, kPrinterStringBytes);
    p.reset_count =
        decode_escapes(s.reset_string, sizeof s.reset_string, p.reset_bytes, kPrinterStringBytes);
    return p;
}

PrintEnd print_text(const PageSetup& page) {
    Printer printer;
    PrintRun r{page, printer, {}, {}};
    date_text(r.date);
    time_text(r.time);
    printer.send(page.setup_bytes, page.setup_count);
    send_header(r);
    for (;;) {
        if (r.line_count > page.height - page.bottom) {
            printer.form_feed();
            ++r.page_number;
            send_header(r);
        }
        if (!print_line(r)) {
            printer_halt();  // the last bytes need not wait for a printer that takes none
            end_job(r);
            return printer.failed ? kPrintFailed : kPrintHalted;
        }
        if (printer.failed) return kPrintFailed;
        if (at_text_end(&cur_pos(kCurrent))) {
            end_job(r);
            return printer.failed ? kPrintFailed : kPrintDone;
        }
    }
}
