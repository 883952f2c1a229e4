// The printer stream behind handle 4: TOQ_PRINTER (a path to append to, or
// "|command" to pipe into), else "|lp" when lp is on the PATH, else TOQ.PRN in
// the current directory. Opened by the first write to handle 4; bytes go out
// exactly as given.
//
// A printer never holds the editor: while it takes nothing, the editor waits
// in short slices that serve signals (an ending one rescues and ends the
// program as anywhere else) and read the keys typed meanwhile. Esc halts the
// job: nothing more waits for the printer, and a command is ended. Other
// keys are dropped, as printing drops them.
#pragma once
#include <cstdint>

bool is_printer_name(const char* name);  // "LST:", the device that gives handle 4

// write_block's work for handle 4: 1 when every byte went out, else 0 and
// the job is marked failed.
int printer_write(const uint8_t* buf, uint32_t count);

// A printer command that has all its input gets this long to end before it
// is stopped.
constexpr int kPrinterExitWaitMs = 10000;

// Esc read by the caller: the job is halted (see printer_close).
void printer_halt();

// Ends the job: the pipe is closed and the command waited for, at most
// kPrinterExitWaitMs. Esc halts the job there too. A halted job's command
// gets a moment to end by itself and is then stopped. True when everything
// went out and the command succeeded; *halted, when given, tells whether
// the job was halted. The next write starts a new job.
bool printer_close(bool* halted = nullptr);
