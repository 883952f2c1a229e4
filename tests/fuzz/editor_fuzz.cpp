// The fuzzer's run: scratch directory, every unit reset, start-up as the
// program does it, the generated file in slot 0, the key stream (with
// terminal resizes in it) through the editing loop, a store check before
// every key and a frame rendered for a random terminal size now and then. When the stream is used
// up, every step is undone, which must give the file as the round loaded
// it; then closing keys (Esc, Quit, Abandon) are given until the loop ends.
#include "editor_fuzz.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "app/loop.h"
#include "app/reset.h"
#include "app/startup.h"
#include "editor/editor.h"
#include "platform/keyboard.h"
#include "platform/keydecode.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/unicode.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/range_io.h"
#include "store/store.h"
#include "store/textpos.h"
#include "store/undo.h"
#include "ui/keycodes.h"

namespace fs = std::filesystem;

namespace {

using Rng = std::mt19937_64;

constexpr int kClosingRounds = 40;
constexpr int kEditRounds = 8;
constexpr int kSixteenBits = 65535;

struct Run {
    const std::vector<uint16_t>* keys = nullptr;
    std::vector<uint32_t> chars;  // what the typed-character words type
    std::string file;
    Rng rng;
    FuzzResult result;
    int closing_rounds = 0;
    int step = 0;
    // The round's file as loaded, and the loader's bytes once it was: a
    // later load (the file again in another slot) leaves the check out.
    std::string loaded;
    uint64_t loaded_bytes = 0;
    bool round_started = false;
    int undo_stage = 0;  // 0 keys of the stream, 1 undoing, 2 checked
    int undo_tries = 0;
};
// The hook takes no arguments, so it finds its run here. It points at a local of run_fuzz_case and
// must be set for as long as the hook is installed.
Run* g_run = nullptr;

// Requires lo <= hi. The standard leaves the mapping from engine to range to the library, so a
// seed repeats a case only with the same standard library.
int pick(Rng& rng, int lo, int hi) {  // lo..hi inclusive
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
bool chance(Rng& rng, int percent) {
    return pick(rng, 1, 100) <= percent;
}

// ---- files ---------------------------------------------------------------

std::string words(Rng& rng, int n) {
    // The entries of blanks and the tab put runs of white space between words. The index range in
    // the loop below must match the table's 14 entries.
    static const char* const kWords[] = {"alpha", "be",  "c",  "delta", "    ", "\t",  "ee",
                                         "f.g",   "h,i", "jj", "KK",    "(l)",  "m-n", "o"};
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += kWords[pick(rng, 0, 13)];
        out += ' ';
    }
    return out;
}

// ends must not be empty. Each of the count lines gets an end, the last one too, so any count
// above 0 gives a non-empty string even when every line has no words.
std::string lines_with(Rng& rng, int count, const std::vector<const char*>& ends, int max_words) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += words(rng, pick(rng, 0, max_words));
        out += ends[static_cast<size_t>(pick(rng, 0, static_cast<int>(ends.size()) - 1))];
    }
    return out;
}

// Lines of words with characters beyond ASCII; with bytes that are no
// UTF-8 scattered in when broken.
std::string utf8_lines(Rng& rng, int count, bool broken) {
    static const char* const kWords[] = {"\u00e9t\u00e9",      "Stra\u00dfe", "\u4e2d\u6587",
                                         "\U0001F600",         "cafe\u0301",  "\u03a3\u0391\u03a3",
                                         "\u0434\u0430",       "\tx",         "    ",
                                         "\u00c9\u0301\u0302", "\u2028",      "plain"};
    std::string out;
    for (int i = 0; i < count; ++i) {
        for (int w = pick(rng, 0, 12); w > 0; --w) {
            out += kWords[pick(rng, 0, 11)];
            out += ' ';
            if (broken && chance(rng, 10)) out += static_cast<char>(pick(rng, 128, 255));
        }
        out += chance(rng, 80) ? "\n" : "\r\n";
    }
    return out;
}

