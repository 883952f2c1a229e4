// A file's encoding: the environment's word (TOQ_ENCODING and the locale),
// the choice from the loaded bytes, and the whole load through the store,
// a multi-byte character cut between two read pieces included.
#include "store/encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "store/store.h"
#include "store_fixture.h"

namespace {

struct EnvCase {
    const char* name;
    const char *toq, *lc_all, *lc_ctype, *lang;
    ForcedEncoding forced;
    bool locale_utf8;
};

TEST(EncodingEnv, ForcedValuesAndTheFirstLocaleVariableSet) {
    using F = ForcedEncoding;
    const EnvCase cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, F::kNone, false},
        {"LANG UTF-8", nullptr, nullptr, nullptr, "en_US.UTF-8", F::kNone, true},
        {"utf8 spelt short, with a modifier", nullptr, nullptr, nullptr, "de_DE.utf8@euro",
         F::kNone, true},
        {"C and POSIX are not", nullptr, nullptr, nullptr, "C", F::kNone, false},
        {"a Latin-1 locale", nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", F::kNone, false},
        {"LC_CTYPE before LANG", nullptr, nullptr, "C", "en_US.UTF-8", F::kNone, false},
        {"LC_ALL before both", nullptr, "C.UTF-8", "C", "C", F::kNone, true},
        {"an empty LC_ALL counts as unset", nullptr, "", nullptr, "C.UTF-8", F::kNone, true},
        {"forced UTF-8", "utf-8", nullptr, nullptr, "C", F::kUtf8, false},
        {"forced in capitals", "UTF8", nullptr, nullptr, nullptr, F::kUtf8, false},
        {"forced code page 437", "cp437", nullptr, nullptr, "C.UTF-8", F::kPcBytes, true},
        {"an unknown value forces nothing", "latin1", nullptr, nullptr, nullptr, F::kNone, false},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodingEnv env = encoding_env(c.toq, c.lc_all, c.lc_ctype, c.lang);
        EXPECT_EQ(env.forced, c.forced);
        EXPECT_EQ(env.locale_utf8, c.locale_utf8);
    }
}

struct ChoiceCase {
    const char* name;
    std::string bytes;
    Encoding plain, utf8_locale, forced_utf8, forced_cp437;
};

class EncodingChoice : public StoreTest {};

// The same table through the loader: each file under a plain and a UTF-8
// locale and with each forced value.
TEST_F(EncodingChoice, FromTheBytesTheLocaleAndTheOverride) {
    constexpr Encoding P = Encoding::kPcBytes, U = Encoding::kUtf8;
    const ChoiceCase cases[] = {
        {"ASCII", "plain text\r\n", P, U, U, P},
        {"valid UTF-8", "Caf\xc3\xa9\n", U, U, U, P},
        {"CJK and an emoji", "\xe4\xb8\xad \xf0\x9f\x98\x80\n", U, U, U, P},
        {"invalid UTF-8", "Caf\xc3\xa9 \x82t\xe9\n", P, P, U, P},
        {"a lone byte E9h", "\xe9", P, P, U, P},
        {"a sequence cut by the end", "ab\xe4\xb8", P, P, U, P},
        {"an overlong form", "\xc0\xaf", P, P, U, P},
        {"a surrogate", "\xed\xa0\x80", P, P, U, P},
        {"empty", "", P, U, U, P},
        {"invalid bytes after the end mark are not text", "Caf\xc3\xa9\x1a\xff", U, U, U, P},
    };
    struct Env {
        const char* toq;
        const char* lang;
        Encoding ChoiceCase::*want;
    };
    const Env envs[] = {
        {nullptr, "C", &ChoiceCase::plain},
        {nullptr, "C.UTF-8", &ChoiceCase::utf8_locale},
        {"utf-8", "C", &ChoiceCase::forced_utf8},
        {"cp437", "C.UTF-8", &ChoiceCase::forced_cp437},
    };
    for (const Env& e : envs) {
        SCOPED_TRACE(e.lang);
        if (e.toq) setenv("TOQ_ENCODING", e.toq, 1);
        setenv("LANG", e.lang, 1);
        for (const ChoiceCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(load(c.bytes), 1);
            EXPECT_EQ(text_encoding(store_state().current_slot), c.*e.want);
        }
        unsetenv("TOQ_ENCODING");
        unsetenv("LANG");
    }
}

TEST_F(EncodingChoice, ANewFileFollowsTheLocale) {
    setenv("LANG", "en_GB.UTF-8", 1);
    EXPECT_EQ(open_file("missing.txt"), 1);
    EXPECT_EQ(text_encoding(store_state().current_slot), Encoding::kUtf8);
    setenv("LANG", "C", 1);
    EXPECT_EQ(open_file("missing.txt"), 1);
    EXPECT_EQ(text_encoding(store_state().current_slot), Encoding::kPcBytes);
    unsetenv("LANG");
}

// The loader reads a file in pieces: a character cut between two of them
// is still one, and a stray byte far into a paged file still decides.
TEST(EncodingScan, ACharacterCutBetweenPieces) {
    const std::string bytes =
        "a\xe4\xb8\xad\xf0\x9f\x98\x80"
        "b";
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        EncodingScan scan;
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        note_encoding(scan, b, cut);
        note_encoding(scan, b + cut, bytes.size() - cut);
        EXPECT_EQ(choose_encoding(scan, EncodingEnv{}), Encoding::kUtf8);
        EncodingScan cut_off;
        note_encoding(cut_off, b, cut);
        // Whole characters, one of them of several bytes.
        EXPECT_EQ(choose_encoding(cut_off, EncodingEnv{}) == Encoding::kUtf8, cut == 4 || cut >= 8);
    }
}

TEST_F(EncodingChoice, AStrayByteFarIntoAPagedFile) {
    setup(0x1000);  // 64 KB: most of the file goes to the swap file
    std::string big;
    while (big.size() < 300000) big += "line \xe4\xb8\xad\xe6\x96\x87 text\r\n";
    ASSERT_EQ(load(big), 1);
    EXPECT_EQ(text_encoding(store_state().current_slot), Encoding::kUtf8);
    big[big.size() - 3] = '\xe9';
    ASSERT_EQ(load(big), 1);
    EXPECT_EQ(text_encoding(store_state().current_slot), Encoding::kPcBytes);
    expect_ok();
}

}  // namespace
