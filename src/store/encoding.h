// A file's encoding, decided at load from its bytes and the environment:
// UTF-8 when the bytes are valid UTF-8 holding a character of two bytes or
// more, or when they are plain ASCII (or there are none) under a UTF-8
// locale; PC bytes otherwise. TOQ_ENCODING overrides both.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/encoding_env.h"
#include "platform/unicode.h"
#include "store/store.h"

// The text's bytes as the loader reads them, piece by piece, up to the
// end-of-text mark.
struct EncodingScan {
    Utf8Check check;
    bool ended = false;  // the end-of-text mark was seen
};
void note_encoding(EncodingScan& scan, const uint8_t* bytes, size_t n);

Encoding choose_encoding(const EncodingScan& scan, const EncodingEnv& env);
