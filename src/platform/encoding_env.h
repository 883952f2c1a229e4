// What the environment says about the encoding of text files: TOQ_ENCODING
// forces one, and the locale's character set (LC_ALL, else LC_CTYPE, else
// LANG, the first that is set) tells whether plain ASCII text is UTF-8.
#pragma once

enum class ForcedEncoding : unsigned char { kNone, kUtf8, kPcBytes };

struct EncodingEnv {
    ForcedEncoding forced = ForcedEncoding::kNone;
    bool locale_utf8 = false;
};

// From the four variables' values (each may be null). TOQ_ENCODING takes
// "utf-8" (or "utf8") and "cp437", in any letter case; other values force
// nothing.
EncodingEnv encoding_env(const char* toq_encoding, const char* lc_all, const char* lc_ctype,
                         const char* lang);
EncodingEnv encoding_environment();  // the same from the process's environment
