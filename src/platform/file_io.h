// Files by handle: open, create, read, write, seek, close, delete, rename and
// a test open over POSIX, reads and writes in fixed pieces. Failures come back
// as the error codes of disk_error.h.
// Handles 0 to 4 are the standard ones; 4 is the printer stream. Files of ours
// get handles from 5 up, through a small table, never the raw descriptor.
#pragma once
#include <climits>
#include <cstdint>

#include "platform/disk_error.h"

using Handle = uint16_t;
constexpr Handle kPrinterHandle = 4;
constexpr Handle kFirstFileHandle = 5;
constexpr int kMaxOpenFiles = 16;
constexpr uint32_t kIoPiece = 0x7000;  // reads and writes go in pieces of 28,672 bytes
constexpr int kPathMax = PATH_MAX;

// Joins directory and name exactly as they are (no separator added) into out
// (kPathMax bytes). False when the result does not fit.
bool join_path(char* out, const char* dir, const char* name);

Handle open_file(const char* dir, const char* name, int* err);    // read and write
Handle create_file(const char* dir, const char* name, int* err);  // "LST:" gives 4
// Opens a file to load it ("LST:" gives 4, as open_file does): for reading
// only, without blocking on a FIFO, and only when it is a regular file (5 for
// a directory, kNotRegularFile for the rest, before anything is read). *size
// gets its length in bytes.
Handle open_for_reading(const char* dir, const char* name, uint64_t* size, int* err);
// A file that must not exist yet (no link followed), readable by us alone:
// the swap file, so that nothing planted in a shared directory is used.
Handle create_exclusive_file(const char* dir, const char* name, int* err, unsigned mode = 0600);
int file_mode(const char* path);  // permission bits, -1 when there is no such file
uint32_t read_block(Handle h, uint8_t* buf, uint32_t count);  // bytes actually read
// 0 when the last read_block stopped at the end of the file or had all it
// asked for; else the error code of the read that failed (a failing disk
// gives 30, its read fault), so a short read is never taken for the end.
int read_block_error();
int write_block(Handle h, const uint8_t* buf, uint32_t count);  // 1 when all written
// The error code of the last write_block that failed: 0 (disk full) for a
// short write or ENOSPC, else the code of what the system said.
int write_block_error();
bool seek_file(Handle h, uint32_t offset);
bool close_file(Handle h);                           // 0 to 4 are never closed and count as success
int delete_file(const char* dir, const char* name);  // 0, or the error code
bool replace_file(const char* old_path, const char* new_path);
int test_open(const char* path);  // 0 when it opens for reading (never blocking)
// A new file dir + stem + six random characters + suffix, private (0600),
// created exclusively without following links; its path goes to path_out
// (kPathMax bytes). For temporary files in shared directories.
Handle create_unique_file(const char* dir, const char* stem, const char* suffix, char* path_out,
                          int* err);

// The line reader record; the store's PendingInsert has the same shape and
// lends its buffer to the reader while it holds nothing.
struct LineBuffer {
    uint32_t buffer = 0;    // linear address (memory.h) of the first byte
    int32_t last = -1;      // index of the last valid byte, -1 when empty
    int32_t insert_at = 0;  // index of the next byte to hand out
    int32_t capacity = 1024;
};
bool refill_reader(Handle h, LineBuffer* reader);  // true when bytes came and no error

// Descriptor-level pieces for the other file units of platform/ (the save,
// the printer stream); every piece counts and meets the fault hook.
int handle_fd(Handle h);  // the descriptor behind a handle, -1 for none
int open_retrying(const char* path, int flags, unsigned mode);  // close-on-exec, past EINTR
// Opens path with flags and gives it a handle of ours; 0 with err set when
// the system refuses or the table is full.
Handle open_path(const char* path, int flags, unsigned mode, int* err);
// One read piece: as many bytes as the system gives, up to count, retrying
// interrupted and partial reads so that no gap is left. -1 on an error.
long read_piece(int fd, uint8_t* buf, uint32_t count);
// One write piece, whole or not at all: a partial transfer is continued, so
// only a refusal of the system (a full disk, a broken pipe) fails it.
bool write_piece(int fd, const uint8_t* buf, uint32_t count);
bool write_pieces(int fd, const uint8_t* buf, uint32_t count);  // any count, piece by piece

struct FilesState {
    int fds[kMaxOpenFiles];    // descriptor behind handle 5 + i, -1 when free
    uint32_t read_pieces = 0;  // pieces asked of the system since the reset
    uint32_t write_pieces = 0;
    int fail_countdown = 0;     // see files_fail_io_after
    bool fail_onwards = false;  // see files_fail_io_from
    bool failing = false;       // the sticky fault has been reached
    int read_error = 0;         // of the last read_block, see read_block_error
    int write_error = 0;        // of the last failed write_block, see write_block_error
    FilesState();
};
FilesState& files_state();

// Test hook: make the Nth read or write piece from now fail as a failing disk
// would (1 = the next one; a read returns what came before it, a write
// returns 0); only that one fails. 0 = never.
void files_fail_io_after(int n);
// The same, but that piece and every later one fail, as when the program is
// killed there (nothing it still does reaches the disk) or the disk dies.
void files_fail_io_from(int n);
// Closes every handle of ours, the printer stream and the directory search,
// and clears the hook.
void reset_files();
