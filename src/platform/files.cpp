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
            return kPermissionDenied;
        case EISDIR:
            return kAccessDenied;
        case EROFS:
            return kWriteProtected;
        case ENOSPC:
            return kDiskFull;
        case ENAMETOOLONG:
            return kInvalidName;
        case EIO:
            return kReadFault;  // its own number would read as a directory's
        case ENFILE:
            return EMFILE;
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
int free_handle_slot() {
    int slot = 0;
    while (slot < kMaxOpenFiles && g_files.fds[slot] >= 0) ++slot;
    return slot < kMaxOpenFiles ? slot : -1;
}

Handle take_handle(int slot, int fd) {
    g_files.fds[slot] = fd;
    return static_cast<Handle>(kFirstFileHandle + slot);
}

Handle open_path(const char* path, int flags, mode_t mode, int* err) {
    int slot = free_handle_slot();
    if (slot < 0) {
        set_err(err, EMFILE);
        return 0;
    }
    int fd = open_retrying(path, flags, mode);
    if (fd < 0) {
        set_err(err, map_errno(errno, path));
        return 0;
    }
    set_err(err, 0);
    return take_handle(slot, fd);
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
    g_files.write_error = kDiskFull;
    if (injected_fault()) return false;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, buf + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) g_files.write_error = map_errno(errno, "");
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

Handle open_for_reading(const char* dir, const char* name, uint64_t* size, int* err) {
    if (size) *size = 0;
    if (name && is_printer_name(name)) {  // as open_file: a device with nothing to read
        set_err(err, 0);
        return kPrinterHandle;
    }
    char path[kPathMax];
    if (!join_path(path, dir, name)) {
        set_err(err, kInvalidName);
        return 0;
    }
    // O_NONBLOCK: a FIFO must not hang the open; it is refused just below.
    Handle h = open_path(path, O_RDONLY | O_NONBLOCK, 0, err);
    if (h == 0) return 0;
    int fd = fd_of(h);
    struct stat st;
    int code = 0;
    if (::fstat(fd, &st) != 0) {
        code = map_errno(errno, path);
    } else if (S_ISDIR(st.st_mode)) {
        code = kAccessDenied;
    } else if (!S_ISREG(st.st_mode)) {
        code = kNotRegularFile;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        code = map_errno(errno, path);
    }
    if (code != 0) {
        close_file(h);
        set_err(err, code);
        return 0;
    }
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return h;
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

int read_block_error() {
    return g_files.read_error;
}

int write_block_error() {
    return g_files.write_error;
}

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
    int fd = open_retrying(path, O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) return map_errno(errno, path);
    struct stat st;
    bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return dir ? kAccessDenied : 0;
}

Handle create_unique_file(const char* dir, const char* stem, const char* suffix, char* path_out,
                          int* err) {
    int slot = free_handle_slot();
    if (slot < 0) {
        set_err(err, EMFILE);
        return 0;
    }
    int n = std::snprintf(path_out, kPathMax, "%s%sXXXXXX%s", dir, stem, suffix);
    if (n < 0 || n >= kPathMax) {
        path_out[0] = '\0';
        set_err(err, kInvalidName);
        return 0;
    }
    // mkostemps: O_EXCL and 0600; a link planted at the name is never followed.
    int fd = ::mkostemps(path_out, static_cast<int>(std::strlen(suffix)), O_CLOEXEC);
    if (fd < 0) {
        set_err(err, map_errno(errno, path_out));
        path_out[0] = '\0';
        return 0;
    }
    set_err(err, 0);
    return take_handle(slot, fd);
}

int make_private_directory(const char* dir) {
    char path[kPathMax];
    if (std::snprintf(path, sizeof path, "%s", dir) >= static_cast<int>(sizeof path)) {
        return kInvalidName;
    }
    // Each "/" after the first byte ends one directory to make, and so does
    // the end of a path without a trailing "/".
    const size_t len = std::strlen(path);
    for (size_t i = 1; i <= len; ++i) {
        if (i < len && path[i] != '/') continue;
        if (path[i - 1] == '/') continue;
        const char kept = path[i];
        path[i] = '\0';
        if (::mkdir(path, 0700) != 0 && errno != EEXIST) return map_errno(errno, path);
        struct stat st;
        if (::stat(path, &st) != 0) return map_errno(errno, path);
        if (!S_ISDIR(st.st_mode)) return kPathNotFound;
        path[i] = kept;
    }
    return 0;
}

// --- saving ---

