// A plain model of a text's lines for the store's unit tests: where each line
// starts, and whether a position designates the byte it should, with the line
// and offset the line table gives that byte.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/store.h"

// Line starts of text followed by its end-of-text mark: CR LF, a lone CR
// and a lone LF each end a line.
inline std::vector<uint32_t> model_line_starts(const std::string& text) {
    std::vector<uint32_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i) {
        bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if ((text[i] == '\r' && !pair) || text[i] == '\n')
            starts.push_back(static_cast<uint32_t>(i + 1));
    }
    return starts;
}

// p designates byte `index` of the current slot's text (the mark is index
// text.size()), with the right line and offset; starts from model_line_starts.
inline ::testing::AssertionResult designates(const TextPos& p, const std::vector<uint32_t>& starts,
                                             uint32_t index) {
    int64_t got = logical_index(p) - logical_index(cur_pos(kTop));
    if (got != index)
        return ::testing::AssertionFailure() << "at byte " << got << ", expected " << index;
    size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), index) -
                                      starts.begin()) -
                  1;
    if (p.line != line || p.offset != index - starts[line]) {
        return ::testing::AssertionFailure()
               << "line " << p.line << " offset " << p.offset << ", expected " << line << " "
               << index - starts[line];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult designates(const TextPos& p, const std::string& text,
                                             uint32_t index) {
    return designates(p, model_line_starts(text), index);
}

// Index i, or the CR before it when i is the LF of a CR LF pair: positions
// never stand between the two.
inline uint32_t on_char(const std::string& text, uint32_t i) {
    return i > 0 && i < text.size() && text[i] == '\n' && text[i - 1] == '\r' ? i - 1 : i;
}

inline bool is_unset(const TextPos& p) {
    return p.addr == 0 && p.paged == 0 && p.line == 0 && p.offset == 0 && p.swap_offset == 0;
}

// A text of numbered lines, mostly CR LF, with lone CRs, lone LFs and tabs
// among them, so that every line is told from its neighbours.
inline std::string numbered_lines(uint32_t lines, uint32_t width) {
    std::string t;
    for (uint32_t i = 0; i < lines; ++i) {
        std::string line = "line " + std::to_string(i) + (i % 7 == 3 ? "\tx\ny" : "");
        while (line.size() < width) line += static_cast<char>('a' + (line.size() + i) % 26);
        t += line + (i % 11 == 5 ? "\r" : "\r\n");
    }
    return t;
}

// Lines "line N......" of about 64 bytes with the given end, to at least
// bytes in all: short enough for a 64 KB block's line table to hold them.
inline std::string sized_lines(size_t bytes, const char* end) {
    std::string t;
    for (int i = 0; t.size() < bytes; ++i)
        t += "line " + std::to_string(i) + std::string(56, '.') + end;
    return t;
}
