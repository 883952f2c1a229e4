// The environment's word on text encodings.
#include "platform/encoding_env.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

// An empty variable counts as unset, so LC_ALL="" lets LC_CTYPE decide.
bool set(const char* v) {
    return v != nullptr && *v != '\0';
}

bool names_utf8(const char* text, size_t n) {
    return (n == 5 && strncasecmp(text, "utf-8", 5) == 0) ||
           (n == 4 && strncasecmp(text, "utf8", 4) == 0);
}

// "language_TERRITORY.codeset@modifier": the codeset part names UTF-8.
bool locale_is_utf8(const char* locale) {
    const char* dot = std::strchr(locale, '.');
    if (dot == nullptr) return false;
    const char* at = std::strchr(dot, '@');
    // The length stops before the modifier: in "de_DE.UTF-8@euro" the dot is at 5 and the "@" at
    // 11, so n is 11 - 5 - 1 = 5 and "UTF-8" is compared alone.
    const size_t n = at ? static_cast<size_t>(at - dot - 1) : std::strlen(dot + 1);
    return names_utf8(dot + 1, n);
}

}  // namespace

EncodingEnv encoding_env(const char* toq_encoding, const char* lc_all, const char* lc_ctype,
                         const char* lang) {
    EncodingEnv env;
    if (set(toq_encoding)) {
        if (names_utf8(toq_encoding, std::strlen(toq_encoding))) {
            env.forced = ForcedEncoding::kUtf8;
        } else if (strcasecmp(toq_encoding, "cp437") == 0) {
            env.forced = ForcedEncoding::kPcBytes;
        }
    }
    // The first set variable decides even when it names no codeset: LC_ALL=C hides
    // LANG=en_US.UTF-8. The last choice, lang, is taken unchecked and may be null, hence the
    // second test of set() below.
    const char* locale = set(lc_all) ? lc_all : set(lc_ctype) ? lc_ctype : lang;
    env.locale_utf8 = set(locale) && locale_is_utf8(locale);
    return env;
}

EncodingEnv encoding_environment() {
    return encoding_env(std::getenv("TOQ_ENCODING"), std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                        std::getenv("LANG"));
}
