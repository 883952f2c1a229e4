// The directory search over opendir/readdir, one search open at a time, and
// the other directory services.
#include "platform/directories.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

namespace {
// Holds the single search that find_first starts and find_next continues with the same mask and
// attributes. Starting another search or running out of entries closes the directory, after which
// find_next reports kNoMoreFiles. The current directory and the making of directories do not touch
// this state.
struct SearchState {
    DIR* dir = nullptr;  // the open directory of find_first/find_next
    char path[kPathMax] = {};
    char mask[NAME_MAX + 1] = {};
    uint8_t attr = 0;
};
SearchState g_search;

bool mask_matches(const char* mask, const char* name) {
    if (::fnmatch(mask, name, 0) == 0) return true;
    // As on the PC, "X.*" also takes X without any extension.
    size_t len = std::strlen(mask);
    // "READ*.*" is tried again as "READ*" and so takes README. A name with a dot was already
    // decided by the first match.
    if (len < 2 || std::strcmp(mask + len - 2, ".*") != 0 || std::strchr(name, '.')) return false;
    char stem[NAME_MAX + 1];
    // The stem fits because find_first refuses masks longer than NAME_MAX.
    std::memcpy(stem, mask, len - 2);
    stem[len - 2] = '\0';
    return ::fnmatch(stem, name, 0) == 0;
}

bool entry_is_directory(const dirent* e) {
    if (e->d_type == DT_DIR) return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
    char path[kPathMax];
    if (!join_path(path, g_search.path, e->d_name)) return false;
    struct stat st;
    // stat follows links, so a link to a directory counts as one and a dangling link does not.
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int next_match(FindEntry* out) {
    DIR* dir = g_search.dir;
    if (!dir) return kNoMoreFiles;
    while (const dirent* e = ::readdir(dir)) {
        // Skips "." and ".." along with every other name that starts with a dot.
        if (e->d_name[0] == '.') continue;
        if (!mask_matches(g_search.mask, e->d_name)) continue;
        bool is_dir = entry_is_directory(e);
        // The attribute only adds directories; other entries are reported either way.
        if (is_dir && !(g_search.attr & kAttrDirectory)) continue;
        out->attr = is_dir ? kAttrDirectory : 0;
        std::snprintf(out->name, sizeof out->name, "%s", e->d_name);
        return 0;
    }
    reset_search();
    return kNoMoreFiles;
}
}  // namespace

int find_first(const char* pattern, uint8_t attr, FindEntry* out) {
    reset_search();
    const char* slash = std::strrchr(pattern, '/');
    const char* mask = slash ? slash + 1 : pattern;
    size_t dir_len = static_cast<size_t>(mask - pattern);
    if (dir_len >= sizeof g_search.path || std::strlen(mask) >= sizeof g_search.mask)
        return kInvalidName;
    std::memcpy(g_search.path, pattern, dir_len);
    g_search.path[dir_len] = '\0';
    std::snprintf(g_search.mask, sizeof g_search.mask, "%s", mask);
    g_search.attr = attr;
    const char* dir = dir_len ? g_search.path : ".";
    DIR* d = ::opendir(dir);
    if (!d) {
        if (errno == ENOENT || errno == ENOTDIR) return kPathNotFound;
        return map_errno(errno, dir);
    }
    g_search.dir = d;
    return next_match(out);
}

int find_next(FindEntry* out) {
    return next_match(out);
}

void reset_search() {
    if (g_search.dir) ::closedir(g_search.dir);
    // Clearing dir as well keeps a second reset from closing it twice.
    g_search = SearchState{};
}

bool current_dir(char* out, int size) {
    if (!out || size <= 0) return false;
    if (::getcwd(out, static_cast<size_t>(size))) return true;
    out[0] = '\0';
    return false;
}

// Works on a copy, which it cuts off at each level in turn: "/a/b/" makes "/a", then "/a/b", and
// the trailing slash adds nothing. Levels made before a failure remain.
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
        // An existing directory is accepted and keeps its mode; 0700 applies to new ones.
        if (::mkdir(path, 0700) != 0 && errno != EEXIST) return map_errno(errno, path);
        struct stat st;
        if (::stat(path, &st) != 0) return map_errno(errno, path);
        // EEXIST is also what a plain file of that name gives, so the type is checked.
        if (!S_ISDIR(st.st_mode)) return kPathNotFound;
        path[i] = kept;
    }
    return 0;
}
