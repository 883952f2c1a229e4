// Whole files as bytes, for tests that write a file and read it back, and
// the files of a fixture's scratch directory by name.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of the file; none when it cannot be read.
inline std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixture's scratch directory: dir_ ends in "/".
struct ScratchDir {
    std::string write_file(const std::string& name, const std::string& bytes) const {
        write_bytes(dir_ + name, bytes);
        return dir_ + name;
    }
    std::string read_file(const std::string& name) const { return read_bytes(dir_ + name); }
    bool file_exists(const std::string& name) const { return std::filesystem::exists(dir_ + name); }

    std::string dir_;
};
