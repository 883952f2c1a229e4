// The range prompt. Until it is built it opens nothing and answers as Esc
// does, so that every caller already stops cleanly.
#include "commands/range.h"

int ask_range(int /*row*/, int /*col*/, const char* /*name*/, int /*slot*/, TextPos** start,
              TextPos** end, char /*help_letter*/, Window** prompt) {
    *start = nullptr;
    *end = nullptr;
    *prompt = nullptr;
    return 0;
}
