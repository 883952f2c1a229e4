// The libvterm session: forkpty, the read/feed loop, key encoding through
// libvterm's keyboard, and reading cells, cursor and modes back. libvterm's own
// replies (cursor reports, device attributes) go back to the pty like keys.
#include "vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "palette.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A steady clock keeps a change of the system time from stretching or cutting a wait. Loops fix
// one deadline up front and ask ms_left for the rest each round, so many short waits still add up
// to the one limit.
Clock::time_point deadline_after(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

// Clamped at 0, because poll takes a negative timeout as "wait forever". The cast drops fractions,
// so 0.9 ms left already counts as expired.
int ms_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Lead byte first, then six bits per continuation byte. U+00E9 takes the second branch: 0xE9 >> 6
// is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// libvterm calls this in the middle of encoding a key or parsing output, so it just queues the
// bytes; write_pending sends them once that call has returned.
void on_output(const char* bytes, size_t len, void* user) {
    static_cast<VtermSession*>(user)->pending.append(bytes, len);
}

// Mirrors the program's settings into the session as they arrive during vterm_input_write. Other
// properties are dropped, and the 1 tells libvterm that the change was handled.
int on_termprop(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<VtermSession*>(user);
    switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s->cursor_visible = val->boolean;
            break;
        case VTERM_PROP_CURSORBLINK:
            s->cursor_blink = val->boolean;
            break;
        case VTERM_PROP_CURSORSHAPE:
            s->cursor_shape = val->number;
            break;
        case VTERM_PROP_ALTSCREEN:
            s->altscreen = val->boolean;
            break;
        default:
            break;
    }
    return 1;
}

int on_bell(void* user) {
    ++static_cast<VtermSession*>(user)->bells;
    return 1;
}

// Positional: settermprop is the fourth field of VTermScreenCallbacks and bell the fifth. libvterm
// keeps the pointer rather than a copy, so the table has to outlive every session.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, on_termprop, on_bell, nullptr, nullptr, nullptr,
};

// The guards matter: waitpid with -1 would collect any child of the test process, and a pid
// already collected may by now belong to another process.
void try_reap(VtermSession& s) {
    if (s.reaped || s.pid <= 0) return;
    int status = 0;
    if (waitpid(s.pid, &status, WNOHANG) == s.pid) {
        s.reaped = true;
        s.wait_status = status;
    }
}

// Reads and feeds everything the program has written so far, without waiting.
size_t read_available(VtermSession& s) {
    size_t total = 0;
    char buf[65536];
    // Ends on EAGAIN or end of file, so the descriptor must be non-blocking; on a blocking one the
    // last read would hang.
    while (!s.eof) {
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n > 0) {
            s.output.append(buf, static_cast<size_t>(n));
            // Parsing can call on_output and so add replies to pending. They stay there until
            // write_pending runs.
            vterm_input_write(s.vt, buf, static_cast<size_t>(n));
            total += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        s.eof = true;  // EIO (or 0): the last slave descriptor is closed
    }
    if (total > 0) vterm_screen_flush_damage(s.screen);
    return total;
}

// Writes the pending bytes, reading the program's output meanwhile so that
// neither side blocks on a full buffer.
bool write_pending(VtermSession& s) {
    if (s.writing) return true;  // an outer call is already draining
    s.writing = true;
    bool ok = true;
    auto deadline = deadline_after(kTimeoutMs);
    // pending may grow inside the loop, when read_available makes libvterm answer a query; those
    // replies leave in the same call.
    while (!s.pending.empty()) {
        ssize_t n = write(s.fd, s.pending.data(), s.pending.size());
        if (n > 0) {
            // A pty may take just part of the bytes, so only the accepted ones go and the rest
            // keep their order.
            s.pending.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && ms_left(deadline) > 0) {
            // Waits for either direction: a program stuck writing to a full pty reads no keys
            // until its output is drained. The 10 ms slice brings the loop back to its deadline
            // check.
            pollfd p = {s.fd, POLLIN | POLLOUT, 0};
            if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) read_available(s);
            continue;
        }
        ok = false;  // the program is gone or stopped reading
        // Empties the queue to end the loop, and keeps undelivered keys from turning up in front
        // of a later send.
        s.pending.clear();
    }
    s.writing = false;
    return ok;
}

