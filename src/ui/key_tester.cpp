// `toq --keys`: plain lines on the terminal, below a header that a scrolling
// region keeps in place. Items that are no key (replies, releases, modifier
// keys on their own) are shown too, so nothing the terminal sends is hidden.
#include "ui/key_tester.h"

#include <cstdio>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/keycodes.h"

namespace {

constexpr int kHeaderRows = 4;
constexpr int kShownBytes = 16;

void write_text(const std::string& s) {
    term_write(s.data(), s.size());
}

// The key as the editor shows it: "<Esc>", "^S", "a", "<alt-A>", "<F1>".
std::string key_text(KeyCode code) {
    if (code == KEY_NONE) return "(no KeyCode)";
    if (code == KEY_ESC) return ESC_KEY_TEXT;
    if (code < 0x20) return std::string("^") + static_cast<char>(code + 0x40);
    if (code < 0x7F) return std::string(1, static_cast<char>(code));
    std::string s = "<";
    for (const char* p = key_name(code); *p != '\0'; ++p) s += cp437_utf8(static_cast<uint8_t>(*p));
    return s + ">";
}

std::string hex_bytes(const KeyEvent& e) {
    std::string s;
    char buf[4];
    const int n = e.len < kShownBytes ? e.len : kShownBytes;
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", e.bytes[i]);
        s += buf;
    }
    if (e.len > kShownBytes) s += "...";
    return s;
}

std::string event_line(const KeyEvent& e) {
    char buf[160];
    if (!e.is_key) {
        std::snprintf(buf, sizeof buf, "%-51s %s\r\n", hex_bytes(e).c_str(),
                      "not a key (a reply or release): ignored");
        return buf;
    }
    const KeyCode code = key_code_of(e.word);
    std::snprintf(buf, sizeof buf, "%-51s %04Xh  %02Xh   %s\r\n", hex_bytes(e).c_str(), e.word,
                  code, key_text(code).c_str());
    return buf;
}

void show_header() {
    int rows = 0, cols = 0;
    term_size(&rows, &cols);
    char region[32];
    std::snprintf(region, sizeof region, "\x1b[%d;%dr\x1b[%d;1H", kHeaderRows + 1,
                  rows > kHeaderRows + 1 ? rows : kHeaderRows + 2, kHeaderRows + 1);
    write_text(
        "\x1b[H\x1b[2J"
        "TOQ key tester: press keys to see what this terminal sends.\r\n"
        "Press Esc twice in a row to leave.\r\n\r\n"
        "bytes sent                                          word   KeyCode and name");
    write_text(region);
}

}  // namespace

int run_key_tester() {
    if (!term_begin()) {
        std::fprintf(stderr, "toq --keys needs a terminal\n");
        return 1;
    }
    show_header();
    int escapes = 0;
    while (escapes < 2) {
        KeyEvent e;
        read_key_event(&e);
        write_text(event_line(e));
        if (!e.is_key) continue;
        escapes = key_code_of(e.word) == KEY_ESC ? escapes + 1 : 0;
    }
    write_text("\x1b[r");  // the whole screen scrolls again
    term_end();
    return 0;
}
