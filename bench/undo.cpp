// Undo and redo through the editing loop on a 5 MB file on the full block: a
// Replace of 9,000 matches and a Zap of 1 MB, each undone and redone, timed
// from the key to the repainted screen, with the memory and the private file
// the history holds; then 10,000 typed characters with the history kept and
// with it switched off, whose difference is the cost of keeping it.
#include "store/undo.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench/common/bench_util.h"
#include "app/loop.h"
#include "app/reset.h"
#include "app/startup.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/screen_writer.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/keycodes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keys handed out one at a time, so that no repaint sees one waiting; the
// time of each hand-out, taken after the screen of the key before is sent.
struct Driver {
    std::vector<uint16_t> keys;
    size_t next = 0;
    std::vector<Clock::time_point> at;  // at[i]: key i is handed out
    std::vector<size_t> look_at;        // keys before which the history is read
    std::vector<UndoInfo> held;
};
Driver g_drive;

void hand_out() {
    if (keyboard_script_left() > 0) return;
    std::string frame;
    render_frame(frame);
    g_drive.at.push_back(Clock::now());
    const Driver& d = g_drive;
    if (std::find(d.look_at.begin(), d.look_at.end(), d.next) != d.look_at.end())
        g_drive.held.push_back(undo_info(store_state().current_slot));
    if (g_drive.next < g_drive.keys.size()) keyboard_use_script({g_drive.keys[g_drive.next++]});
}

void add(std::initializer_list<KeyCode> codes) {
    for (KeyCode k : codes) g_drive.keys.push_back(key_word_of(k));
}
void add_text(const std::string& t) {
    for (char c : t) g_drive.keys.push_back(key_word_of(static_cast<KeyCode>(c)));
}
size_t mark() {
    return g_drive.keys.size();
}

double ms_between(size_t key, size_t after) {
    return std::chrono::duration<double, std::milli>(g_drive.at[after] - g_drive.at[key]).count();
}

// 64,000 lines of about 80 bytes, "zebra" in 9,000 of them.
std::string five_mb() {
    std::string t;
    for (int i = 0; i < 64000; ++i) {
        std::string line =
            "line " + std::to_string(i) + (i % 7 == 3 && i < 63000 ? " zebra " : " ");
        while (line.size() < 78) line += static_cast<char>('a' + (line.size() * 7 + i) % 26);
        t += line + "\r\n";
    }
    return t;
}

// The editor started in dir, the file edited with the keys queued.
void edit(const std::string& dir, const std::string& name) {
    reset_all_units();
    setenv("TOQ", dir.c_str(), 1);
    SetupValues v = setup();
    v.default_mode = 1;  // insert
    bench::write_settings(dir, v);
    screen_set_terminal_size(25, 80);
    g_drive.next = 0;
    g_drive.at.clear();
    keyboard_use_script({});
    keyboard_set_script_hook(hand_out);
    if (!start_editor(nullptr)) return;
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, sizeof slot.path, "%s", dir.c_str());
    std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
    int16_t exit = 0;
    editing_loop(nullptr, &exit);
    keyboard_set_script_hook(nullptr);
}

void row(const char* what, size_t key, const UndoInfo* held) {
    std::printf("%-30s %9.1f", what, ms_between(key, key + 1));
    if (held) {
        std::printf(" %12.1f %12.1f", static_cast<double>(held->memory_bytes) / 1024,
                    static_cast<double>(held->file_bytes) / 1024);
    }
    std::printf("\n");
}

void replace_and_zap(const std::string& dir) {
    g_drive.keys.clear();
    add({KEY_ALT_R});
    add_text("zebra");
    add({KEY_ENTER});
    add_text("ZEBRA!");
    add({KEY_ENTER});
    add_text("ng");
    const size_t replace = mark();
    add({KEY_ENTER, KEY_ESC});
    const size_t replace_undo = mark();
    add({KEY_CTRL_Z, KEY_ESC});
    const size_t replace_redo = mark();
    add({KEY_CTRL_Y, KEY_ESC});
    // Markers at lines 20,000 and 33,000: about 1 MB between them.
    add({KEY_ALT_G, 'L'});
    add_text("20000");
    add({KEY_ENTER, KEY_ALT_P, '1', KEY_ALT_G, 'L'});
    add_text("33000");
    add({KEY_ENTER, KEY_ALT_P, '2', KEY_ALT_Z, '1', '2'});
    const size_t zap = mark();
    add({'Y', KEY_ESC});
    const size_t zap_undo = mark();
    add({KEY_CTRL_Z, KEY_ESC});
    const size_t zap_redo = mark();
    add({KEY_CTRL_Y, KEY_ESC, KEY_ALT_Q, 'A'});
    bench::write_file(dir + "big.txt", five_mb());
    // The history is read at the Esc after each measured key.
    g_drive.look_at = {replace + 1, replace_undo + 1, replace_redo + 1,
                       zap + 1,     zap_undo + 1,     zap_redo + 1};
    g_drive.held.clear();
    edit(dir, "big.txt");
    const std::vector<UndoInfo>& h = g_drive.held;
    if (g_drive.at.size() <= zap_redo + 1 || h.size() != 6) {
        std::printf("the script did not run through\n");
        return;
    }
    std::printf("\n5 MB in 64,000 lines, the full block; the history after each key\n");
    std::printf("%-30s %9s %12s %12s\n", "key", "ms", "memory KB", "file KB");
    row("Replace of 9,000 (its Enter)", replace, &h[0]);
    row("Ctrl-Z of the Replace", replace_undo, &h[1]);
    row("Ctrl-Y of the Replace", replace_redo, &h[2]);
    row("Zap of 1 MB (its Y)", zap, &h[3]);
    row("Ctrl-Z of the Zap", zap_undo, &h[4]);
    row("Ctrl-Y of the Zap", zap_redo, &h[5]);
}

double typing_ms(const std::string& dir, bool keep_history) {
    g_drive.keys.clear();
    const size_t first = mark();
    for (int i = 0; i < 10000; ++i) {
        if (i % 70 == 69) {
            add({KEY_ENTER});
        } else {
            g_drive.keys.push_back(key_word_of(static_cast<KeyCode>('a' + i % 26)));
        }
    }
    const size_t last = mark();
    add({KEY_ESC, KEY_ALT_Q, 'A'});
    bench::write_file(dir + "small.txt", "a short file\r\n");
    g_drive.look_at.clear();
    set_undo_recording(keep_history);
    edit(dir, "small.txt");
    set_undo_recording(true);
    return g_drive.at.size() > last ? ms_between(first, last) : 0;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/toq_bench_undo_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";
    replace_and_zap(dir);

    std::vector<double> on, off;
    for (int round = 0; round < 5; ++round) {
        off.push_back(typing_ms(dir, false));
        on.push_back(typing_ms(dir, true));
    }
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    const double with = on[on.size() / 2];
    const double without = off[off.size() / 2];
    std::printf("\n10,000 keys typed (an Enter every 70), the median of 5 runs\n");
    std::printf("history kept    %9.1f ms\n", with);
    std::printf("history off     %9.1f ms\n", without);
    std::printf("cost            %9.1f %%\n", without > 0 ? 100.0 * (with - without) / without : 0);

    reset_all_units();
    unsetenv("TOQ");
    std::filesystem::remove_all(dir);
    return 0;
}