// Waits up to timeout_ms for output, then takes all that is there.
size_t pump_once(VtermSession& s, int timeout_ms) {
    if (s.fd < 0) return 0;
    if (s.eof) {
        try_reap(s);
        // After end of file a poll on the pty would return at once, and callers that loop until a
        // deadline would spin. This sleeps at most 10 ms on no descriptors instead.
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms < 10 ? timeout_ms : 10);
        return 0;
    }
    pollfd p = {s.fd, POLLIN, 0};
    // A timeout and an interrupted poll both count as "nothing read"; callers loop on their own
    // deadlines.
    if (poll(&p, 1, timeout_ms) <= 0) return 0;
    size_t n = read_available(s);
    // Replies queued while parsing go out now, as a program that asked for the cursor position may
    // be waiting for the answer.
    write_pending(s);
    return n;
}

// The pointers borrow from v, which must stay alive and unchanged until the exec. The closing null
// is the end mark that exec expects.
std::vector<char*> c_strings(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const auto& x : v) out.push_back(const_cast<char*>(x.c_str()));
    out.push_back(nullptr);
    return out;
}

// Runs in the forked child and leaves by exec or _exit. A plain exit would run the test process's
// exit handlers and flush its copied stdio buffers a second time.
[[noreturn]] void run_child(char** argv, char** envp, const char* cwd) {
    // Ignored signals and the blocked mask both survive an exec, so without this reset the program
    // would inherit the test runner's. The call simply fails for signals that cannot be changed,
    // such as SIGKILL.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (cwd[0] != '\0' && chdir(cwd) != 0) {
        // Descriptor 2 is the pty here, so the message lands on the emulated screen and shows up
        // in dump.
        dprintf(2, "e2e: cannot enter %s: %s\r\n", cwd, strerror(errno));
        _exit(127);
    }
    execvpe(argv[0], argv, envp);
    dprintf(2, "e2e: cannot run %s: %s\r\n", argv[0], strerror(errno));
    _exit(127);
}

Color color_of(const VTermColor& c) {
    // Tested first because a default colour also carries a concrete value, and would otherwise
    // come back as that value. The mask covers default foreground and default background alike.
    if (c.type & VTERM_COLOR_DEFAULT_MASK) return default_color();
    if (VTERM_COLOR_IS_INDEXED(&c)) return indexed(c.indexed.idx);
    return rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

}  // namespace

Color default_color() {
    return Color{};
}
// The unused r, g and b stay 0 because operator== compares every field, not just those that fit
// the kind. The cast keeps the low eight bits, so index belongs in 0 to 255.
Color indexed(int index) {
    return Color{Color::Indexed, static_cast<uint8_t>(index), 0, 0, 0};
}
Color rgb(int r, int g, int b) {
    return Color{Color::Rgb, 0, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                 static_cast<uint8_t>(b)};
}
Color pc_fg(int pc) {
    return indexed(pc_ansi_index(pc, false));
}
Color pc_bg(int pc) {
    return indexed(pc_ansi_index(pc, true));
}

