// The running program's path, through readlink on /proc/self/exe.
#include "platform/self_path.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

// Cuts the link's target after its last slash; size must be at least 1, as out is emptied first.
void executable_directory(char* out, size_t size) {
    out[0] = '\0';
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return;
    slash[1] = '\0';
    // The 5 characters of "/bin/" need a size of 6.
    if (std::strlen(path) >= size) return;
    std::snprintf(out, size, "%s", path);
}
