// Paragraph's refill of a text held in host memory: lines joined at soft
// line ends with one blank and broken at the last blank past the right
// margin. The edits are made in a gap buffer at the place being worked on,
// so every byte moves a bounded number of times, whatever the text's size;
// the store then takes the result in one replacement.
#pragma once
#include <cstdint>
#include <vector>

#include "store/store.h"

struct ReflowText {
    int left = 1;
    int right = 65;
    LineBreak line_break{{kLf, 0}, 1};
    // In: the bytes from the start of the range's first line through the
    // range's end, then the byte after the range. Out: the refilled bytes of
    // the same span, without that last byte.
    std::vector<uint8_t> text;
    uint32_t start = 0;  // where the range begins in text
    // Indices into text of positions to keep on their characters, moved as
    // the edits move them (to the start of a deletion that takes theirs,
    // after an insertion at them).
    std::vector<uint32_t> marks;
};

void reflow_text(ReflowText& r);
