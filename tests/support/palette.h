// PC colours (the 0-15 of an attribute) as a terminal shows them, written
// down apart from the renderer so that tests check it: the ANSI index of the
// eight colours in PC order with the bright foregrounds 8 above (a background
// has no bright half), and the VGA values sent to a truecolor terminal.
#pragma once
#include <cstdint>

struct VgaRgb {
    uint8_t r, g, b;
};

inline int pc_ansi_index(int pc, bool background) {
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (!background && (pc & 8) ? 8 : 0);
}

inline VgaRgb pc_vga_rgb(int pc) {
    constexpr VgaRgb kVga[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    return kVga[pc & 15];
}