std::string describe(const Color& c) {
    char buf[32];
    if (c.kind == Color::Default) return "default";
    if (c.kind == Color::Indexed) {
        snprintf(buf, sizeof buf, "idx %d", c.index);
    } else {
        snprintf(buf, sizeof buf, "rgb %02x %02x %02x", c.r, c.g, c.b);
    }
    return buf;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Color.
void PrintTo(const Color& c, std::ostream* os) {
    *os << describe(c);
}
void PrintTo(const Pos& p, std::ostream* os) {
    *os << "row " << p.row << ", col " << p.col;
}

VtermSession::~VtermSession() {
    if (pid > 0 && !reaped) {
        kill(-pid, SIGKILL);  // forkpty made it a session and group leader
        // Covers a child killed so early that it has not yet become a group leader, when the group
        // kill finds nothing.
        kill(pid, SIGKILL);
        int status = 0;
        // Blocks until the child is collected, so no zombie is left behind; a signal arriving
        // meanwhile just restarts the wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (fd >= 0) close(fd);
    // Frees the screen and the state too, as both belong to vt.
    if (vt) vterm_free(vt);
}

// Built from a fixed list instead of a copy of the environment, so the settings of whoever runs
// the tests do not change what the program draws.
std::vector<std::string> base_env() {
    std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8"};
    const char* path = getenv("PATH");
    const char* home = getenv("HOME");
    env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
    env.push_back(std::string("HOME=") + (home ? home : "/tmp"));
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    return env;
}

void set_env(std::vector<std::string>& env, std::string_view name, std::string_view value) {
    std::string entry = std::string(name) + "=" + std::string(value);
    for (auto& e : env) {
        // The '=' must follow the name directly, so that setting TOQ leaves an entry such as
        // "TOQ_X=1" alone. The size test comes first to keep that index inside the string.
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
            e[name.size()] == '=') {
            e = entry;
            return;
        }
    }
    env.push_back(entry);
}

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/toq-e2e-XXXXXX";
    // mkdtemp writes the final name over the X's in tmpl itself. On failure path stays empty,
    // which callers can test and the destructor skips.
    if (mkdtemp(tmpl.data())) path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool write_file(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream out;
    // An empty file also gives "", so the result alone cannot tell it from one that failed to
    // open.
    out << f.rdbuf();
    return out.str();
}

// The version comes low byte first, so 0x0102 would be stored as 02 01. The struct follows as it
// lies in memory, padding included, so the reader must share its layout.
std::string settings_image(const SetupValues& v) {
    std::string bytes = {static_cast<char>(kSetupVersion & 0xFF),
                         static_cast<char>(kSetupVersion >> 8)};
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

bool write_settings(const std::string& dir, const SetupValues& v) {
    return write_file(dir + "/TOQ.CFG", settings_image(v));
}

std::vector<std::string> toq_env(const TempDir& dir) {
    auto env = base_env();
    // TOQ is appended, while HOME replaces the entry that base_env already made.
    set_env(env, "TOQ", dir.path);
    set_env(env, "HOME", dir.path);
    return env;
}

bool start(VtermSession& s, const std::vector<std::string>& argv,
           const std::vector<std::string>& env, int rows, int cols, const std::string& cwd) {
    // A session starts once. After a failed forkpty vt is already set, so another try needs a new
    // VtermSession.
    if (s.vt || argv.empty()) return false;
    s.rows = rows;
    s.cols = cols;
    s.vt = vterm_new(rows, cols);
    vterm_set_utf8(s.vt, 1);
    // libvterm stores &s here and for the screen callbacks, so the session must stay at this
    // address for its whole life.
    vterm_output_set_callback(s.vt, on_output, &s);
    // The keyboard functions crash unless the state exists: obtain it first.
    s.state = vterm_obtain_state(s.vt);
    s.screen = vterm_obtain_screen(s.vt);
    vterm_screen_set_callbacks(s.screen, &kScreenCallbacks, &s);
    vterm_screen_enable_altscreen(s.screen, 1);
    // The screen needs a reset before use. It comes after the callbacks are set, so that the
    // initial cursor properties reach on_termprop.
    vterm_screen_reset(s.screen, 1);

    // Built before the fork, so that the child allocates no memory between fork and exec.
    std::vector<char*> cargv = c_strings(argv);
    std::vector<char*> cenv = c_strings(env);
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int master = -1;
    // Passing the size here means that the program finds rows x cols at its first query, with no
    // resize to follow.
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) run_child(cargv.data(), cenv.data(), cwd.c_str());
    s.pid = pid;
    s.fd = master;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Keeps programs started later from inheriting this master, which would hold the pty open
    // after this session closes it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    return true;
}

bool send(VtermSession& s, std::string_view bytes) {
    if (s.fd < 0) return false;
    // Queued behind what is already pending, so keys and terminal replies keep their order.
    s.pending.append(bytes);
    return write_pending(s);
}

bool send_key(VtermSession& s, VTermKey key, VTermModifier mod) {
    if (!s.vt) return false;
    // Returns its bytes through on_output into pending. The Up key, for one, becomes ESC [ A, or
    // ESC O A once the program has set DECCKM.
    vterm_keyboard_key(s.vt, key, mod);
    return write_pending(s);
}

bool send_char(VtermSession& s, char32_t ch, VTermModifier mod) {
    if (!s.vt) return false;
    vterm_keyboard_unichar(s.vt, static_cast<uint32_t>(ch), mod);
    return write_pending(s);
}

VTermKey fkey(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}

// Runs the full time even when output stops or the program ends. With ms at 0 it still takes what
// is already there.
size_t pump(VtermSession& s, int ms) {
    auto deadline = deadline_after(ms);
    size_t total = pump_once(s, 0);
    for (int left = ms_left(deadline); left > 0; left = ms_left(deadline)) {
        total += pump_once(s, left);
    }
    return total;
}

bool wait_until(VtermSession& s, const std::function<bool()>& pred, int timeout_ms) {
    auto deadline = deadline_after(timeout_ms);
    pump_once(s, 0);
    // pred is checked before the clock, so output that arrives in the very last wait still counts,
    // and a timeout of 0 still gets one check.
    while (!pred()) {
        int left = ms_left(deadline);
        if (left == 0) return false;
        pump_once(s, left);
    }
    return true;
}

// Succeeds at once when the text is already on the screen, so after a key wait for something that
// was not there before.
bool wait_for_text(VtermSession& s, std::string_view text, int timeout_ms) {
    return wait_until(
        s, [&] { return screen_text(s).find(text) != std::string::npos; }, timeout_ms);
}

int wait_exit(VtermSession& s, int timeout_ms) {
    if (s.pid <= 0) return -1;
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        try_reap(s);
        if (s.reaped) break;
        int left = ms_left(deadline);
        if (left == 0) return -1;
        // A short slice: a grandchild may hold the pty open after the program ends.
        pump_once(s, left < 50 ? left : 50);
    }
    // The program can end with output still in the pty; this takes it before the status is
    // returned.
    while (read_available(s) > 0) {
    }
    if (WIFEXITED(s.wait_status)) return WEXITSTATUS(s.wait_status);
    // A program ended by SIGTERM, signal 15, gives 143. The status stays in the session, so a
    // second call returns the same value.
    if (WIFSIGNALED(s.wait_status)) return 128 + WTERMSIG(s.wait_status);
    return -1;
}

