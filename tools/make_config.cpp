// Build tool: puts a TOQ.CFG holding the built-in settings at the path given,
// unless a file is there already (that is the user's saved setup), so that a
// fresh build starts without the "Can't open TOQ.CFG" box.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/config_file.h"
#include "settings/setup_values.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_config PATH\n");
        return 2;
    }
    uint8_t image[kConfigFileBytes];
    setup_file_image(setup_defaults(), image);
    // "x": created only when nothing (not even a link) has that name.
    std::FILE* f = std::fopen(argv[1], "wbx");
    if (!f) {
        if (errno == EEXIST) return 0;
        std::fprintf(stderr, "make_config: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    bool ok = std::fwrite(image, 1, sizeof image, f) == sizeof image;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "make_config: %s: cannot write it whole\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
