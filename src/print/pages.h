// Sending the loaded text to the printer page by page: top and bottom
// margins, the header with name, title, page number, date and time, the left
// margin and line numbers, lines cut at the page width.
#pragma once
#include <cstdint>

constexpr int kPrinterStringBytes = 42;  // a decoded setup or reset string

struct PageSetup {
    int header = 1;  // "print header"
    int line_numbers = 1;
    int height = 66, width = 80;
    int top = 3, bottom = 3, left = 10;
    const char* name = "";   // the file's name, in the header
    const char* title = "";  // centred in the header
    uint8_t setup_bytes[kPrinterStringBytes] = {};
    int setup_count = 0;
    uint8_t reset_bytes[kPrinterStringBytes] = {};
    int reset_count = 0;
};

// The page values from the settings (clamped to their ranges, for values
// that come unchecked from TOQ.CFG) and the printer strings decoded.
PageSetup page_setup_from_settings(const char* name, const char* title);

enum PrintEnd { kPrintDone, kPrintHalted, kPrintFailed };

// Prints the current file from its Top; Esc (read between characters) halts
// it with the reset string and a form feed. kPrintFailed when the printer
// stream refused bytes, or Esc halted it while it took none (printing stops
// there; printer_close tells which).
PrintEnd print_text(const PageSetup& page);
