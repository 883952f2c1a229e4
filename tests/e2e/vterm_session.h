// End-to-end harness: a program on a pty inside libvterm (an in-process
// terminal), keys written as the bytes a terminal sends, every cell, colour,
// the cursor and the terminal modes read back, and every byte the program wrote.
// Rows and columns are 1-based throughout, as on the program's own screen.
#pragma once
#include <sys/types.h>
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setup_values.h"

namespace e2e {

// Generous: a sanitizer build on a busy two-core machine starts slowly. Waits
// end as soon as their condition holds, so this costs nothing when all is well.
constexpr int kTimeoutMs = 10000;

struct Color {
    enum Kind : uint8_t { Default, Indexed, Rgb };
    Kind kind = Default;
    uint8_t index = 0;  // palette index when Indexed
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};
Color default_color();
Color indexed(int index);
Color rgb(int r, int g, int b);
Color pc_fg(int pc);  // a PC colour (0-15) as the terminal shows it in the foreground
Color pc_bg(int pc);  // and in the background
std::string describe(const Color& c);            // "default", "idx 4", "rgb 01 02 03"
void PrintTo(const Color& c, std::ostream* os);  // GoogleTest shows describe(c)

struct Cell {
    std::string text = " ";  // the cell's characters as UTF-8; " " when blank
    char32_t ch = U' ';      // first code point; U' ' when blank
    int width = 1;           // 2 for a wide character; its right half has width 0
    Color fg, bg;
    bool bold = false, underline = false, italic = false, blink = false, reverse = false,
         strike = false;
};

struct Pos {
    int row = 0, col = 0;
    bool operator==(const Pos&) const = default;
};
void PrintTo(const Pos& p, std::ostream* os);  // "row 5, col 10"

struct VtermSession {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    int fd = -1;     // pty master, non-blocking
    pid_t pid = -1;  // the program
    int rows = 0, cols = 0;
    bool eof = false;     // every slave side closed (read gave EIO or 0)
    bool reaped = false;  // waitpid has collected the program
    int wait_status = 0;  // raw waitpid status once reaped
    // Terminal properties as the program set them (settermprop).
    bool cursor_visible = true;
    bool cursor_blink = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;  // or _UNDERLINE, _BAR_LEFT
    bool altscreen = false;
    int bells = 0;
    std::string output;   // every byte the program wrote, in order
    size_t mark = 0;      // see set_mark
    std::string pending;  // bytes for the pty not yet written (keys, libvterm's replies)
    bool writing = false;

    VtermSession() = default;
    VtermSession(const VtermSession&) = delete;
    VtermSession& operator=(const VtermSession&) = delete;
    ~VtermSession();  // kills the program (and its process group) if it still runs
};

// --- environment and scratch space -------------------------------------------

// TERM=xterm-256color, LANG=C.UTF-8, PATH and HOME from this process, and the
// sanitizer options passed through so that the program under test reports the
// same way the test does.
std::vector<std::string> base_env();
void set_env(std::vector<std::string>& env, std::string_view name, std::string_view value);

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};
bool write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);  // "" when it cannot be read

// The bytes of a TOQ.CFG holding v, and that file written into dir.
std::string settings_image(const SetupValues& v);
bool write_settings(const std::string& dir, const SetupValues& v);

// base_env with TOQ and HOME both set to dir.
std::vector<std::string> toq_env(const TempDir& dir);

// --- running ------------------------------------------------------------------

// Runs argv[0] (a path, or a name looked up on this process's PATH) on a new
// pty of rows x cols with exactly the environment env, in cwd (unchanged when
// empty). False when the pty or the fork fails; a program that cannot be
// executed exits with status 127.
bool start(VtermSession& s, const std::vector<std::string>& argv,
           const std::vector<std::string>& env, int rows = 25, int cols = 80,
           const std::string& cwd = "");

// Keys. send writes exact bytes; send_key and send_char go through libvterm's
// keyboard, so they follow the modes the program set (DECKPAM, DECCKM).
// False when the bytes could not be delivered (the program stopped reading).
bool send(VtermSession& s, std::string_view bytes);
bool send_key(VtermSession& s, VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
bool send_char(VtermSession& s, char32_t ch, VTermModifier mod = VTERM_MOD_NONE);
VTermKey fkey(int n);  // F1..F12 (VTERM_KEY_FUNCTION is an int in C++)

// Reads what the program writes for ms milliseconds into the terminal.
// Returns the number of bytes read.
size_t pump(VtermSession& s, int ms);

// Pumps until pred() holds (checked at once and after every read). These are
// the only waits a test needs: never sleep and then assert.
bool wait_until(VtermSession& s, const std::function<bool()>& pred, int timeout_ms = kTimeoutMs);
bool wait_for_text(VtermSession& s, std::string_view text, int timeout_ms = kTimeoutMs);

// Pumps until the program has ended and all it wrote is read. Returns its exit
// status, 128 + the signal number when a signal ended it, or -1 on timeout.
int wait_exit(VtermSession& s, int timeout_ms = kTimeoutMs);
bool send_signal(VtermSession& s, int sig);

// New size for the terminal and the pty (the program gets SIGWINCH).
void resize(VtermSession& s, int rows, int cols);

// --- reading back -------------------------------------------------------------

Cell cell(const VtermSession& s, int row, int col);
std::string row_text(const VtermSession& s, int row);  // trailing blanks dropped
std::vector<std::string> screen_rows(const VtermSession& s);
std::string screen_text(const VtermSession& s);  // rows joined by '\n'
Pos cursor(const VtermSession& s);
// The screen with row numbers and the cursor, for failure messages:
//   ASSERT_TRUE(wait_for_text(s, "Saved")) << dump(s);
std::string dump(const VtermSession& s);

// Bytes the program wrote since the last set_mark (for bytes per keystroke).
void set_mark(VtermSession& s);
size_t bytes_since_mark(const VtermSession& s);

// --- modes left behind --------------------------------------------------------

// What a byte stream leaves set, from the last sequence of each kind in it.
// -1 means the stream never touched it.
struct Modes {
    std::map<int, bool> dec;     // CSI ? n h (true) / l (false), by mode number
    int keypad = -1;             // 1 after ESC = (DECKPAM), 0 after ESC > (DECKPNM)
    int kitty_depth = 0;         // CSI > f u pushes minus CSI < n u pops (not below 0)
    int modify_other_keys = -1;  // CSI > 4 ; n m gives n, CSI > 4 m gives 0
    int cursor_style = -1;       // last DECSCUSR parameter (CSI n SP q)
    int dec_mode(int n) const;   // 1 set, 0 reset, -1 untouched
};
Modes scan_modes(std::string_view bytes);

// bytes with controls made readable for messages: ESC as \e, "\r", "\x07".
std::string visible(std::string_view bytes);

}  // namespace e2e
