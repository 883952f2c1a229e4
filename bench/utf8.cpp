// The cost of UTF-8 text against the same text in ASCII, on the headless
// screen with every frame rendered for an 80x25 terminal: opening a 5 MB
// file to its first screen, PgDn through it, and a character typed in the
// middle of a line. The UTF-8 file has the ASCII one's lines with a few
// accented letters, a CJK character and an emoji in each; its figures
// should be within 10 % of the ASCII ones.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "platform/screen_writer.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/store.h"
#include "store/textpos.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr int kPages = 200;
constexpr int kTyped = 2000;

// Lines of words, 70 to 79 columns, 5 MB; the UTF-8 one puts "é", "ü", "中"
// and an emoji in place of four letters of each line (same columns, more
// bytes).
std::string make_text(bool utf8) {
    bench::Lcg r{7};
    static const char* const kWords[] = {"line", "of",   "words", "paging", "through", "a",
                                         "text", "that", "keeps", "each",   "row",     "short"};
    std::string text;
    while (text.size() < 5u * 1024 * 1024) {
        std::string line;
        const size_t want = 70 + r.next() % 10;
        while (line.size() < want) line += std::string(kWords[r.next() % 12]) + " ";
        line.resize(want);
        if (utf8) {
            line.replace(60, 2, "\xf0\x9f\x98\x80");  // an emoji: two columns
            line.replace(40, 2, "\xe4\xb8\xad");      // a CJK character: two columns
            line.replace(20, 1, "\xc3\xbc");
            line.replace(5, 1, "\xc3\xa9");
        }
        text += line + "\n";
    }
    return text;
}

std::string frame;

void render() {
    frame.clear();
    render_frame(frame);
}

bool open_text(const std::string& dir, const std::string& name) {
    reset_store();
    memory_set_limit(0);
    std::snprintf(setup().swap_path, sizeof setup().swap_path, "%s", dir.c_str());
    if (!setup_store()) return false;
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir.c_str());
    std::snprintf(slot.name, kNameMax, "%s", name.c_str());
    View& v = editor().view;
    if (!load_file(&v)) return false;
    release_window(view_window(v));
    Window* w = open_window(false, 3, 0, 24, 82, name.c_str(), "", kClassMainEdit);
    if (!w) return false;
    set_view_window(v, w);
    init_view(v);
    render();
    return true;
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double open = 0, page = 0, typed = 0;  // ms: the open, one PgDn, one typed character
};

Figures measure(const std::string& dir, const std::string& name) {
    std::vector<double> open, page, typed;
    for (int run = 0; run < kRuns; ++run) {
        screen_invalidate();
        auto t0 = Clock::now();
        if (!open_text(dir, name)) {
            std::fprintf(stderr, "cannot open %s\n", name.c_str());
            std::exit(1);
        }
        open.push_back(ms_since(t0));

        View& v = editor().view;
        t0 = Clock::now();
        for (int i = 0; i < kPages; ++i) {
            page_down(v, 1);
            render();
        }
        page.push_back(ms_since(t0) / kPages);

        // Back to line 1, in the middle of it, in insert mode.
        cur_pos(kCurrent) = cur_pos(kTop);
        repaint_view(v, kSelNormal);
        char_right(v, 30);
        render();
        t0 = Clock::now();
        for (int i = 0; i < kTyped; ++i) {
            type_insert(v, typed_key('x'));
            if (i % 40 == 39) {
                (void)pending_flush(&store_state().pending, &cur_pos(kCurrent));
                char_left(v, 40);
            }
            render();
        }
        typed.push_back(ms_since(t0) / kTyped);
        pending_clear(&store_state().pending);
    }
    return {median(open), median(page), median(typed)};
}

void row(const char* what, double ascii, double utf8) {
    std::printf("%-34s %10.3f %10.3f %+8.1f %%\n", what, ascii, utf8,
                100.0 * (utf8 - ascii) / ascii);
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/toq_utf8_XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    const std::string dir = std::string(tmpl) + "/";
    const std::string ascii = make_text(false), utf8 = make_text(true);
    if (!bench::write_file(dir + "ascii.txt", ascii) || !bench::write_file(dir + "utf8.txt", utf8))
        return 2;
    reset_setup();
    reset_screen();
    screen_set_terminal_size(25, 80);
    video_init();
    reset_windows();
    reset_keys();
    reset_keyboard();
    reset_editor();
    editor().insert_mode = 1;
    editor().frame = open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);

    const Figures a = measure(dir, "ascii.txt");
    const Figures u = measure(dir, "utf8.txt");
    std::printf("5 MB, ASCII (%zu bytes) against UTF-8 (%zu bytes), medians of %d runs\n",
                ascii.size(), utf8.size(), kRuns);
    std::printf("%-34s %10s %10s %9s\n", "ms", "ASCII", "UTF-8", "UTF-8");
    row("open, first screen", a.open, u.open);
    row("PgDn, repaint and frame", a.page, u.page);
    row("typed character mid-line, frame", a.typed, u.typed);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