std::string make_file(Rng& rng, FileShape shape) {
    const int n = pick(rng, 1, 400);
    switch (shape) {
        case FileShape::kLf:
            return lines_with(rng, n, {"\n"}, 14);
        case FileShape::kCrLf:
            return lines_with(rng, n, {"\r\n"}, 14) + (chance(rng, 50) ? "\x1a" : "");
        case FileShape::kLoneCr:
            return lines_with(rng, n, {"\r"}, 14);
        case FileShape::kMixed:
            return lines_with(rng, n, {"\n", "\r\n", "\r", "\n\r"}, 14);
        case FileShape::kNuls: {
            std::string s = lines_with(rng, n, {"\r\n", "\n"}, 10);
            for (int i = 0; i < n; ++i)
                s[static_cast<size_t>(pick(rng, 0, int(s.size()) - 1))] = '\0';
            return s;
        }
        case FileShape::kHighBytes: {
            std::string s;
            for (int i = 0; i < n * 20; ++i) {
                const int c = pick(rng, 0, 99) < 8 ? '\n' : pick(rng, 128, 255);
                s += static_cast<char>(c);
            }
            return s;
        }
        case FileShape::kLongLines: {
            std::string s = lines_with(rng, pick(rng, 0, 5), {"\r\n"}, 8);
            for (int i = pick(rng, 1, 3); i > 0; --i) {
                // Around 16 bits, or lines of up to megabytes: longer than the block.
                const int len = chance(rng, 50) ? kSixteenBits - pick(rng, -40, 40)
                                                : pick(rng, 100000, 2500000);
                s += std::string(static_cast<size_t>(std::max(len - 2, 0)), 'w') + "\r\n";
            }
            return s + lines_with(rng, pick(rng, 0, 5), {"\r\n"}, 8);
        }
        case FileShape::kManyLines:
            // Around 16 bits of lines, or hundreds of thousands.
            return lines_with(
                rng, chance(rng, 50) ? 65536 + pick(rng, -100, 100) : pick(rng, 100000, 400000),
                {"\n", "\r\n"}, 1);
        case FileShape::kCtrlZInside: {
            std::string s = lines_with(rng, n, {"\r\n"}, 10);
            s.insert(static_cast<size_t>(pick(rng, 0, int(s.size()))), "\x1a");
            return s;
        }
        case FileShape::kUtf8:
            return utf8_lines(rng, n, false);
        case FileShape::kUtf8Broken:
            return utf8_lines(rng, n, true);
        default:
            return "";
    }
}

// ---- keys ------------------------------------------------------------------

// Commands that start other programs or the printer are left out; so are
// those that bring in other files' bytes while the text must stay UTF-8.
bool allowed(KeyCode k) {
    const bool other_files = k == KEY_ALT_A || k == KEY_ALT_B || k == KEY_ALT_O;
    if (other_files && g_run && g_run->result.shape == FileShape::kUtf8) return false;
    return k != KEY_ALT_D && k != KEY_ALT_X && k != '/' && k != '~';
}

// A character typed beyond ASCII: its script word, the character queued.
void push_char(std::vector<uint16_t>* out, uint32_t cp) {
    out->push_back(kScriptCharWord);
    g_run->chars.push_back(cp);
}

// Drops codes that have no key word and those not allowed, so a call may add nothing.
void push_code(std::vector<uint16_t>* out, KeyCode k) {
    const uint16_t w = key_word_of(k);
    if (w != 0 && allowed(k)) out->push_back(w);
}

