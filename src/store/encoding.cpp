// The encoding a file is loaded with.
#include "store/encoding.h"

#include <cstring>

// Pieces must come in file order, since one scan carries the check across them; after the mark or
// an invalid sequence, later pieces change nothing.
void note_encoding(EncodingScan& scan, const uint8_t* bytes, size_t n) {
    if (scan.ended || !scan.check.valid) return;
    const void* mark = std::memchr(bytes, kEot, n);
    if (mark != nullptr) {
        // With the mark at index 5, n becomes 5: bytes 0 to 4 are still checked, the mark is not.
        n = static_cast<size_t>(static_cast<const uint8_t*>(mark) - bytes);
        scan.ended = true;
    }
    utf8_check(scan.check, bytes, n);
}

Encoding choose_encoding(const EncodingScan& scan, const EncodingEnv& env) {
    if (env.forced == ForcedEncoding::kUtf8) return Encoding::kUtf8;
    if (env.forced == ForcedEncoding::kPcBytes) return Encoding::kPcBytes;
    if (!utf8_complete(scan.check)) return Encoding::kPcBytes;
    return scan.check.multibyte || env.locale_utf8 ? Encoding::kUtf8 : Encoding::kPcBytes;
}
