// Key decoding throughput: bytes and keys per second over a long input that
// mixes typed text with the sequences of xterm, tmux, kitty and
// modifyOtherKeys, and the key word to KeyCode mapping after it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "ui/keycodes.h"

namespace {

// One "burst" of input: typing, cursor work, commands, kitty and UTF-8.
const char* const kPieces[] = {
    "the quick brown fox ",
    "\x1b[A",
    "\x1b[1;5D",
    "\x1bOq",
    "\x1b[57400;129;49u",
    "\x1b[27;5;109~",
    "\x1b[97;;97u",
    "\x1b[5~",
    "\033a",  // Alt-a (an octal escape, so the "a" is not taken as a hex digit)
    "\x1b[1;2P",
    "\xc3\xa9",
    "\x1b[97;1:3u",
    "\x0d",
    "\x1b[15;5~",
    "\x13",
    "\x1b[?62;22c",
};

std::string make_input(size_t at_least) {
    std::string s;
    size_t i = 0;
    while (s.size() < at_least) s += kPieces[i++ % (sizeof kPieces / sizeof kPieces[0])];
    return s;
}

}  // namespace

int main() {
    const std::string input = make_input(16u << 20);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
    std::vector<uint16_t> words;
    words.reserve(input.size());

    const auto t0 = std::chrono::steady_clock::now();
    size_t at = 0, items = 0;
    while (at < input.size()) {
        DecodedKey k;
        size_t used = decode_key(bytes + at, input.size() - at, &k);
        if (used == KEY_PARTIAL) used = decode_cut_off(bytes + at, input.size() - at, &k);
        if (k.is_key) words.push_back(k.word);
        at += used;
        ++items;
    }
    const auto t1 = std::chrono::steady_clock::now();
    unsigned sum = 0;
    for (uint16_t w : words) sum += key_code_of(w);
    const auto t2 = std::chrono::steady_clock::now();

    const double decode_s = std::chrono::duration<double>(t1 - t0).count();
    const double map_s = std::chrono::duration<double>(t2 - t1).count();
    std::printf("input: %zu bytes, %zu items, %zu keys\n", input.size(), items, words.size());
    std::printf("decode: %.1f MB/s, %.1f M keys/s (%.3f s)\n", input.size() / decode_s / 1e6,
                words.size() / decode_s / 1e6, decode_s);
    std::printf("key_code_of: %.1f M words/s (checksum %u)\n", words.size() / map_s / 1e6, sum);
    return 0;
}
