// File services: open, create, read, write, seek, close, delete, rename, a test
// open, directory search, the current directory and the date and time texts,
// over POSIX. Failures come back as the editor's error codes:
//   0 disk full (short write), 2 file not found, 3 path not found,
//   5 access denied, 19 write protected, 99 invalid file name,
//   18 no more files (directory search), any other errno as itself
//   (shown as "error # N").
// Handles 0 to 4 are the standard ones; 4 is the printer stream. Files of ours
// get handles from 5 up, through a small table, never the raw descriptor.
#pragma once
#include <climits>
#include <cstdint>

using Handle = uint16_t;
constexpr Handle kPrinterHandle = 4;
constexpr Handle kFirstFileHandle = 5;
constexpr int kMaxOpenFiles = 16;
constexpr uint32_t kIoPiece = 0x7000;  // reads and writes go in pieces of 28,672 bytes
constexpr int kPathMax = PATH_MAX;
constexpr int kNoMoreFiles = 18;

// Joins directory and name exactly as they are (no separator added) into out
// (kPathMax bytes). False when the result does not fit.
bool join_path(char* out, const char* dir, const char* name);

Handle open_file(const char* dir, const char* name, int* err);    // read and write
Handle create_file(const char* dir, const char* name, int* err);  // "LST:" gives 4
// A file that must not exist yet (no link followed), readable by us alone:
// the swap file, so that nothing planted in a shared directory is used.
Handle create_exclusive_file(const char* dir, const char* name, int* err, unsigned mode = 0600);
int file_mode(const char* path);  // permission bits, -1 when there is no such file
uint32_t read_block(Handle h, uint8_t* buf, uint32_t count);    // bytes actually read
// 0 when the last read_block stopped at the end of the file or had all it
// asked for; else the error code of the read that failed (a failing disk
// gives 30, its read fault), so a short read is never taken for the end.
int read_block_error();
int write_block(Handle h, const uint8_t* buf, uint32_t count);  // 1 when all written
bool seek_file(Handle h, uint32_t offset);
bool close_file(Handle h);                           // 0 to 4 are never closed and count as success
int delete_file(const char* dir, const char* name);  // 0, or the error code
bool replace_file(const char* old_path, const char* new_path);
int test_open(const char* path);  // 0 when it opens for reading and writing

// The printer stream behind handle 4: TOQ_PRINTER (a path to append to, or
// "|command" to pipe into), else "|lp" when lp is on the PATH, else TOQ.PRN in
// the current directory. Opened by the first write to handle 4; bytes go out
// exactly as given. printer_close ends the job (the pipe is closed and the
// command waited for); true when everything went out and the command
// succeeded. The next write starts a new job.
bool printer_close();

// The line reader record; the store's PendingInsert has the same shape and
// lends its buffer to the reader while it holds nothing.
struct LineBuffer {
    uint32_t buffer = 0;    // linear address (memory.h) of the first byte
    int32_t last = -1;      // index of the last valid byte, -1 when empty
    int32_t insert_at = 0;  // index of the next byte to hand out
    int32_t capacity = 1024;
};
bool refill_reader(Handle h, LineBuffer* reader);  // true when bytes came and no error

// Directory search. The pattern is a directory joined to an fnmatch mask
// ("src/*.txt"; no "/" means the current directory); a mask ending in ".*"
// also takes names without a dot, so "*.*" lists everything. Names beginning
// with "." are left out; names keep their case. Plain files are always found;
// directories only when attr includes kAttrDirectory.
constexpr uint8_t kAttrDirectory = 0x10;
struct FindEntry {
    uint8_t attr = 0;  // 10h for a directory (a link to one included), 0 for anything else
    char name[NAME_MAX + 1] = {};
};
int find_first(const char* pattern, uint8_t attr, FindEntry* out);  // 0, or the error code
int find_next(FindEntry* out);                                      // 0, or 18 at the end

bool current_dir(char* out, int size);  // absolute, ending without "/" unless it is "/"
void time_text(char out[9]);            // "hh:mm:ss"
void date_text(char out[9]);            // "mm/dd/yy"

const char* disk_error_text(int code, char* buf, int size);  // the message for a code
void show_disk_error(int code);                              // through report_error

struct FilesState {
    int fds[kMaxOpenFiles];       // descriptor behind handle 5 + i, -1 when free
    int printer_fd = -1;          // the open printer stream, -1 until the first write
    int printer_pid = 0;          // the command fed by a "|command" printer, else 0
    bool printer_failed = false;  // a write of this job failed
    void* search = nullptr;       // the open directory of find_first/find_next
    char search_dir[kPathMax] = {};
    char search_mask[NAME_MAX + 1] = {};
    uint8_t search_attr = 0;
    uint32_t read_pieces = 0;  // pieces asked of the system since the reset
    uint32_t write_pieces = 0;
    int fail_countdown = 0;  // see files_fail_io_after
    int read_error = 0;      // of the last read_block, see read_block_error
    FilesState();
};
FilesState& files_state();

// Test hook: make the Nth read or write piece from now fail as a failing disk
// would (1 = the next one; a read returns what came before it, a write
// returns 0); only that one fails. 0 = never.
void files_fail_io_after(int n);
void reset_files();  // closes every handle of ours and the printer, clears hooks and the search
