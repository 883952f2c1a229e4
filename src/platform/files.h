// File services: open, create, read, write, seek, close, delete, rename, a test
// open, directory search, the current directory and the date and time texts,
// over POSIX. Failures come back as the editor's error codes:
//   0 disk full (short write), 2 file not found, 3 path not found,
//   5 a directory, 13 permission denied, 19 write protected, 30 read fault,
//   99 invalid file name, 18 no more files (directory search), the codes
//   from 1000 up below, any other errno as itself ("error # N" unless
//   disk_error_text knows it).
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
// Error codes, the system's numbers where they have a text of their own (any
// other shows as "error # " and its number).
constexpr int kDiskFull = 0;  // also a short write
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kPermissionDenied = 13;
constexpr int kInvalidDrive = 15;
constexpr int kWriteProtected = 19;
constexpr int kDriveNotReady = 21;
constexpr int kInvalidName = 99;
constexpr int kNotRegularFile = 1001;  // a FIFO, device or socket where a file is wanted
constexpr int kNoBackup = 1002;        // a backup that had to be made could not be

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
// Makes the directory dir and every missing one above it, each readable by
// us alone (0700); those already there are left as they are. 0, or the
// error code (3 when a part of the path is not a directory).
int make_private_directory(const char* dir);

// A save that never leaves the user with neither the old text nor the new:
// save_begin gives the handle the text is written to, save_end puts it in
// place or takes everything back. A regular file of ours with one link gets
// a new file beside it, renamed over it at the end (mode and group copied);
// a file with other links, or someone else's, is rewritten in place after
// its old text is copied aside (to the backup when one is made), and the
// copy goes back when the write fails. A symbolic link is followed, so its
// target gets the text. bak, when not null, names the backup of the old
// text; with bak_needed a backup that cannot be made refuses the save
// (kNoBackup), else its failure only costs the backup.
struct SaveJob {
    char target[kPathMax] = {};  // the file that receives the text
    char temp[kPathMax] = {};    // the new text until it replaces target ("" = in place)
    char keep[kPathMax] = {};    // the old text while target is rewritten ("" = none)
    char bak[kPathMax] = {};     // the backup still to be made by renaming ("" = none)
    bool keep_is_bak = false;
    bool bak_needed = false;
    Handle h = 0;
    unsigned mode = 0;  // for the new file
    int gid = -1;       // the old file's group, -1 for a new file
};
Handle save_begin(const char* dir, const char* name, const char* bak, bool bak_needed, SaveJob* job,
                  int* err);
// written: every byte went out. True when the new text is in place; else
// *err gets the error code and the old text is where it was, or, when it
// could not be put back, in the copy that *left names ("" when none is left).
bool save_end(SaveJob* job, bool written, int* err, char* left, int left_size);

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
    int write_error = 0;     // of the last failed write_block, see write_block_error
    FilesState();
};
FilesState& files_state();

// Test hook: make the Nth read or write piece from now fail as a failing disk
// would (1 = the next one; a read returns what came before it, a write
// returns 0); only that one fails. 0 = never.
void files_fail_io_after(int n);
void reset_files();  // closes every handle of ours and the printer, clears hooks and the search