namespace {
// The directory part of path, "/" included ("" for the current directory).
void dir_of(const char* path, char* out) {
    const char* slash = std::strrchr(path, '/');
    size_t len = slash ? static_cast<size_t>(slash - path + 1) : 0;
    std::memcpy(out, path, len);
    out[len] = '\0';
}

// A private scratch file beside path (a hidden name the chooser never lists).
Handle temp_beside(const char* path, char* out, int* err) {
    char dir[kPathMax];
    dir_of(path, dir);
    return create_unique_file(dir, ".toq-", "", out, err);
}

// Copies the whole of one open file to another through one piece buffer;
// the reads and writes are pieces like any other (the fault hook sees them).
bool copy_fd(int from, int to) {
    static uint8_t buf[kIoPiece];
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
    if (::ftruncate(to, 0) != 0) return false;
    for (;;) {
        long n = read_piece(from, buf, kIoPiece);
        if (n < 0) return false;
        if (n == 0) break;
        if (!write_piece(to, buf, static_cast<uint32_t>(n))) return false;
    }
    return ::fsync(to) == 0 || errno == EINVAL;
}

int fd_for(Handle h) {
    return h >= kFirstFileHandle ? fd_of(h) : -1;
}

// Copies the file at from into a new private file made by make(out);
// its mode becomes mode. False leaves nothing behind.
template <typename Make>
bool copy_to_new(const char* from, unsigned mode, char* out, Make make) {
    int err = 0;
    int src = open_retrying(from, O_RDONLY, 0);
    if (src < 0) return false;
    Handle h = make(out, &err);
    bool ok = h != 0 && copy_fd(src, fd_for(h)) && ::fchmod(fd_for(h), mode) == 0;
    ::close(src);
    if (h != 0 && !close_file(h)) ok = false;
    if (!ok && out[0]) ::unlink(out);
    if (!ok) out[0] = '\0';
    return ok;
}

// The old text copied to bak (through a scratch file beside it, renamed over
// it, so an earlier backup stays until the new one is whole).
bool copy_backup(const char* target, const char* bak, unsigned mode) {
    char temp[kPathMax] = {};
    if (!copy_to_new(target, mode, temp,
                     [&](char* out, int* err) { return temp_beside(bak, out, err); }))
        return false;
    if (::rename(temp, bak) == 0) return true;
    ::unlink(temp);
    return false;
}

// A copy of the old text while the file is rewritten in place: beside it,
// else in $TMPDIR, else in /tmp. 0 or the error code of the failed copy.
int keep_copy(const char* target, char* keep) {
    const char* tmpdir = std::getenv("TMPDIR");
    const char* dirs[] = {nullptr, tmpdir && *tmpdir ? tmpdir : "/tmp", "/tmp"};
    int code = kDiskFull;
    for (const char* d : dirs) {
        auto make = [&](char* out, int* err) {
            if (!d) return temp_beside(target, out, err);
            char dir[kPathMax];
            std::snprintf(dir, sizeof dir, "%s/", d);
            return create_unique_file(dir, "toq-keep-", "", out, err);
        };
        g_files.write_error = kDiskFull;
        if (copy_to_new(target, 0600, keep, make)) return 0;
        code = g_files.write_error;
    }
    return code;
}

Handle open_in_place(const char* target, int* err) {
    // O_NONBLOCK: a FIFO without a reader fails instead of hanging.
    Handle h = open_path(target, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666, err);
    if (h != 0) ::fcntl(fd_of(h), F_SETFL, ::fcntl(fd_of(h), F_GETFL) & ~O_NONBLOCK);
    return h;
}

// The old text back into target from keep; false leaves keep for the user.
bool put_back(SaveJob* job) {
    int dst = open_retrying(job->target, O_WRONLY, 0);
    int src = open_retrying(job->keep, O_RDONLY, 0);
    bool ok = dst >= 0 && src >= 0 && copy_fd(src, dst);
    if (src >= 0) ::close(src);
    if (dst >= 0 && ::close(dst) != 0 && errno != EINTR) ok = false;
    return ok;
}

unsigned new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

// For a regular file: a backup and a way to write the new text.
Handle begin_regular(bool is_link, const struct stat& st, const char* bak, SaveJob* job, int* err) {
    if (::faccessat(AT_FDCWD, job->target, W_OK, AT_EACCESS) != 0) {
        set_err(err, map_errno(errno, job->target));
        return 0;
    }
    unsigned mode = st.st_mode & 07777;
    bool in_place = st.st_nlink > 1 || st.st_uid != ::geteuid();
    if (!in_place) {
        Handle h = temp_beside(job->target, job->temp, err);
        if (h != 0) {
            job->mode = mode;
            job->gid = static_cast<int>(st.st_gid);
            // The cheap backup: the old file itself takes the backup's name.
            if (bak && !is_link) {
                std::snprintf(job->bak, kPathMax, "%s", bak);
                return h;
            }
            if (bak && !copy_backup(job->target, bak, mode) && job->bak_needed) {
                close_file(h);
                ::unlink(job->temp);
                set_err(err, kNoBackup);
                return 0;
            }
            return h;
        }
        in_place = true;  // no room for a new file beside it: rewrite it
    }
    if (bak && copy_backup(job->target, bak, mode)) {
        std::snprintf(job->keep, kPathMax, "%s", bak);
        job->keep_is_bak = true;
    } else if (bak && job->bak_needed) {
        set_err(err, kNoBackup);
        return 0;
    } else if (int code = keep_copy(job->target, job->keep); code != 0) {
        set_err(err, code);
        return 0;
    }
    Handle h = open_in_place(job->target, err);
    if (h == 0 && !job->keep_is_bak) ::unlink(job->keep);
    if (h == 0) job->keep[0] = '\0';
    return h;
}
}  // namespace

