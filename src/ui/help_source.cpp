// Compiles the help source into TOQ.HLP: parses pages, checks every limit
// the viewer relies on, packs runs of a character as FEh n c and lays out
// the index and the pages.
#include "ui/help_source.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ui/help_file.h"

namespace {

// One page as parsed, before any limit is checked. parse_pages fills it, check_page judges it and
// build_help_file lays it out; header_line is kept so that a later refusal can still point at the
// page's own header.
struct SourcePage {
    char subject = 0;
    int number = 0;
    int header_line = 0;
    std::vector<std::string> lines;
    std::vector<int> line_numbers;
};

// The first reason to refuse the source; failed() copies it into the result.
struct Failure {
    int line = 0;
    std::string why;
};

// "== X N ...": false when the header is malformed.
bool parse_header(const std::string& text, char* subject, int* number) {
    // The letter is at index 3 and the number starts at 5, so "== A 1", six characters, is the
    // shortest header. The caller has already matched the "==".
    if (text.size() < 6 || text[2] != ' ' || text[4] != ' ') return false;
    const char s = text[3];
    if (s <= ' ' || s > '~') return false;
    size_t i = 5;
    int n = 0;
    // Stopping once n reaches 1000 keeps n to four digits, so it cannot overflow. In "== A 12345"
    // the 5 is left over and the test below refuses it as no space; 1234 passes here and is left
    // to check_page.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000) {
        n = n * 10 + (text[i] - '0');
        ++i;
    }
    if (i == 5 || (i < text.size() && text[i] != ' ')) return false;
    *subject = s;
    *number = n;
    return true;
}

// Returns the reason to refuse a page line, empty when it is fine. Keeping to ASCII also means FEh
// and FFh never occur in the text, so in the packed page they can only be the run mark and the
// line end.
std::string check_line(const std::string& text) {
    for (unsigned char c : text) {
        if (c < ' ' || c > '~') return "only printable ASCII characters may be used";
        if (c == '%') return "a \"%\" would start a format directive";
    }
    // Counts the characters as written, directives included, so a line can be refused here
    // although its visible width is small.
    if (static_cast<int>(text.size()) > kHelpLineMax)
        return "longer than " + std::to_string(kHelpLineMax) + " characters";
    return "";
}

bool parse_pages(const std::string& source, std::vector<SourcePage>* pages, Failure* error) {
    std::istringstream in(source);
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Tested before anything else and after n has grown: a comment may stand inside a page
        // without becoming part of it, and reported line numbers still match the source.
        if (!text.empty() && text[0] == '#') continue;
        if (text.rfind("==", 0) == 0) {
            SourcePage p;
            if (!parse_header(text, &p.subject, &p.number)) {
                *error = {n, "a page header is \"== letter number\""};
                return false;
            }
            p.header_line = n;
            pages->push_back(p);
            continue;
        }
        if (pages->empty()) {
            if (text.find_first_not_of(' ') == std::string::npos) continue;
            *error = {n, "text before the first page header"};
            return false;
        }
        if (std::string why = check_line(text); !why.empty()) {
            *error = {n, why};
            return false;
        }
        pages->back().lines.push_back(text);
        pages->back().line_numbers.push_back(n);
    }
    // Only blank lines at a page's end go; those inside it count towards its height. A page left
    // with no lines is refused later by check_page.
    for (SourcePage& p : *pages) {
        while (!p.lines.empty() && p.lines.back().find_first_not_of(' ') == std::string::npos) {
            p.lines.pop_back();
            p.line_numbers.pop_back();
        }
    }
    return true;
}

int page_width(const SourcePage& p) {
    int width = 0;
    for (const std::string& line : p.lines) width = std::max(width, help_visible_width(line));
    return width;
}

// before holds the pages ahead of p, so the second of two equal pages is the one reported. The
// range 1 to 127 also lets the number fit its index byte.
std::string check_page(const SourcePage& p, const std::vector<SourcePage>& before) {
    if (p.number < 1 || p.number > 127) return "page numbers run from 1 to 127";
    for (const SourcePage& q : before) {
        if (q.subject == p.subject && q.number == p.number)
            return "a second page " + std::to_string(p.number) + " of subject \"" + p.subject +
                   "\" (the first is at line " + std::to_string(q.header_line) + ")";
    }
    const int height = static_cast<int>(p.lines.size());
    const int width = page_width(p);
    if (height < kHelpMinSize || height > kHelpMaxHeight)
        return "the page has " + std::to_string(height) + " lines; a page has 2 to 25";
    if (width < kHelpMinSize || width > kHelpMaxWidth)
        return "the page is " + std::to_string(width) + " columns wide; a page has 2 to 80";
    // The stricter limit: 23 lines pass the test above and are refused here.
    if (height > kHelpFitHeight || width > kHelpFitWidth)
        return "the page's window would not fit the 80 x 24 screen (at most " +
               std::to_string(kHelpFitHeight) + " lines of " + std::to_string(kHelpFitWidth) +
               " columns)";
    return "";
}

