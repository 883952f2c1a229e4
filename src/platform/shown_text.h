// Text written to the terminal outside the editor's screen (standard error,
// the command line's messages) that may hold names from outside: a file name
// or an argument can carry control sequences that would set the window title,
// wipe the report or move the cursor. Its control bytes are shown instead.
#pragma once
#include <cstddef>

// Every byte of text as it is, except control bytes (00h-1Fh, 7Fh), UTF-8
// C1 controls (U+0080-U+009F) and bytes that are no UTF-8, which become \xHH.
constexpr size_t kShownPerByte = 4;  // the most one byte can become
// Writes it into out (size bytes with the NUL); an escape or a character that
// does not fit is left out whole. The bytes written, the NUL not counted.
// Async-signal-safe.
size_t shown_text(const char* text, char* out, size_t size);
