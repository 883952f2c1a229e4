// The refill in a gap buffer: the bytes before the place being worked on lie
// before the gap, the rest after it, the byte after the range last. The
// steps are those of an edit through the store at that place; only their
// cost differs.
#include "commands/reflow.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "store/cells.h"

namespace {

bool is_blank(uint8_t c) {
    return c == ' ' || c == '\t';
}

struct Gap {
    std::vector<uint8_t> buf;
    size_t g0 = 0;  // the place: the first byte after the gap is buf[g1]
    size_t g1 = 0;
    std::vector<uint32_t>* marks = nullptr;

    uint8_t at() const { return buf[g1]; }
    uint8_t ahead(size_t i) const { return buf[g1 + i]; }
    // Range bytes after the place (the byte after the range not counted).
    size_t rest() const { return buf.size() - g1 - 1; }

    // n bytes from after the gap to before it.
    void pass(size_t n) {
        std::memmove(&buf[g0], &buf[g1], n);
        g0 += n;
        g1 += n;
    }
    // One character on, a CR LF pair being one; false at the end of the text.
    bool step() {
        if (at() == kEot && g1 + 1 == buf.size()) return false;
        pass(at() == kCr && g1 + 1 < buf.size() && ahead(1) == kLf ? 2 : 1);
        return true;
    }
    // The place back to q (q before it).
    void back_to(size_t q) {
        const size_t n = g0 - q;
        g1 -= n;
        g0 = q;
        std::memmove(&buf[g1], &buf[g0], n);
    }
    void insert(const uint8_t* bytes, size_t n) {
        if (g1 - g0 < n) widen(n);
        std::memcpy(&buf[g0], bytes, n);
        for (uint32_t& m : *marks) {
            if (m >= g0) m += static_cast<uint32_t>(n);
        }
        g0 += n;
    }
    void erase_after(size_t n) {
        g1 += n;
        for (uint32_t& m : *marks) {
            if (m > g0) m = m < g0 + n ? static_cast<uint32_t>(g0) : m - static_cast<uint32_t>(n);
        }
    }
    void widen(size_t n) {
        const size_t more = n + buf.size() / 8 + 4096;
        buf.insert(buf.begin() + static_cast<long>(g1), more, 0);
        g1 += more;
    }
    size_t line_start() const {
        size_t i = g0;
        while (i > 0 && !is_eol(buf[i - 1])) --i;
        return i;
    }
    // The display column of the place.
    int column() const {
        int col = 1;
        for (size_t i = line_start(); i < g0;) {
            const CharCells ch = char_cells(std::span<const uint8_t>(&buf[i], g0 - i), col);
            col = ch.next;
            i += ch.size;
        }
        return col;
    }
};

struct Refill {
    Gap g;
    int left;
    int right;
    LineBreak line_break;
    int k = 1;  // display column of the place
    // No break point before the place on its line: none is looked for again
    // until a blank has passed, so a huge line without blanks stays linear.
    bool unbreakable = false;
};

// Breaks the line at the last blank before the place; a word with no blank
// before it (other than the line's indentation) stays where it is.
void break_line(Refill& f) {
    Gap& g = f.g;
    const size_t start = g.line_start();
    auto byte = [&](size_t x) { return x == g.g0 ? g.at() : g.buf[x]; };
    size_t q = g.g0;
    while (q > start && byte(q) != ' ') --q;
    f.unbreakable = byte(q) != ' ' ||
                    std::all_of(&g.buf[start], &g.buf[q], [](uint8_t c) { return is_blank(c); });
    if (!f.unbreakable) {
        g.back_to(q);
        std::vector<uint8_t> brk(f.line_break.bytes, f.line_break.bytes + f.line_break.size);
        brk.insert(brk.end(), static_cast<size_t>(f.left > 2 ? f.left - 2 : 0), ' ');
        g.insert(brk.data(), brk.size());
        if (f.left == 1) g.erase_after(1);  // the blank it broke at
    }
    f.k = g.column();
}

// The place on a line end inside the range: the next line joins the
// paragraph with one blank between, or the paragraph ends there. An empty
// line is never a soft line end, so runs of empty lines survive.
void soft_line_end(Refill& f) {
    Gap& g = f.g;
    if (g.line_start() == g.g0) return;  // an empty line: left as it is
    const size_t eol = g.at() == kCr && g.ahead(1) == kLf ? 2 : 1;
    size_t q = eol;
    while (q < g.rest() && g.ahead(q) == ' ') ++q;
    if (q >= g.rest() || is_eol(g.ahead(q)) || g.ahead(q) == kEot) {
        g.pass(q);
        f.k = g.column();
        return;
    }
    if (q > eol) --q;  // one of the next line's leading blanks stays as the gap
    const bool blank_before = g.buf[g.g0 - 1] == ' ';
    g.erase_after(q);
    if (is_blank(g.at()) || blank_before) return;
    const uint8_t blank = ' ';
    g.insert(&blank, 1);
    f.k += 1;
}

}  // namespace

void reflow_text(ReflowText& r) {
    Refill f{Gap{std::move(r.text), 0, 0, &r.marks}, r.left, r.right, r.line_break};
    Gap& g = f.g;
    g.g0 = g.g1 = r.start;
    while (g.rest() > 0 && is_eol(g.at())) g.step();
    f.k = g.column();
    while (g.rest() > 0) {
        if (is_eol(g.at())) {
            soft_line_end(f);
            if (g.rest() == 0) break;
        }
        if (g.at() == ' ') f.unbreakable = false;
        if (f.k > f.right && !f.unbreakable) break_line(f);
        if (g.rest() == 0) break;  // the break took the range's last blank
        // A character of several bytes (UTF-8) is stepped over whole.
        const CharCells ch = char_cells(std::span<const uint8_t>(&g.buf[g.g1], g.rest() + 1), f.k);
        f.k = ch.next;
        if (ch.size > 1 && !is_eol(g.at())) {
            g.pass(std::min<size_t>(static_cast<size_t>(ch.size), g.rest()));
        } else if (!g.step()) {
            break;
        }
    }
    // The span: before the gap, then after it but for the byte after the range.
    g.buf.erase(g.buf.begin() + static_cast<long>(g.g0), g.buf.begin() + static_cast<long>(g.g1));
    g.buf.pop_back();
    r.text = std::move(g.buf);
}
