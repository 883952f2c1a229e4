// Helpers the bench programs share; included by path, as bench/*.cpp alone are
// built as programs.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/setup_values.h"
#include "store/store.h"

namespace bench {

// The same pseudo-random text on every run and machine.
struct Lcg {
    unsigned state;
    unsigned next() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    }
};

inline bool write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// TOQ stops at start-up with an error box when it finds no settings file.
inline bool write_settings(const std::string& dir, const SetupValues& v) {
    std::string image(2 + sizeof(SetupValues), '\0');
    image[0] = static_cast<char>(kSetupVersion & 0xff);
    image[1] = static_cast<char>(kSetupVersion >> 8);
    std::memcpy(&image[2], &v, sizeof v);
    return write_file(dir + "/TOQ.CFG", image);
}

inline std::string on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

inline std::string toq_beside_us() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    std::string dir(self);
    dir.resize(dir.rfind('/') + 1);
    return dir + "toq";
}

// Running, or in a disk wait, counts as still busy with the keys.
inline bool sleeping(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return true;
    char buf[512];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* paren = std::strrchr(buf, ')');
    if (!paren || paren[1] == '\0') return true;
    return paren[2] != 'R' && paren[2] != 'D';
}

// The store's traffic of a command alone: the run's less the baseline's.
inline StoreStats minus(const StoreStats& a, const StoreStats& b) {
    StoreStats d;
    d.moved_bytes = a.moved_bytes - b.moved_bytes;
    d.move_pieces = a.move_pieces - b.move_pieces;
    d.swap_read_bytes = a.swap_read_bytes - b.swap_read_bytes;
    d.swap_written_bytes = a.swap_written_bytes - b.swap_written_bytes;
    d.file_read_bytes = a.file_read_bytes - b.file_read_bytes;
    d.file_written_bytes = a.file_written_bytes - b.file_written_bytes;
    return d;
}

}  // namespace bench