// Low byte first. The two bytes must already exist in out, and value must fit 16 bits.
void put_word(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Runs of four or more of one character become FEh n c.
void put_packed_line(std::vector<uint8_t>& out, const std::string& line) {
    size_t i = 0;
    while (i < line.size()) {
        size_t j = i;
        while (j < line.size() && line[j] == line[i] && j - i < 255) ++j;
        const size_t run = j - i;
        // Three equal characters take three bytes either way, so packing gains only from four on.
        // "ab-----" becomes 61h 62h FEh 05h 2Dh FFh.
        if (run >= 4) {
            out.push_back(kHelpRun);
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(static_cast<uint8_t>(line[i]));
        } else {
            out.insert(out.end(), line.begin() + static_cast<long>(i),
                       line.begin() + static_cast<long>(j));
        }
        i = j;
    }
    out.push_back(kHelpLineEnd);
}

HelpBuild failed(HelpBuild& b, const Failure& f) {
    b.bytes.clear();
    b.error = f.why;
    b.error_line = f.line;
    return b;
}

}  // namespace

// "@c[2]Hi" is 2 wide, as the colour switch fills nothing; "@[3,ab]" is 6, three times two
// characters.
int help_visible_width(const std::string& line) {
    int width = 0;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        if (line[i] != '@') {
            ++width;
            ++i;
            continue;
        }
        if (i + 1 >= n) return width + 1;
        const char kind = line[i + 1];
        if (kind == '@') {
            ++width;
            i += 2;
        } else if (kind == '[' || kind == 'c') {
            // "@[" collects up to "]"; "@c" takes one character, then collects.
            const size_t from = i + (kind == '[' ? 2 : 3);
            // A line ending in "@c" puts from beyond n; without the min, n - from would wrap round
            // to a huge unsigned value.
            const size_t close = line.find(']', std::min(from, n));
            if (close == std::string::npos) return width + static_cast<int>(n - std::min(from, n));
            if (kind == '[') {
                const std::string item = line.substr(from, close - from);
                const size_t comma = item.find(',');
                if (comma != std::string::npos) {
                    int count = 0;
                    // The cap keeps a long row of digits from overflowing count. With no digits
                    // the count stays 0 and the item adds no width.
                    for (size_t k = 0; k < comma && item[k] >= '0' && item[k] <= '9'; ++k)
                        count = std::min(count * 10 + (item[k] - '0'), 100000);
                    width += count * static_cast<int>(item.size() - comma - 1);
                }
            }
            i = close + 1;
        } else {
            width += 2;
            i += 2;
        }
    }
    return width;
}

HelpBuild build_help_file(const std::string& source) {
    HelpBuild b;
    std::vector<SourcePage> pages;
    Failure f;
    if (!parse_pages(source, &pages, &f)) return failed(b, f);
    if (pages.empty()) return failed(b, {1, "the source holds no pages"});
    if (static_cast<int>(pages.size()) > kHelpIndexEntries) {
        return failed(b, {pages[kHelpIndexEntries].header_line,
                          "page " + std::to_string(kHelpIndexEntries + 1) + "; the index holds " +
                              std::to_string(kHelpIndexEntries)});
    }
    // The index is reserved first, so page offsets count from the file's start and the first page
    // lies at 280 (bytes 18h 01h in its entry). Unused entries stay zero.
    b.bytes.assign(kHelpIndexBytes, 0);
    for (size_t k = 0; k < pages.size(); ++k) {
        const SourcePage& p = pages[k];
        const std::vector<SourcePage> before(pages.begin(), pages.begin() + static_cast<long>(k));
        if (std::string why = check_page(p, before); !why.empty()) {
            return failed(b, {p.header_line, why});
        }
        const size_t offset = b.bytes.size();
        b.bytes[k * kHelpEntryBytes] = static_cast<uint8_t>(p.subject);
        b.bytes[k * kHelpEntryBytes + 1] = static_cast<uint8_t>(p.number);
        // The mask loses nothing in a finished file: a page can start at 10000h at most, when the
        // one before ended exactly there, and then its own header fails the size test below.
        put_word(b.bytes, k * kHelpEntryBytes + 2, static_cast<uint32_t>(offset & 0xFFFF));
        // The header must have its room before put_word fills it; the packed lines are then
        // appended after it.
        b.bytes.resize(offset + kHelpHeaderBytes);
        put_word(b.bytes, offset, static_cast<uint32_t>(p.lines.size()));
        put_word(b.bytes, offset + 2, static_cast<uint32_t>(page_width(p)));
        for (const std::string& line : p.lines) put_packed_line(b.bytes, line);
        if (b.bytes.size() > kHelpAddressable) {
            return failed(b, {p.header_line, "the page ends past the first 64 KB of the file"});
        }
    }
    b.pages = static_cast<int>(pages.size());
    return b;
}