// Terminal bytes, sequences cut anywhere, through the real decoder; an
// over-long string's rest is skipped as the keyboard skips it.
void push_bytes(Rng& rng, std::vector<uint16_t>* out) {
    static const std::string kSeqs[] = {"\x1b[A",
                                        "\x1b[1;5D",
                                        "\x1b[5~",
                                        "\x1b[6;5~",
                                        "\x1bOP",
                                        "\x1b[15;2~",
                                        "\x1b[97;5u",
                                        "\x1b[57400;129;49u",
                                        "\x1bq",
                                        "\x1b[27;5;109~",
                                        "\x1b[?62;22c",
                                        "\xc3\xa9",
                                        "\xe4\xb8\xad\xf0\x9f\x98\x80",
                                        "\x1b[233;;233u",
                                        "\x1b[200~",
                                        "\x1bO",
                                        "\x1b[",
                                        "\x1b]11;rgb:0000/0000/0000\x07",
                                        "\x1bP1$r0m\x1b\\",
                                        "\x1b_Gi=1;OK\x1b\\",
                                        "\x1b^pm\x1b\\",
                                        "\x1b]52;c;" + std::string(1500, 'Q') + "\x1b\\",
                                        "\x1bP",
                                        "\x1b]",
                                        "\x1bX"};
    std::string bytes;
    for (int i = pick(rng, 1, 6); i > 0; --i) {
        std::string s = kSeqs[pick(rng, 0, int(std::size(kSeqs)) - 1)];
        if (chance(rng, 30)) s.resize(static_cast<size_t>(pick(rng, 1, int(s.size()))));
        if (chance(rng, 20)) s = std::string(1, static_cast<char>(pick(rng, 0, 255)));
        bytes += s;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 0;
    while (at < bytes.size()) {
        DecodedKey k;
        size_t used = decode_key(b + at, bytes.size() - at, &k);
        if (used == KEY_PARTIAL) used = decode_cut_off(b + at, bytes.size() - at, &k);
        if (k.is_key && k.ch != 0) {
            push_char(out, k.ch);
        } else if (k.is_key && k.word != 0 && allowed(key_code_of(k.word))) {
            out->push_back(k.word);
        }
        at += used;
        bool ended = !k.string_open;
        while (!ended && at < bytes.size()) {
            const size_t rest = decode_string_rest(b + at, bytes.size() - at, &ended);
            if (rest == 0 && !ended) break;
            at += rest;
        }
        if (!ended) at = bytes.size();  // the silence after it ends what is left
    }
}

std::vector<uint16_t> make_keys(Rng& rng, int count, std::string* paste) {
    static const KeyCode kMotion[] = {KEY_LEFT,      KEY_RIGHT,      KEY_UP,        KEY_DOWN,
                                      KEY_HOME,      KEY_END,        KEY_PGUP,      KEY_PGDN,
                                      KEY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_CTRL_HOME, KEY_CTRL_END,
                                      KEY_CTRL_PGUP, KEY_CTRL_PGDN};
    static const KeyCode kEditing[] = {
        KEY_ENTER, KEY_BACKSPACE, KEY_DEL,    KEY_TAB,    KEY_KP_PLUS, KEY_KP_MINUS, KEY_CTRL_M,
        KEY_INS,   KEY_CTRL_U,    KEY_CTRL_L, KEY_CTRL_R, KEY_CTRL_Z,  KEY_CTRL_Z,   KEY_CTRL_Y};
    static const char kTyped[] = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 .,;-_=+()";
    static const uint32_t kChars[] = {0xE9,    0xC9,  0xDF,  0x1E9E, 0x4E2D,
                                      0x1F600, 0x301, 0x3A3, 0x82};
    std::vector<uint16_t> out;
    while (static_cast<int>(out.size()) < count) {
        const int r = pick(rng, 1, 100);
        if (r <= 4) {
            push_char(&out, kChars[pick(rng, 0, int(std::size(kChars)) - 1)]);
        } else if (r <= 30) {
            push_code(&out, static_cast<KeyCode>(kTyped[pick(rng, 0, sizeof kTyped - 2)]));
        } else if (r <= 55) {
            push_code(&out, kMotion[pick(rng, 0, 13)]);
        } else if (r <= 67) {
            push_code(&out, kEditing[pick(rng, 0, static_cast<int>(std::size(kEditing)) - 1)]);
        } else if (r <= 72) {
            for (int i = pick(rng, 1, 2); i > 0; --i) push_code(&out, KEY_KP0 + pick(rng, 0, 9));
        } else if (r <= 82) {
            // Quit mostly ends the run: it comes seldom.
            const KeyCode k = static_cast<KeyCode>(KEY_ALT_A + pick(rng, 0, 25));
            if (k != KEY_ALT_Q || chance(rng, 2)) push_code(&out, k);
        } else if (r <= 87) {
            push_code(&out, KEY_ESC);
        } else if (r <= 90) {
            push_code(&out, static_cast<KeyCode>(pick(rng, 0, 255)));
        } else if (r <= 93) {
            // F10 is Quit and Keep by default: seldom, like Quit.
            const KeyCode k = static_cast<KeyCode>(KEY_F1 + pick(rng, 0, 39));
            if (k != KEY_F10 || chance(rng, 2)) push_code(&out, k);
        } else if (r <= 97) {
            push_bytes(rng, &out);
        } else if (r == 98) {
            // The terminal takes another size, now and then one too small.
            out.push_back(kScriptResizeWord);
            out.push_back(static_cast<uint16_t>(pick(rng, 20, 70)));
            out.push_back(static_cast<uint16_t>(pick(rng, 76, 220)));
        } else if (chance(rng, 50)) {
            out.push_back(kScriptPasteWord);
        } else {
            // A paste into a menu or a question (Quit's among them), which
            // must take none of it, then Esc.
            push_code(&out, static_cast<KeyCode>(KEY_ALT_A + pick(rng, 0, 25)));
            out.push_back(kScriptPasteWord);
            push_code(&out, KEY_ESC);
        }
    }
    // One paste text for the run: line ends of every kind, tabs, high bytes.
    *paste = lines_with(rng, pick(rng, 0, 30), {"\r", "\n", "\r\n"}, 12) + "\t\xc3\xa9\x1b[A";
    return out;
}

// ---- the run ---------------------------------------------------------------

void write_config(Rng& rng, const std::string& dir) {
    // Changes the live settings in place, so reset_all_units must come first for the other fields
    // to be the same in each case.
    SetupValues& v = setup();
    v.default_mode = static_cast<uint16_t>(pick(rng, 0, 1));
    v.word_wrap = static_cast<uint16_t>(pick(rng, 0, 1));
    v.auto_indent = static_cast<uint16_t>(pick(rng, 0, 1));
    std::string bytes = {static_cast<char>(kSetupVersion & 0xFF),
                         static_cast<char>(kSetupVersion >> 8)};
    // The file is the version, low byte first, followed by the raw bytes of SetupValues, so it
    // follows the struct layout of this build.
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    std::ofstream(dir + "TOQ.CFG", std::ios::binary) << bytes;
}

void dump_screen() {
    std::fprintf(stderr, "the screen:\n");
    for (int r = 0; r < screen_rows(); ++r) {
        std::string row;
        for (int col = 0; col < screen_state().cols; ++col) row += cell_text(*screen_cell(r, col));
        std::fprintf(stderr, "%s\n", row.c_str());
    }
}

// A valid UTF-8 file stays valid UTF-8, whatever is typed, pasted or deleted.
bool utf8_kept() {
    const StoreState& s = store_state();
    const FileSlot& slot = s.slots[s.current_slot];
    if (g_run->result.shape != FileShape::kUtf8 || std::strcmp(slot.name, "fuzz.txt") != 0 ||
        text_encoding(slot) != Encoding::kUtf8) {
        return true;
    }
    const uint32_t n = range_length(cur_pos(kTop), cur_pos(kBottom));
    std::vector<uint8_t> bytes(n);
    if (!read_range_host(cur_pos(kTop), n, bytes.data())) return true;  // its message says why
    Utf8Check check;
    utf8_check(check, bytes.data(), bytes.size());
    return utf8_complete(check);
}

bool at_editing_read() {
    const PasteUse use = keyboard_paste_use(PasteUse::kRefused);
    keyboard_paste_use(use);
    return use == PasteUse::kBlock;
}

// With the stream used up, at the editing loop's own key read: Ctrl-Z for
// every step (and more), then the text must be the round's file as it was
// loaded. True while that goes on.
bool undo_everything() {
    Run& run = *g_run;
    if (run.undo_stage == 2) return false;
    if (!at_editing_read()) {
        // A dialog waits: Esc leaves it ("Y" answers "ABORT(Y/N)?"), a few times.
        if (run.undo_stage != 0 || ++run.undo_tries > 4) return false;
        keyboard_use_script({0x011B, key_word_of('Y'), 0x011B});
        return true;
    }
    const StoreState& s = store_state();
    const FileSlot& slot = s.slots[s.current_slot];
    const UndoInfo info = undo_info(s.current_slot);
    const bool checkable = s.last_slot == 0 && std::strcmp(slot.name, "fuzz.txt") == 0 &&
                           info.complete && s.stats.file_read_bytes == run.loaded_bytes;
    if (run.undo_stage == 0 && checkable) {
        run.undo_stage = 1;
        keyboard_use_script(std::vector<uint16_t>(info.done + 3, key_word_of(KEY_CTRL_Z)));
        return true;
    }
    if (run.undo_stage == 1 && checkable) {
        run.result.undone_to_load = slot_text(s.current_slot) == run.loaded;
        if (!run.result.undone_to_load) {
            run.result.ok = false;
            run.result.what = "every step undone does not give the file as loaded";
        }
    }
    run.undo_stage = 2;
    return false;
}

// Before every key: the store whole, now and then a frame for another size.
void before_key() {
    Run& run = *g_run;
    ++run.result.keys_played;
    // A key read inside a repaint or a dialog has positions of that operation
    // tracked; everything else must hold there too.
    // Until the file is loaded (its error boxes wait for keys) there is no
    // text to check.
    StoreState& s = store_state();
    const bool loaded = view_window(editor().view) != nullptr;
    const int locals = s.local_count;
    s.local_count = 0;
    std::string why;
    const bool whole = !loaded || check_store(&why);
    s.local_count = locals;
    if (whole && loaded && !utf8_kept()) {
        why = "the UTF-8 file's text is no longer valid UTF-8";
    }
    if (run.result.ok && !why.empty()) {
        run.result.ok = false;
        run.result.what = "step " + std::to_string(run.step) + ": " + why;
        std::fprintf(stderr,
                     "fuzz: invariant broken at %s (%s file, %d KB block)\nkey codes so far:",
                     run.result.what.c_str(), shape_name(run.result.shape), run.result.block_kb);
        const int played = std::min(run.step, static_cast<int>(run.keys->size()));
        for (int i = 0; i < played; ++i) std::fprintf(stderr, " %02X", key_code_of((*run.keys)[i]));
        dump_screen();
        if (const char* keep = std::getenv("TOQ_FUZZ_KEEP"))
            std::ofstream(keep, std::ios::binary) << run.file;
        std::fprintf(stderr, "\nthe file begins:");
        for (size_t i = 0; i < run.file.size() && i < 160; ++i)
            std::fprintf(stderr, " %02X", static_cast<uint8_t>(run.file[i]));
        std::fprintf(stderr, "\n");
        std::abort();  // the state is bad: nothing after this is meaningful
    }
    if (std::getenv("TOQ_FUZZ_TRACE") && run.step < static_cast<int>(run.keys->size())) {
        const TextPos& cur = cur_pos(kCurrent);
        const View& v = editor().view;
        std::fprintf(stderr,
                     "step %d next %02X: line %u offset %u paged %u, col %d of %d..%d, insert %d, "
                     "held %d\n",
                     run.step, key_code_of((*run.keys)[static_cast<size_t>(run.step)]), cur.line,
                     cur.offset, cur.paged, v.col, v.first_col, v.last_col, editor().insert_mode,
                     store_state().pending.last + 1);
    }
    if (chance(run.rng, 3)) {
        ++run.result.resizes;
        screen_set_terminal_size(pick(run.rng, 5, 60), pick(run.rng, 20, 140));
        std::string frame;
        render_frame(frame);
    }
    ++run.step;
    if (!run.round_started) {
        run.round_started = true;
        run.loaded_bytes = store_state().stats.file_read_bytes;
    }
    if (keyboard_script_left() > 0 || undo_everything()) return;
    // Used up: close whatever is open until the loop ends.
    if (++run.closing_rounds > kClosingRounds) {
        std::fprintf(stderr, "fuzz: the editing loop does not end\n");
        dump_screen();
        std::abort();
    }
    // "Y" answers the questions that Esc asks ("ABORT(Y/N)?").
    keyboard_use_script({0x011B, key_word_of('Y'), 0x011B, 0x011B, key_word_of(KEY_ALT_Q),
                         key_word_of('A'), key_word_of('A')});
}

}  // namespace

