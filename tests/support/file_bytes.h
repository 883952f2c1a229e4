// Whole files as bytes, for tests that write a file and read it back.
#pragma once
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