bool send_signal(VtermSession& s, int sig) {
    // A collected pid may have been given to another process. Unlike the destructor, this signals
    // the program alone and not its group.
    if (s.pid <= 0 || s.reaped) return false;
    return kill(s.pid, sig) == 0;
}

void resize(VtermSession& s, int rows, int cols) {
    if (!s.vt) return;
    s.rows = rows;
    s.cols = cols;
    // The terminal changes size before the pty does, since the ioctl raises SIGWINCH and the
    // redraw that follows must meet the new size.
    vterm_set_size(s.vt, rows, cols);
    vterm_screen_flush_damage(s.screen);
    winsize ws = {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (s.fd >= 0) ioctl(s.fd, TIOCSWINSZ, &ws);
}

Cell cell(const VtermSession& s, int row, int col) {
    Cell out;
    // A position off the screen gives a default blank cell, not an error, so a wrong coordinate
    // looks like an empty cell.
    if (!s.screen || row < 1 || row > s.rows || col < 1 || col > s.cols) return out;
    VTermScreenCell c = {};
    vterm_screen_get_cell(s.screen, VTermPos{row - 1, col - 1}, &c);
    if (c.chars[0] == 0xFFFFFFFFu) {  // right half of a wide character
        // Empty rather than " ", so that row_text puts no space between two wide characters.
        out.text.clear();
        out.ch = 0;
        out.width = 0;
    } else if (c.chars[0] != 0) {
        out.text.clear();
        out.ch = c.chars[0];
        // A cell can hold a letter with its combining marks; the list ends at the first zero or
        // when the array is full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
            append_utf8(out.text, c.chars[i]);
        }
        out.width = c.width;
    }
    // Set for blank cells too, so a coloured but empty area can be checked.
    out.fg = color_of(c.fg);
    out.bg = color_of(c.bg);
    out.bold = c.attrs.bold;
    out.underline = c.attrs.underline != 0;
    out.italic = c.attrs.italic;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.strike = c.attrs.strike;
    return out;
}

std::string row_text(const VtermSession& s, int row) {
    std::string out;
    for (int col = 1; col <= s.cols; ++col) out += cell(s, row, col).text;
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
    // everything. Offsets in the result are bytes, not columns: U+4E2D fills two columns and adds
    // three bytes.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::vector<std::string> screen_rows(const VtermSession& s) {
    std::vector<std::string> out;
    for (int row = 1; row <= s.rows; ++row) out.push_back(row_text(s, row));
    return out;
}

// Blank rows stay as empty lines, so the newlines before a match give its row less one. Row 1 has
// no newline in front, so a search text starting with one cannot match there.
std::string screen_text(const VtermSession& s) {
    std::string out;
    for (int row = 1; row <= s.rows; ++row) {
        if (row > 1) out += '\n';
        out += row_text(s, row);
    }
    return out;
}

Pos cursor(const VtermSession& s) {
    // Before start this gives 0,0, which lies outside the 1-based screen.
    if (!s.state) return Pos{};
    VTermPos p = {};
    vterm_state_get_cursorpos(s.state, &p);
    return Pos{p.row + 1, p.col + 1};
}

std::string dump(const VtermSession& s) {
    std::string out = "screen " + std::to_string(s.rows) + "x" + std::to_string(s.cols) + ":\n";
    for (int row = 1; row <= s.rows; ++row) {
        char num[16];
        snprintf(num, sizeof num, "%2d|", row);
        out += num + row_text(s, row) + "\n";
    }
    Pos c = cursor(s);
    out += "cursor " + std::to_string(c.row) + "," + std::to_string(c.col) +
           (s.cursor_visible ? " shown" : " hidden") + " shape " + std::to_string(s.cursor_shape) +
           (s.altscreen ? ", alternate screen" : "") + "\n";
    return out;
}