const char* shape_name(FileShape shape) {
    static const char* const kNames[] = {
        "LF",         "CR LF",      "lone CR",       "mixed", "NULs",  "bytes 128-255",
        "long lines", "many lines", "Ctrl-Z inside", "empty", "UTF-8", "broken UTF-8"};
    const int i = static_cast<int>(shape);
    return i >= 0 && i < static_cast<int>(FileShape::kCount) ? kNames[i] : "?";
}

FuzzResult run_fuzz_case(const FuzzCase& c) {
    Run run;
    run.rng.seed(c.seed);
    g_run = &run;
    const int shapes = static_cast<int>(FileShape::kCount);
    run.result.shape = static_cast<FileShape>(c.shape >= 0 ? c.shape : int(c.seed % shapes));
    run.result.block_kb = 64 + 16 * pick(run.rng, 0, 36);  // 64 KB to 640 KB

    char cwd[PATH_MAX];
    const std::string old_cwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    char tmpl[] = "/tmp/toq_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made || chdir(made) != 0) {
        run.result.ok = false;
        run.result.what = "no scratch directory";
        return run.result;
    }
    const std::string dir = std::string(made) + "/";
    setenv("TOQ", made, 1);
    if (run.result.shape == FileShape::kUtf8Broken) setenv("TOQ_ENCODING", "utf-8", 1);

    reset_all_units();
    write_config(run.rng, dir);
    const std::string text = make_file(run.rng, run.result.shape);
    run.result.file_bytes = static_cast<int>(text.size());
    run.file = text;
    std::ofstream(dir + "fuzz.txt", std::ios::binary) << text;
    memory_set_limit(static_cast<uint32_t>(run.result.block_kb) * 64);

    std::string paste;
    const std::vector<uint16_t> keys = make_keys(run.rng, c.keys, &paste);
    run.keys = &keys;
    if (start_editor(nullptr)) {
        keyboard_use_script(keys);
        keyboard_script_chars(run.chars);
        keyboard_script_paste(paste);
        keyboard_set_script_hook(before_key);
        // A stream that quits early edits the file again with the keys left.
        for (int round = 0; round < kEditRounds && run.closing_rounds == 0; ++round) {
            FileSlot& slot = store_state().slots[store_state().current_slot];
            std::snprintf(slot.path, sizeof slot.path, "%s", dir.c_str());
            std::snprintf(slot.name, sizeof slot.name, "fuzz.txt");
            std::ifstream in(dir + "fuzz.txt", std::ios::binary);
            run.loaded.assign(std::istreambuf_iterator<char>(in), {});
            run.loaded = run.loaded.substr(0, run.loaded.find('\x1a'));
            run.round_started = false;
            int16_t program_exit = 0;
            editing_loop(nullptr, &program_exit);
            if (keyboard_script_left() == 0) break;
        }
        keyboard_set_script_hook(nullptr);
    }
    reset_all_units();
    unsetenv("TOQ");
    unsetenv("TOQ_ENCODING");
    if (chdir(old_cwd.c_str()) != 0) run.result.what += " (cannot go back)";
    std::error_code ec;
    fs::remove_all(dir, ec);
    g_run = nullptr;
    return run.result;
}
