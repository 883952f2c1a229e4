// Files by handle over POSIX: the handle table and reads and writes in fixed
// pieces, each piece counted and open to the fault hook.
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/directories.h"
#include "platform/memory.h"
#include "platform/printer.h"

namespace {
// The one state behind every call here: handle table, fault hook, piece counters and last errors.
// It has no lock, so calls from several threads would have to be serialized by the caller.
FilesState g_files;

// Finds the lowest free slot without reserving it; the slot is taken only when take_handle stores
// a descriptor there.
int free_handle_slot() {
    int slot = 0;
    while (slot < kMaxOpenFiles && g_files.fds[slot] >= 0) ++slot;
    return slot < kMaxOpenFiles ? slot : -1;
}

Handle take_handle(int slot, int fd) {
    g_files.fds[slot] = fd;
    // Slot 0 becomes handle 5 and slot 15 handle 20, so a valid handle is never 0, which the
    // opening functions return for failure.
    return static_cast<Handle>(kFirstFileHandle + slot);
}

Handle open_joined(const char* dir, const char* name, int flags, unsigned mode, int* err) {
    char path[kPathMax];
    if (!join_path(path, dir, name)) {
        set_err(err, kInvalidName);
        return 0;
    }
    return open_path(path, flags, mode, err);
}

// The fault hook: true when this piece is the one that must fail.
bool injected_fault() {
    if (g_files.failing) return true;
    // With a countdown of 3, two pieces pass and the third brings it to 0 and fails. After that
    // the first test sees 0 and lets pieces through, unless the fault was made sticky.
    if (g_files.fail_countdown <= 0 || --g_files.fail_countdown != 0) return false;
    g_files.failing = g_files.fail_onwards;
    return true;
}

// Reads in pieces; *failed tells whether the system reported an error.
uint32_t read_pieces(int fd, uint8_t* buf, uint32_t count, bool* failed) {
    uint32_t total = 0;
    *failed = false;
    while (total < count) {
        // A count of 60,000 goes as 28,672, 28,672 and 2,656 bytes, which makes three pieces for
        // the counter and the fault hook.
        uint32_t want = count - total < kIoPiece ? count - total : kIoPiece;
        long got = read_piece(fd, buf + total, want);
        if (got < 0) {
            *failed = true;
            break;
        }
        // Zero bytes mean the end of the file, not an error, so *failed stays false and the caller
        // gets a short total.
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
    }
    return total;
}
}  // namespace

FilesState::FilesState() {
    for (int& fd : fds) fd = -1;
}

FilesState& files_state() {
    return g_files;
}

int handle_fd(Handle h) {
    // Handle 0 names nothing here; of the other standard ones only output and
    // error have a descriptor of their own (4, the printer, is written apart).
    if (h == 1 || h == 2) return h;
    if (h < kFirstFileHandle) return -1;
    int i = h - kFirstFileHandle;
    return i < kMaxOpenFiles ? g_files.fds[i] : -1;
}

int open_retrying(const char* path, int flags, unsigned mode) {
    int fd;
    // O_CLOEXEC keeps the descriptor out of programs we start; O_NOCTTY keeps an opened terminal
    // device from becoming our controlling terminal.
    do fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    return fd;
}

Handle open_path(const char* path, int flags, unsigned mode, int* err) {
    // The slot is looked for before the open: with O_CREAT or O_TRUNC in flags, a full table found
    // afterwards would already have created or emptied the file.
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

long read_piece(int fd, uint8_t* buf, uint32_t count) {
    ++g_files.read_pieces;
    if (injected_fault()) return -1;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buf + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // Bytes that arrived before the error are handed over first; read_pieces then asks for the
        // rest, and an error that persists comes back as -1 with nothing done.
        if (n < 0) return done ? static_cast<long>(done) : -1;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<long>(done);
}

bool write_piece(int fd, const uint8_t* buf, uint32_t count) {
    ++g_files.write_pieces;
    // Preset for the failures that carry no errno, the fault hook and a write of 0 bytes. It is
    // set on successful pieces too, so the value means something only after a failure.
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
        // Pieces already written stay in the file when a later one fails; nothing is rolled back.
        if (!write_piece(fd, buf + done, piece)) return false;
        done += piece;
    }
    return true;
}

