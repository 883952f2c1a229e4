// The printer stream behind handle 4: TOQ_PRINTER (a path to append to, or
// "|command" to pipe into), else "|lp" when lp is on the PATH, else TOQ.PRN in
// the current directory. Opened by the first write to handle 4; bytes go out
// exactly as given.
#pragma once
#include <cstdint>

bool is_printer_name(const char* name);  // "LST:", the device that gives handle 4

// write_block's work for handle 4: 1 when every byte went out, else 0 and
// the job is marked failed.
int printer_write(const uint8_t* buf, uint32_t count);

// Ends the job (the pipe is closed and the command waited for); true when
// everything went out and the command succeeded. The next write starts a new
// job.
bool printer_close();