// An offset is enough because output only grows. Pump first: bytes the program wrote but nobody
// has read yet would count as written after the mark.
void set_mark(VtermSession& s) {
    s.mark = s.output.size();
}
size_t bytes_since_mark(const VtermSession& s) {
    return s.output.size() - s.mark;
}

int Modes::dec_mode(int n) const {
    auto it = dec.find(n);
    return it == dec.end() ? -1 : (it->second ? 1 : 0);
}

namespace {

// One parsed sequence: ESC [ ? 25 l gives leader '?', params {25} and final 'l'.
struct Csi {
    char leader = 0;
    std::vector<int> params;  // missing parameters are -1
    std::string intermediates;
    char final = 0;
};

// Parses the CSI starting after "ESC [" at i; returns the index after it.
size_t parse_csi(std::string_view b, size_t i, Csi& csi) {
    // The range is the four characters < = > and ?, which mark private sequences.
    if (i < b.size() && b[i] >= 0x3C && b[i] <= 0x3F) csi.leader = b[i++];
    int value = -1;
    for (; i < b.size(); ++i) {
        char c = b[i];
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';' || c == ':') {
            csi.params.push_back(value);
            value = -1;
        } else if (c >= 0x20 && c <= 0x2F) {
            csi.intermediates += c;
        } else {
            break;
        }
    }
    // The last parameter has no separator after it, so "4;2" gives {4, 2}. A sequence without any
    // gives {-1}, so params has at least one entry.
    csi.params.push_back(value);
    // A sequence cut off by the end of the stream keeps final at 0, which matches no case in
    // apply_csi.
    if (i < b.size()) csi.final = b[i++];
    return i;
}

// An omitted parameter and one beyond the end both give the fallback.
int param(const Csi& csi, size_t k, int fallback) {
    return k < csi.params.size() && csi.params[k] >= 0 ? csi.params[k] : fallback;
}

void apply_csi(const Csi& csi, Modes& m) {
    if (csi.leader == '?' && (csi.final == 'h' || csi.final == 'l')) {
        // One sequence can switch several modes: ESC [ ? 1049 ; 25 h sets both.
        for (int p : csi.params) {
            if (p >= 0) m.dec[p] = csi.final == 'h';
        }
    } else if (csi.leader == '>' && csi.final == 'u') {
        ++m.kitty_depth;
    } else if (csi.leader == '<' && csi.final == 'u') {
        // A pop without a number removes one level. Popping more than was pushed stops at 0, so a
        // later push counts from there.
        m.kitty_depth -= param(csi, 0, 1);
        if (m.kitty_depth < 0) m.kitty_depth = 0;
    } else if (csi.leader == '>' && csi.final == 'm' && param(csi, 0, -1) == 4) {
        m.modify_other_keys = param(csi, 1, 0);
    } else if (csi.leader == 0 && csi.intermediates == " " && csi.final == 'q') {
        m.cursor_style = param(csi, 0, 0);
    }
}

// Skips an OSC/DCS/APC/PM string from i to past its BEL or ST.
size_t skip_string(std::string_view b, size_t i) {
    // The body is passed over so that its bytes are not read as sequences. An unterminated string
    // runs to the end of b, which also ends the scan.
    for (; i < b.size(); ++i) {
        if (b[i] == '\a') return i + 1;
        if (b[i] == '\x1b' && i + 1 < b.size() && b[i + 1] == '\\') return i + 2;
    }
    return i;
}

}  // namespace

Modes scan_modes(std::string_view b) {
    Modes m;
    size_t i = 0;
    while (i < b.size()) {
        // Each pass consumes at least one byte, so the loop ends on any input. Plain text and an
        // ESC as the last byte change nothing.
        if (b[i++] != '\x1b' || i >= b.size()) continue;
        char c = b[i++];
        if (c == '[') {
            Csi csi;
            i = parse_csi(b, i, csi);
            apply_csi(csi, m);
        } else if (c == '=') {
            m.keypad = 1;
        } else if (c == '>') {
            m.keypad = 0;
        } else if (c == ']' || c == 'P' || c == '_' || c == '^') {
            i = skip_string(b, i);
        }
    }
    return m;
}

std::string visible(std::string_view bytes) {
    std::string out;
    // Taken as unsigned so that bytes from 0x80 up do not turn negative and pass for controls;
    // UTF-8 text comes through unchanged.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace e2e