bool join_path(char* out, const char* dir, const char* name) {
    if (!dir) dir = "";
    if (!name) name = "";
    size_t a = std::strlen(dir), b = std::strlen(name);
    // Equality is refused as well, because the terminator needs a byte: the longest result is
    // kPathMax - 1 characters.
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
    int fd = handle_fd(h);
    struct stat st;
    int code = 0;
    // The descriptor is examined, not the path, so the answer is about the very file that was
    // opened even if the name has since been given to another.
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
    // The mask drops set-id and sticky bits, and the process's umask may clear more. An existing
    // name fails with EEXIST, which map_errno passes on unchanged.
    return open_joined(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0777, err);
}

int file_mode(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

uint32_t read_block(Handle h, uint8_t* buf, uint32_t count) {
    g_files.read_error = 0;
    int fd = handle_fd(h);
    if (fd < 0 || !buf) return 0;
    bool failed = false;
    // The fault hook fails a piece without touching errno. Cleared here, a 0 after a failure means
    // the hook, and it is reported as a read fault like EIO.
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
    // Writing nothing succeeds before the handle is looked at, so the printer is not opened for it
    // either.
    if (count == 0) return 1;
    if (!buf) return 0;
    if (h == kPrinterHandle) return printer_write(buf, count);
    int fd = handle_fd(h);
    if (fd < 0) return 0;
    return write_pieces(fd, buf, count) ? 1 : 0;
}

bool seek_file(Handle h, uint32_t offset) {
    int fd = handle_fd(h);
    if (fd < 0) return false;
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool close_file(Handle h) {
    if (h < kFirstFileHandle) return true;
    int i = h - kFirstFileHandle;
    if (i >= kMaxOpenFiles || g_files.fds[i] < 0) return false;
    int fd = g_files.fds[i];
    // The slot is freed before the close, so the handle is gone whatever close returns and a
    // second close_file on it gives false.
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
    // Only the last part of the path is compared, so a printer name behind a directory counts as
    // the printer too.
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
    // mkostemps replaces the six X just before the suffix, which is why it is told the suffix
    // length: "/tmp/", "a" and ".txt" give "/tmp/aXXXXXX.txt" and a length of 4.
    int n = std::snprintf(path_out, kPathMax, "%s%sXXXXXX%s", dir, stem, suffix);
    if (n < 0 || n >= kPathMax) {
        path_out[0] = '\0';
        set_err(err, kInvalidName);
        return 0;
    }
    // mkostemps: O_EXCL and 0600; a link planted at the name is never followed.
    int fd = ::mkostemps(path_out, static_cast<int>(std::strlen(suffix)), O_CLOEXEC);
    if (fd < 0) {
        // The error is mapped before path_out is emptied, since map_errno needs the path to tell a
        // missing directory from a missing file.
        set_err(err, map_errno(errno, path_out));
        path_out[0] = '\0';
        return 0;
    }
    set_err(err, 0);
    return take_handle(slot, fd);
}

bool refill_reader(Handle h, LineBuffer* reader) {
    // The record is emptied before any check, so every refusal below leaves a reader with no bytes
    // to hand out.
    reader->last = -1;
    reader->insert_at = 0;
    // Never read past the buffer the record names, whatever it says.
    if (reader->capacity <= 0 || reader->buffer < block_start()) return false;
    uint32_t cap = static_cast<uint32_t>(reader->capacity);
    // The first test keeps the unsigned subtraction from wrapping. With block_last() at 5000 and
    // the buffer at 4000, a capacity of 1001 just fits (1000 < 1000 is false) and 1002 is refused.
    if (reader->buffer > block_last() || block_last() - reader->buffer < cap - 1) return false;
    int fd = handle_fd(h);
    if (fd < 0) return false;
    bool failed = false;
    uint32_t n = read_pieces(fd, mem_at(reader->buffer), cap, &failed);
    // No bytes give -1, the empty mark. After a failed read, last still covers the bytes that came
    // before the error, although the result is false.
    reader->last = static_cast<int32_t>(n) - 1;
    return n > 0 && !failed;
}

void files_fail_io_after(int n) {
    g_files.fail_countdown = n > 0 ? n : 0;
    g_files.fail_onwards = false;
    g_files.failing = false;
}

void files_fail_io_from(int n) {
    // This call must come first, because it clears fail_onwards, which the next line sets.
    files_fail_io_after(n);
    g_files.fail_onwards = n > 0;
}

void reset_files() {
    for (int& fd : g_files.fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    printer_close();  // leaves the printer's record as it started
    reset_search();
    // The fresh state comes last: it marks every slot free, so descriptors not closed by then
    // would be lost. It also clears the counters, the stored errors and the hook.
    g_files = FilesState{};
}
