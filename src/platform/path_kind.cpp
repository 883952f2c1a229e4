// What a path names on the disk, through stat.
#include "platform/path_kind.h"

#include <sys/stat.h>

bool path_is_directory(const char* path) {
    if (!path || !*path) return false;
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const char* path) {
    if (!path || !*path) return false;
    struct stat st;
    return ::lstat(path, &st) == 0;
}