Handle save_begin(const char* dir, const char* name, const char* bak, bool bak_needed, SaveJob* job,
                  int* err) {
    *job = SaveJob{};
    job->bak_needed = bak_needed;
    if (name && is_printer_name(name)) {
        set_err(err, 0);
        return job->h = kPrinterHandle;
    }
    char path[kPathMax];
    if (!join_path(path, dir, name)) {
        set_err(err, kInvalidName);
        return 0;
    }
    std::snprintf(job->target, kPathMax, "%s", path);
    struct stat ls;
    if (::lstat(path, &ls) != 0) {
        if (errno != ENOENT) {
            set_err(err, map_errno(errno, path));
            return 0;
        }
        job->mode = new_file_mode();
        return job->h = temp_beside(path, job->temp, err);
    }
    bool is_link = S_ISLNK(ls.st_mode);
    struct stat st = ls;
    if (is_link) {
        char real[PATH_MAX];
        // A dangling link: writing through it makes its target.
        if (!::realpath(path, real)) {
            if (errno != ENOENT) {
                set_err(err, map_errno(errno, path));
                return 0;
            }
            return job->h = open_in_place(path, err);
        }
        std::snprintf(job->target, kPathMax, "%s", real);
        if (::stat(real, &st) != 0) {
            set_err(err, map_errno(errno, real));
            return 0;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        set_err(err, kAccessDenied);
        return 0;
    }
    // A device or FIFO takes the bytes as they come; there is nothing to keep.
    if (!S_ISREG(st.st_mode)) return job->h = open_in_place(job->target, err);
    return job->h = begin_regular(is_link, st, bak, job, err);
}

namespace {
// The new file, whole on disk, takes the old one's place.
bool commit_temp(SaveJob* job, int* code) {
    int fd = fd_for(job->h);
    // The group where we may give it (the owner is us: see begin_regular);
    // the mode after it, since a change of owner clears the set-id bits.
    if (job->gid >= 0) (void)!::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(job->gid));
    ::fchmod(fd, job->mode);
    bool ok = ::fsync(fd) == 0;
    if (!ok) *code = map_errno(errno, job->temp);
    if (!close_file(job->h) && ok) {
        ok = false;
        *code = map_errno(errno, job->temp);
    }
    // The backup takes a second name of the old file, so that the file's own
    // name never goes missing; where links are not to be had, it is renamed.
    bool bak_made = false;
    if (ok && job->bak[0]) {
        ::unlink(job->bak);
        bak_made = ::link(job->target, job->bak) == 0 || ::rename(job->target, job->bak) == 0;
    }
    if (ok && job->bak[0] && !bak_made && job->bak_needed) {
        ok = false;
        *code = kNoBackup;
    }
    if (ok && ::rename(job->temp, job->target) != 0) {
        ok = false;
        *code = map_errno(errno, job->target);
        if (bak_made && ::access(job->target, F_OK) != 0) ::rename(job->bak, job->target);
    }
    return ok;
}

// The file rewritten in place: synced, or its old text put back from the copy.
bool end_in_place(SaveJob* job, bool ok, int* code, char* left, int left_size) {
    if (ok && ::fsync(fd_for(job->h)) != 0 && errno != EINVAL) {
        ok = false;
        *code = map_errno(errno, job->target);
    }
    if (!close_file(job->h) && ok) {
        ok = false;
        *code = map_errno(errno, job->target);
    }
    if (!job->keep[0]) return ok;
    if (!ok && !put_back(job)) {
        if (left) std::snprintf(left, static_cast<size_t>(left_size), "%s", job->keep);
    } else if (!job->keep_is_bak) {
        ::unlink(job->keep);
    }
    return ok;
}
}  // namespace

bool save_end(SaveJob* job, bool written, int* err, char* left, int left_size) {
    if (left && left_size > 0) left[0] = '\0';
    int code = written ? 0 : g_files.write_error;
    bool ok = written;
    if (job->h >= kFirstFileHandle && job->temp[0]) {
        if (ok) {
            ok = commit_temp(job, &code);
        } else {
            close_file(job->h);
        }
        if (!ok) ::unlink(job->temp);
    } else if (job->h >= kFirstFileHandle) {
        ok = end_in_place(job, ok, &code, left, left_size);
    }
    job->h = 0;
    set_err(err, code);
    return ok;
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
        case kDiskFull:
            return "Disk is full";
        case kFileNotFound:
            return "File not found";
        case kPathNotFound:
            return "Invalid path";
        case kAccessDenied:
            return "Can't open subdirectory";
        case kPermissionDenied:
            return "Permission denied";
        case EMFILE:
            return "Too many open files";
        case EFBIG:
            return "File too large";
        case kReadFault:
            return "Read fault";
        case ELOOP:
            return "Too many symbolic links";
        case EDQUOT:
            return "Disk quota exceeded";
        case kNotRegularFile:
            return "Not a regular file";
        case kNoBackup:
            return "Can't make the .BAK backup";
        case kInvalidDrive:
            return "Invalid drive";
        case kWriteProtected:
            return "Disk is write protected";
        case kDriveNotReady:
            return "Drive not ready";
        case kInvalidName:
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
