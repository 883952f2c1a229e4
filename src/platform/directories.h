// Directories: the search for files by mask, the current directory, and
// directories made for the editor's own files.
#pragma once
#include <climits>
#include <cstdint>

// The pattern is a directory joined to an fnmatch mask ("src/*.txt"; no "/"
// means the current directory); a mask ending in ".*" also takes names
// without a dot, so "*.*" lists everything. Names beginning with "." are left
// out; names keep their case. Plain files are always found; directories only
// when attr includes kAttrDirectory.
constexpr uint8_t kAttrDirectory = 0x10;
struct FindEntry {
    uint8_t attr = 0;  // 10h for a directory (a link to one included), 0 for anything else
    char name[NAME_MAX + 1] = {};
};
int find_first(const char* pattern, uint8_t attr, FindEntry* out);  // 0, or the error code
int find_next(FindEntry* out);                                      // 0, or 18 at the end
void reset_search();  // closes the open search, if any

bool current_dir(char* out, int size);  // absolute, ending without "/" unless it is "/"

// Makes the directory dir and every missing one above it, each readable by
// us alone (0700); those already there are left as they are. 0, or the
// error code (3 when a part of the path is not a directory).
int make_private_directory(const char* dir);
