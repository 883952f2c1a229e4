// File services over POSIX: the handle table, reads and writes in fixed
// pieces, the printer stream behind handle 4, the directory search and the
// mapping of errno to the editor's error codes.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/memory.h"
#include "platform/report.h"

extern char** environ;

namespace {
FilesState g_files;

constexpr int kDiskFull = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kWriteProtected = 19;
constexpr int kInvalidName = 99;
constexpr int kReadFault = 30;

bool is_printer_name(const char* name) {
    return std::strcmp(name, "LST:") == 0;
}

// True when the directory part of path (up to its last "/") exists; a path
// without "/" lives in the current directory, which does.
bool parent_exists(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return true;
    if (slash == path) return true;  // the root
    char dir[kPathMax];
    size_t len = static_cast<size_t>(slash - path);
    std::memcpy(dir, path, len);
    dir[len] = '\0';
    struct stat st;
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

int map_errno(int e, const char* path) {
    switch (e) {
        case ENOENT:
            return parent_exists(path) ? kFileNotFound : kPathNotFound;
        case ENOTDIR:
            return kPathNotFound;  // a part of the directory is a file
        case EACCES:
        case EPERM:
        case EISDIR:
            return kAccessDenied;
        case EROFS:
            return kWriteProtected;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case ENAMETOOLONG:
            return kInvalidName;
        default:
            return e;
    }
}

void set_err(int* err, int code) {
    if (err) *err = code;
}

int fd_of(Handle h) {
    // Handle 0 names nothing here; of the other standard ones only output and
    // error have a descriptor of their own (4, the printer, is written apart).
    if (h == 1 || h == 2) return h;
    if (h < kFirstFileHandle) return -1;
    int i = h - kFirstFileHandle;
    return i < kMaxOpenFiles ? g_files.fds[i] : -1;
}

int open_retrying(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens path with flags and gives it a handle of ours; 0 with err set when
// the system refuses or the table is full.
Handle open_path(const char* path, int flags, mode_t mode, int* err) {
    int slot = 0;
    while (slot < kMaxOpenFiles && g_files.fds[slot] >= 0) ++slot;
    if (slot == kMaxOpenFiles) {
        set_err(err, EMFILE);
        return 0;
    }
    int fd = open_retrying(path, flags, mode);
    if (fd < 0) {
        set_err(err, map_errno(errno, path));
        return 0;
    }
    g_files.fds[slot] = fd;
    set_err(err, 0);
    return static_cast<Handle>(kFirstFileHandle + slot);
}

Handle open_joined(const char* dir, const char* name, int flags, mode_t mode, int* err) {
    char path[kPathMax];
    if (!join_path(path, dir, name)) {
        set_err(err, kInvalidName);
        return 0;
    }
    return open_path(path, flags, mode, err);
}

// The fault hook: true when this piece is the one that must fail.
bool injected_fault() {
    if (g_files.fail_countdown <= 0) return false;
    return --g_files.fail_countdown == 0;
}

// One read piece: as many bytes as the system gives, up to count, retrying
// interrupted and partial reads so that no gap is left. -1 on an error.
long read_piece(int fd, uint8_t* buf, uint32_t count) {
    ++g_files.read_pieces;
    if (injected_fault()) return -1;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buf + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? static_cast<long>(done) : -1;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<long>(done);
}

// Reads in pieces; *failed tells whether the system reported an error.
uint32_t read_pieces(int fd, uint8_t* buf, uint32_t count, bool* failed) {
    uint32_t total = 0;
    *failed = false;
    while (total < count) {
        uint32_t want = count - total < kIoPiece ? count - total : kIoPiece;
        long got = read_piece(fd, buf + total, want);
        if (got < 0) {
            *failed = true;
            break;
        }
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
    }
    return total;
}

// One write piece, whole or not at all: a partial transfer is continued, so
// only a refusal of the system (a full disk, a broken pipe) fails it.
bool write_piece(int fd, const uint8_t* buf, uint32_t count) {
    ++g_files.write_pieces;
    if (injected_fault()) return false;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, buf + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

bool write_pieces(int fd, const uint8_t* buf, uint32_t count) {
    for (uint32_t done = 0; done < count;) {
        uint32_t piece = count - done < kIoPiece ? count - done : kIoPiece;
        if (!write_piece(fd, buf + done, piece)) return false;
        done += piece;
    }
    return true;
}

// --- the printer stream ---

bool lp_on_path() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    char candidate[kPathMax];
    for (const char* p = path;;) {
        const char* end = std::strchr(p, ':');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // An empty entry of PATH is the current directory.
        int n =
            len ? std::snprintf(candidate, sizeof candidate, "%.*s/lp", static_cast<int>(len), p)
                : std::snprintf(candidate, sizeof candidate, "lp");
        struct stat st;
        if (n > 0 && n < kPathMax && ::stat(candidate, &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate, X_OK) == 0)
            return true;
        if (!end) return false;
        p = end + 1;
    }
}

// Starts command under /bin/sh with its input from a pipe of ours. Its output
// and errors go to /dev/null: the terminal belongs to the editor's screen.
bool start_printer_command(const char* command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return false;
    }
    g_files.printer_fd = fds[1];
    g_files.printer_pid = pid;
    return true;
}

bool open_printer() {
    const char* target = std::getenv("TOQ_PRINTER");
    if (!target || !*target) target = lp_on_path() ? "|lp" : "TOQ.PRN";
    if (target[0] == '|') return start_printer_command(target + 1);
    int fd = open_retrying(target, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) return false;
    g_files.printer_fd = fd;
    return true;
}

int printer_write(const uint8_t* buf, uint32_t count) {
    if (g_files.printer_fd < 0 && !open_printer()) {
        g_files.printer_failed = true;
        return 0;
    }
    // A command that ended early must not take the editor down with SIGPIPE:
    // the write then just fails.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
    bool ok = write_pieces(g_files.printer_fd, buf, count);
    ::sigaction(SIGPIPE, &old, nullptr);
    if (!ok) g_files.printer_failed = true;
    return ok ? 1 : 0;
}

// --- directory search ---

void close_search() {
    if (g_files.search) ::closedir(static_cast<DIR*>(g_files.search));
    g_files.search = nullptr;
}

bool mask_matches(const char* mask, const char* name) {
    if (::fnmatch(mask, name, 0) == 0) return true;
    // As on the PC, "X.*" also takes X without any extension.
    size_t len = std::strlen(mask);
    if (len < 2 || std::strcmp(mask + len - 2, ".*") != 0 || std::strchr(name, '.')) return false;
    char stem[NAME_MAX + 1];
    std::memcpy(stem, mask, len - 2);
    stem[len - 2] = '\0';
    return ::fnmatch(stem, name, 0) == 0;
}

bool entry_is_directory(const dirent* e) {
    if (e->d_type == DT_DIR) return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
    char path[kPathMax];
    if (!join_path(path, g_files.search_dir, e->d_name)) return false;
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int next_match(FindEntry* out) {
    DIR* dir = static_cast<DIR*>(g_files.search);
    if (!dir) return kNoMoreFiles;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (!mask_matches(g_files.search_mask, e->d_name)) continue;
        bool is_dir = entry_is_directory(e);
        if (is_dir && !(g_files.search_attr & kAttrDirectory)) continue;
        out->attr = is_dir ? kAttrDirectory : 0;
        std::snprintf(out->name, sizeof out->name, "%s", e->d_name);
        return 0;
    }
    close_search();
    return kNoMoreFiles;
}
}  // namespace

FilesState::FilesState() {
    for (int& fd : fds) fd = -1;
}

FilesState& files_state() {
    return g_files;
}

bool join_path(char* out, const char* dir, const char* name) {
    if (!dir) dir = "";
    if (!name) name = "";
    size_t a = std::strlen(dir), b = std::strlen(name);
    if (a + b >= static_cast<size_t>(kPathMax)) return false;
    std::memcpy(out, dir, a);
    std::memcpy(out + a, name, b + 1);
    return true;
}

Handle open_file(const char* dir, const char* name, int* err) {
    // The printer device opens without the disk; it has nothing to read.
    if (name && is_printer_name(name)) {
        set_err(err, 0);
        return kPrinterHandle;
    }
    return open_joined(dir, name, O_RDWR, 0, err);
}

Handle create_file(const char* dir, const char* name, int* err) {
    if (name && is_printer_name(name)) {
        set_err(err, 0);
        return kPrinterHandle;
    }
    return open_joined(dir, name, O_RDWR | O_CREAT | O_TRUNC, 0666, err);
}

Handle create_exclusive_file(const char* dir, const char* name, int* err, unsigned mode) {
    return open_joined(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                       static_cast<mode_t>(mode & 0777), err);
}

int file_mode(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

uint32_t read_block(Handle h, uint8_t* buf, uint32_t count) {
    g_files.read_error = 0;
    int fd = fd_of(h);
    if (fd < 0 || !buf) return 0;
    bool failed = false;
    errno = 0;
    uint32_t n = read_pieces(fd, buf, count, &failed);
    if (failed) g_files.read_error = errno == 0 || errno == EIO ? kReadFault : map_errno(errno, "");
    return n;
}

int read_block_error() { return g_files.read_error; }

int write_block(Handle h, const uint8_t* buf, uint32_t count) {
    if (count == 0) return 1;
    if (!buf) return 0;
    if (h == kPrinterHandle) return printer_write(buf, count);
    int fd = fd_of(h);
    if (fd < 0) return 0;
    return write_pieces(fd, buf, count) ? 1 : 0;
}

bool seek_file(Handle h, uint32_t offset) {
    int fd = fd_of(h);
    if (fd < 0) return false;
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool close_file(Handle h) {
    if (h < kFirstFileHandle) return true;
    int i = h - kFirstFileHandle;
    if (i >= kMaxOpenFiles || g_files.fds[i] < 0) return false;
    int fd = g_files.fds[i];
    g_files.fds[i] = -1;
    // Linux releases the descriptor even when close is interrupted.
    return ::close(fd) == 0 || errno == EINTR;
}

int delete_file(const char* dir, const char* name) {
    char path[kPathMax];
    if (!join_path(path, dir, name)) return kInvalidName;
    if (::unlink(path) == 0) return 0;
    return map_errno(errno, path);
}

bool replace_file(const char* old_path, const char* new_path) {
    // rename puts old in the place of new in one step, so a failed rename
    // leaves the earlier new file as it was.
    return ::rename(old_path, new_path) == 0;
}

int test_open(const char* path) {
    size_t len = std::strlen(path);
    if (len >= static_cast<size_t>(kPathMax)) return kInvalidName;
    const char* last = std::strrchr(path, '/');
    if (is_printer_name(last ? last + 1 : path)) return 0;
    int fd = open_retrying(path, O_RDWR, 0);
    if (fd < 0) return map_errno(errno, path);
    ::close(fd);
    return 0;
}

bool printer_close() {
    bool ok = !g_files.printer_failed;
    g_files.printer_failed = false;
    if (g_files.printer_fd < 0) return ok;
    if (::close(g_files.printer_fd) != 0 && errno != EINTR) ok = false;
    g_files.printer_fd = -1;
    if (g_files.printer_pid > 0) {
        int status = 0;
        pid_t r;
        do r = ::waitpid(g_files.printer_pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
        g_files.printer_pid = 0;
    }
    return ok;
}

bool refill_reader(Handle h, LineBuffer* reader) {
    reader->last = -1;
    reader->insert_at = 0;
    // Never read past the buffer the record names, whatever it says.
    if (reader->capacity <= 0 || reader->buffer < block_start()) return false;
    uint32_t cap = static_cast<uint32_t>(reader->capacity);
    if (reader->buffer > block_last() || block_last() - reader->buffer < cap - 1) return false;
    int fd = fd_of(h);
    if (fd < 0) return false;
    bool failed = false;
    uint32_t n = read_pieces(fd, mem_at(reader->buffer), cap, &failed);
    reader->last = static_cast<int32_t>(n) - 1;
    return n > 0 && !failed;
}

int find_first(const char* pattern, uint8_t attr, FindEntry* out) {
    close_search();
    const char* slash = std::strrchr(pattern, '/');
    const char* mask = slash ? slash + 1 : pattern;
    size_t dir_len = static_cast<size_t>(mask - pattern);
    if (dir_len >= sizeof g_files.search_dir || std::strlen(mask) >= sizeof g_files.search_mask)
        return kInvalidName;
    std::memcpy(g_files.search_dir, pattern, dir_len);
    g_files.search_dir[dir_len] = '\0';
    std::snprintf(g_files.search_mask, sizeof g_files.search_mask, "%s", mask);
    g_files.search_attr = attr;
    const char* dir = dir_len ? g_files.search_dir : ".";
    DIR* d = ::opendir(dir);
    if (!d) {
        if (errno == ENOENT || errno == ENOTDIR) return kPathNotFound;
        return map_errno(errno, dir);
    }
    g_files.search = d;
    return next_match(out);
}

int find_next(FindEntry* out) {
    return next_match(out);
}

bool current_dir(char* out, int size) {
    if (!out || size <= 0) return false;
    if (::getcwd(out, static_cast<size_t>(size))) return true;
    out[0] = '\0';
    return false;
}

namespace {
std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return t;
}

// "aa?bb?cc" with two digits each, whatever the values.
void three_pairs(char out[9], int a, int b, int c, char sep) {
    const int v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        unsigned n = static_cast<unsigned>(v[i] < 0 ? -v[i] : v[i]) % 100;
        out[3 * i] = static_cast<char>('0' + n / 10);
        out[3 * i + 1] = static_cast<char>('0' + n % 10);
        if (i < 2) out[3 * i + 2] = sep;
    }
    out[8] = '\0';
}
}  // namespace

void time_text(char out[9]) {
    std::tm t = local_now();
    three_pairs(out, t.tm_hour, t.tm_min, t.tm_sec, ':');
}

void date_text(char out[9]) {
    std::tm t = local_now();
    three_pairs(out, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, '/');
}

const char* disk_error_text(int code, char* buf, int size) {
    switch (code) {
        case 0:
            return "Disk is full";
        case 2:
            return "File not found";
        case 3:
            return "Invalid path";
        case 5:
            return "Can't open subdirectory";
        case 15:
            return "Invalid drive";
        case 19:
            return "Disk is write protected";
        case 21:
            return "Drive not ready";
        case 99:
            return "Invalid file name";
        default:
            break;
    }
    if (!buf || size <= 0) return "error # ";
    std::snprintf(buf, static_cast<size_t>(size), "error # %d", code);
    return buf;
}

void show_disk_error(int code) {
    char buf[24];
    report_error(disk_error_text(code, buf, sizeof buf));
}

void files_fail_io_after(int n) {
    g_files.fail_countdown = n > 0 ? n : 0;
}

void reset_files() {
    for (int& fd : g_files.fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    printer_close();
    close_search();
    g_files = FilesState{};
}
