// File services: open, create, read, write, seek, close, delete, rename, a test
// open, directory search, the current directory and the date and time texts,
// over POSIX. Failures come back as the editor's error codes:
//   0 disk full (short write), 2 file not found, 3 path not found,
//   5 access denied, 19 write protected, 99 invalid file name,
//   any other errno as itself (shown as "error # N").
// Handles 0 to 4 are the standard ones; 4 is the printer stream.
#pragma once
#include <climits>
#include <cstdint>

using Handle = uint16_t;
constexpr Handle kPrinterHandle = 4;
constexpr uint32_t kIoPiece = 0x7000;  // reads and writes go in pieces of 28,672 bytes
constexpr int kPathMax = PATH_MAX;

// Joins directory and name exactly as they are (no separator added) into out
// (kPathMax bytes). False when the result does not fit.
bool join_path(char* out, const char* dir, const char* name);

Handle open_file(const char* dir, const char* name, int* err);    // read and write
Handle create_file(const char* dir, const char* name, int* err);  // "LST:" gives 4
uint32_t read_block(Handle h, uint8_t* buf, uint32_t count);  // bytes actually read
int write_block(Handle h, const uint8_t* buf, uint32_t count);  // 1 when all written
bool seek_file(Handle h, uint32_t offset);
bool close_file(Handle h);  // 0 to 4 are never closed and count as success
int delete_file(const char* dir, const char* name);  // 0, or the error code
bool replace_file(const char* old_path, const char* new_path);
int test_open(const char* path);  // 0 when it opens for reading and writing

// The line reader record; the store's PendingInsert has the same shape and
// lends its buffer to the reader while it holds nothing.
struct LineBuffer {
    uint32_t buffer = 0;     // linear address (memory.h) of the first byte
    int32_t last = -1;       // index of the last valid byte, -1 when empty
    int32_t insert_at = 0;   // index of the next byte to hand out
    int32_t capacity = 1024;
};
bool refill_reader(Handle h, LineBuffer* reader);  // true when bytes came and no error

// Directory search. The mask is an fnmatch pattern joined to a directory
// ("src/*.txt"); names beginning with "." are left out; names keep their case.
constexpr uint8_t kAttrDirectory = 0x10;
struct FindEntry {
    uint8_t attr = 0;  // 10h for a directory, 0 for anything else
    char name[NAME_MAX + 1] = {};
};
int find_first(const char* pattern, uint8_t attr, FindEntry* out);  // 0, or the error code
int find_next(FindEntry* out);                                      // 0, or 18 at the end

bool current_dir(char* out, int size);  // absolute, ending without "/" unless it is "/"
void time_text(char out[9]);            // "hh:mm:ss"
void date_text(char out[9]);            // "mm/dd/yy"

const char* disk_error_text(int code, char* buf, int size);  // the message for a code
void show_disk_error(int code);                              // through report_error

// Test hook: make the Nth read or write from now fail (1 = the next one); 0 = never.
void files_fail_io_after(int n);
void reset_files();  // closes every handle of ours, clears hooks and the search
