// Locate and Replace: the text prompts, the options box, the "Searching" box,
// showing a match, and the replace loop with its question box. Global with
// No query is the fast path: one "Searching" box for the whole run, no drawing
// between replacements, the cursor moved by byte counts, one repaint at the end.
#include "commands/locate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/view.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/range_io.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/field.h"
#include "ui/help_hook.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/line_painter.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

LocateState g_locate;

constexpr int kGlobalCount = 9999;
constexpr int kCountDigits = 4;
constexpr int kCountCol = 18;
// Show match steps the cursor when the match is this many lines past the window.
constexpr int kStepLines = 15;

TextPos& current() {
    return cur_pos(kCurrent);
}

Window* frame() {
    return editor().frame;
}

SearchPattern pattern() {
    return make_pattern(g_locate.search_text, g_locate.ignore_case, g_locate.whole_words);
}

// A text's characters and the columns they take: in PC bytes one each (a
// line break too), in UTF-8 by the cell rule, a wide character two.
struct Measure {
    int chars = 0;
    int columns = 0;
};

Measure measure(const uint8_t* bytes, int n) {
    if (!utf8_text()) return {n, n};
    Measure m;
    for (int i = 0; i < n; ++m.chars) {
        const CharCells ch =
            char_cells(std::span<const uint8_t>(bytes + i, static_cast<size_t>(n - i)), 1);
        m.columns += std::max(ch.cells, 1);
        i += ch.size;
    }
    return m;
}

Measure measure(const SearchPattern& pat) {
    return measure(pat.text, pat.length);
}

// ---- the options box ------------------------------------------------------

struct OptionRow {
    const char* label;
    char key;
    int16_t LocateState::*flag;
};

constexpr OptionRow kOptions[] = {
    {"Backward", 'B', &LocateState::backward},
    {"Whole words only", 'W', &LocateState::whole_words},
    {"Ignore case", 'I', &LocateState::ignore_case},
    {"No query", 'N', &LocateState::no_query},
    {"Global", 'G', &LocateState::global},
};

constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

struct OptionsBox {
    Window* w = nullptr;
    Window* help = nullptr;
    int top = 0;
    const char* help_title = "";
    int options = 0;   // rows of options; the Help row follows them
    int selected = 0;  // 0-based row below the count
    char count_text[kCountDigits + 1] = {};
};

void draw_option_rows(const OptionsBox& b) {
    for (int i = 0; i <= b.options; ++i) {
        const bool help_row = i == b.options;
        int colour = kSelNormal;
        if (i == b.selected) {
            colour = kSelField;
        } else if (!help_row) {
            colour = g_locate.*kOptions[i].flag ? kSelNormal : kSelHighlight;
        }
        wprint(b.w, 2 + i, 2, "@c[%d]%s", colour, help_row ? "Help" : kOptions[i].label);
    }
}

void show_count_text(const OptionsBox& b) {
    wprint(b.w, 1, kCountCol, "@c[%d]%s", kSelBorder, b.count_text);
    window_goto(b.w, 1, kCountCol + static_cast<int>(std::strlen(b.count_text)));
    clear_to_line_end(b.w);
}

void toggle_help(OptionsBox& b) {
    if (b.help) {
        close_windows_to(b.help);
        b.help = nullptr;
        return;
    }
    b.help = open_menu_help(b.top + 5, 46, b.help_title[0], b.help_title);
}

void toggle_option(OptionsBox& b, int row) {
    b.selected = row;
    int16_t& flag = g_locate.*kOptions[row].flag;
    flag = flag ? 0 : 1;
}

// Alt-letters as their letters, everything else in upper case.
uint8_t box_key(uint8_t k) {
    if (k >= KEY_ALT_A && k <= KEY_ALT_Z) return static_cast<uint8_t>('A' + (k - KEY_ALT_A));
    if (k >= 'a' && k <= 'z') return static_cast<uint8_t>(k - 32);
    return k;
}

// False when the key ends the box.
bool box_act(OptionsBox& b, uint8_t k) {
    for (int i = 0; i < kOptionCount; ++i) {
        if (k != kOptions[i].key) continue;
        if (i < b.options) {
            toggle_option(b, i);
        } else if (k == 'G') {
            // Locate shows no Global row, yet Global is how it finds the
            // last (or first) occurrence: G still switches it.
            g_locate.global = g_locate.global ? 0 : 1;
        }
        return true;
    }
    const size_t digits = std::strlen(b.count_text);
    if (k >= '0' && k <= '9') {
        if (digits < kCountDigits) b.count_text[digits] = static_cast<char>(k);
        show_count_text(b);
    } else if (k == KEY_BACKSPACE) {
        if (digits > 0) b.count_text[digits - 1] = '\0';
        show_count_text(b);
    } else if (k == ' ') {
        if (b.selected == b.options) {
            toggle_help(b);
        } else {
            toggle_option(b, b.selected);
        }
    } else if (k == 'H') {
        toggle_help(b);
    } else if (k == KEY_UP) {
        b.selected = b.selected == 0 ? b.options : b.selected - 1;
    } else if (k == KEY_DOWN) {
        if (b.selected < b.options) ++b.selected;
    } else if (k == KEY_ENTER || k == KEY_ESC) {
        return false;
    }
    return true;
}

// 1 for Enter, 0 for Esc; the count is set either way.
int options_box(int top, const char* help_title, int options) {
    LocateState& s = g_locate;
    s.backward = s.whole_words = s.ignore_case = s.no_query = s.global = 0;
    OptionsBox b;
    b.top = top;
    b.help_title = help_title;
    b.options = options;
    b.w = open_window(true, top, 47, options + 4, 24, "Options", "<Space> to select", kClassMenus);
    if (!b.w) return 0;
    wprint(b.w, 1, 2, "@c[%d]occurrences:    1", kSelBorder);
    uint8_t k = KEY_NONE;
    do {
        draw_option_rows(b);
        k = box_key(get_command_key(b.w, 2 + b.selected, 2, nullptr));
    } while (box_act(b, k));
    int count = 0;
    for (const char* c = b.count_text; *c; ++c) count = count * 10 + (*c - '0');
    s.count = static_cast<int16_t>(count == 0 ? 1 : count);
    close_windows_to(b.w);
    return k == KEY_ENTER ? 1 : 0;
}

// ---- the text prompts -----------------------------------------------------

// One labelled field of a prompt window: 0 for Esc.
int ask_text(Window* w, int row, const char* label, char* text) {
    wprint(w, row, 2, label, kSelBorder, kSelNormal);
    window_goto(w, row + 1, 2);
    return edit_file_text(w, kSearchTextMax, text);
}

bool clear_texts() {
    return setup().locate_key == 0;
}

bool locate_prompt() {
    Window* w = open_window(true, 3, 6, 4, 70, "LOCATE", "", kClassFileNames);
    if (!w) return false;
    if (clear_texts()) g_locate.search_text[0] = '\0';
    bool go = ask_text(w, 1, "@c[%d]Enter text, then <RET> @c[%d]", g_locate.search_text) == 1;
    if (go) go = options_box(6, "Locate Options", 3) == 1;
    close_windows_to(w);
    return go;
}

bool replace_prompt() {
    Window* w = open_window(true, 3, 6, 6, 70, "REPLACE", "", kClassFileNames);
    if (!w) return false;
    if (clear_texts()) {
        g_locate.search_text[0] = '\0';
        g_locate.replacement[0] = '\0';
    }
    bool go = ask_text(w, 1, "@c[%d]Enter old text, then <RET> @c[%d]", g_locate.search_text) == 1;
    if (go) {
        go = ask_text(w, 3, "@c[%d]Enter new text, then <RET> @c[%d]", g_locate.replacement) == 1;
    }
    if (go) go = options_box(8, "Replace Options", 5) == 1;
    close_windows_to(w);
    return go;
}

// ---- searching ----------------------------------------------------------

Window* open_searching_box() {
    Window* w = open_window(true, 14, kPlacementCols / 2 - 6, 3, 14, "", "", kClassQuestion);
    wprint(w, 1, 2, "Searching");
    set_cursor_kind(kCursorHidden);
    // A long search must not leave the screen as it was before the key.
    notice_drawn();
    return w;
}

void close_searching_box(Window* w) {
    close_window(w);
    restore_cursor_kind();
}

int find(TextPos* p, const SearchPattern& pat) {
    return g_locate.backward ? find_backward(p, pat) : find_forward(p, pat);
}

int search(TextPos* p, const SearchPattern& pat) {
    Window* box = open_searching_box();
    const int found = find(p, pat);
    close_searching_box(box);
    return found;
}

void write_count(int n) {
    wprint(frame(), 1, 1, "%4d", n);
}

// ---- showing a match ----------------------------------------------------

bool same_place(const TextPos& a, uint32_t line, uint32_t offset) {
    return a.line == line && a.offset == offset;
}

// Char right (or left) until Current is on target; stops where it cannot
// move, or on the character that holds a target inside it.
void step_to(View& v, const TextPos& target, bool right) {
    TextPos t = target;
    LocalTrack track(&t);
    while (!pos_equal(current(), t) &&
           (right ? pos_after(t, current()) : pos_after(current(), t))) {
        const uint32_t line = current().line;
        const uint32_t offset = current().offset;
        if (right) {
            char_right(v, 1);
        } else {
            char_left(v, 1);
        }
        if (same_place(current(), line, offset)) return;
    }
}

void jump_to(View& v, const TextPos& target) {
    current() = target;
    make_current_resident();
    repaint_view(v, kSelNormal);
}

void show_match(View& v, const TextPos& target, int length) {
    const TextPos& c = current();
    const int height = view_height(v);
    if (!pos_after(c, target)) {
        const int lines = target.line - c.line;
        if (v.row + lines <= height + kStepLines) {
            step_to(v, target, true);
        } else {
            jump_to(v, target);
        }
    } else {
        const int lines = c.line - target.line;
        if (lines - v.row <= kStepLines - 1) {
            step_to(v, target, false);
        } else {
            jump_to(v, target);
        }
    }
    show_columns(v, cur_pos(kWindowTop), v.col - 1, v.col + length);
    window_goto(view_window(v), v.row, v.col - v.h_offset);
}

// The match at the cursor, length characters, in the attribute selector.
void draw_match(View& v, int selector, int length) {
    show_columns(v, cur_pos(kWindowTop), v.col, v.col + length);
    Window* w = view_window(v);
    const int first = v.col > v.first_col ? v.col : v.first_col;
    const int last = v.col + length - 1 < v.last_col ? v.col + length - 1 : v.last_col;
    if (first > last) return;
    TextPos p = current();
    LocalTrack track(&p);
    make_resident(&p);
    set_attr(w, selector);
    set_cursor_kind(kCursorHidden);
    window_goto(w, v.row, first - v.h_offset);
    draw_line_segment(w, &p, v.col, first, last);
    set_attr(w, kSelNormal);
    restore_cursor_kind();
}

// ---- replacing ----------------------------------------------------------

struct Replacement {
    uint8_t bytes[kSearchTextMax] = {};
    int length = 0;  // bytes
    int chars = 0;   // characters (a line break is one)
    bool has_break = false;
};

// The replacement text's characters, as typed (a ctrl-M one).
int replacement_chars() {
    const auto* text = reinterpret_cast<const uint8_t*>(g_locate.replacement);
    return measure(text, static_cast<int>(strnlen(g_locate.replacement, kSearchTextMax))).chars;
}

// The replacement text with each ctrl-M turned into the file's line break;
// the message when it cannot go into the text.
const char* expand_replacement(Replacement* r) {
    const LineBreak brk = line_break(store_state().current_slot);
    const int brk_len = brk.size;
    const size_t n = strnlen(g_locate.replacement, kSearchTextMax);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(g_locate.replacement[i]);
        const int add = c == kCr ? brk_len : 1;
        if (r->length + add > kSearchTextMax) return "new text too long with its line breaks";
        if (c == kEot) return kEotInsertText;
        if (c == kCr) {
            std::memcpy(r->bytes + r->length, brk.bytes, brk_len);
            r->has_break = true;
        } else {
            r->bytes[r->length] = c;
            r->has_break = r->has_break || c == kLf;
        }
        r->length += add;
    }
    r->chars = replacement_chars();
    return nullptr;
}

// Replaces the match at Current; Current ends on the first new character.
// 0 when the store refused (its message shown, the text unchanged).
int replace_here(const SearchPattern& pat, const Replacement& r, bool* many_lines) {
    make_current_resident();
    TextPos end;
    match_end(current(), pat, &end);
    *many_lines = end.line != current().line || r.has_break;
    return replace_span(&current(), end, r.bytes, static_cast<uint32_t>(r.length));
}

void repaint_after_replace(View& v, bool many_lines) {
    if (many_lines) {
        draw_rows_from(v, current(), v.row, v.col);
    } else {
        redraw_line_tail(v, current());
    }
}

// Over the stretch just replaced or skipped: by bytes on the fast path,
// else by char right.
void step_past(View& v, bool fast, int bytes, int chars) {
    if (fast) {
        advance_by(&current(), static_cast<uint32_t>(bytes));
    } else if (chars > 0) {
        char_right(v, chars);
    }
}

// Y, N or Esc. A repaint on the way here may have taken the answer from the
// type-ahead for the editing loop: it is the answer.
uint8_t answer(Window* q) {
    uint8_t& held = editor().pending_key;
    const uint8_t k = held >= 'a' && held <= 'z' ? static_cast<uint8_t>(held - 32) : held;
    if (k == KEY_NONE) return ask_key(q, 1, 11, "YN", true);
    held = KEY_NONE;
    if (k == 'Y' || k == 'N' || k == KEY_ESC) {
        window_goto(q, 1, 11);
        if (k != KEY_ESC) window_put_char(q, k);
        return k;
    }
    beep();
    return ask_key(q, 1, 11, "YN", true);
}

// The question box beside the match; Y, N or Esc.
uint8_t ask_replace(View& v, int length) {
    const Window* ew = view_window(v);
    const int row = ew->top + v.row;
    const int col = ew->left + (v.col - v.h_offset);
    int left = col + length + 6;
    if (left > ew->right - 20) left = col - 19;
    // A long match must not push the box off the screen.
    if (left < 1) left = 1;
    Window* q = open_window(true, row - 1, left, 3, 16, "", "", kClassQuestion);
    wprint(q, 1, 2, "@c[%d]Replace? @c[%d]", kSelBorder, kSelNormal);
    const uint8_t k = answer(q);
    close_window(q);
    restore_cursor_kind();
    return k;
}

struct ReplaceRun {
    SearchPattern pat;
    Measure match;  // of the search text
    Replacement r;
    bool fast = false;
    bool interactive = false;
    bool found = false;
};

// One found match at Current, asked about or not; false ends the loop.
bool handle_match(View& v, ReplaceRun& run) {
    const bool backward = g_locate.backward;
    bool many_lines = false;
    if (g_locate.no_query) {
        if (!replace_here(run.pat, run.r, &many_lines)) return false;
        if (!run.fast) repaint_after_replace(v, many_lines);
        if (!backward) step_past(v, run.fast, run.r.length, run.r.chars);
        return true;
    }
    draw_match(v, kSelField, run.match.columns);
    const uint8_t k = ask_replace(v, run.match.columns);
    if (k == 'Y') {
        if (!replace_here(run.pat, run.r, &many_lines)) return false;
        repaint_after_replace(v, many_lines);
        if (!backward) step_past(v, false, run.r.length, run.r.chars);
        return true;
    }
    draw_match(v, kSelNormal, run.match.columns);
    if (k != 'N') return false;
    if (!backward) step_past(v, false, 0, run.match.chars);
    return true;
}

// ---- the chunked replacement ---------------------------------------------

// The matches of one chunk: where each began in the old text and in the new.
struct ChunkMatch {
    uint32_t old_at;
    uint32_t new_at;
};

// Where a position o bytes into the old chunk lands in the new one: after
// the new text of the matches before it; inside a match, at its start.
uint32_t new_offset(uint32_t o, const std::vector<ChunkMatch>& matches, int old_len, int new_len) {
    int64_t delta = 0;
    for (const ChunkMatch& m : matches) {
        if (o <= m.old_at) break;
        if (o < m.old_at + static_cast<uint32_t>(old_len)) return m.new_at;
        delta += new_len - old_len;
    }
    return static_cast<uint32_t>(o + delta);
}

// The named positions the chunk's replacement would put at its start, with
// their offsets in the old chunk: they are put back where the matches one
// by one would have left them.
struct KeptPositions {
    int index[kNamedCount];
    uint32_t offset[kNamedCount];
    int n = 0;
};

KeptPositions positions_in(const TextPos& at, uint32_t len) {
    KeptPositions kept;
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom || k == kCurrent) continue;
        const TextPos& p = cur_pos(k);
        if (!is_set(p) || pos_after(at, p)) continue;
        const uint32_t o = range_length(at, p);
        if (o >= len) continue;
        kept.index[kept.n] = k;
        kept.offset[kept.n++] = o;
    }
    return kept;
}

// The matches from the start of in (n_text bytes of text, the byte after
// them readable) that begin before take, at most *left of them; the new
// bytes go to out, up to the end of the chunk, which is returned.
uint32_t replace_matches(const std::vector<uint8_t>& in, uint32_t take, uint32_t n_text,
                         uint8_t before, const ReplaceRun& run, int* left,
                         std::vector<uint8_t>* out, std::vector<ChunkMatch>* matches) {
    const uint32_t len = static_cast<uint32_t>(run.pat.length);
    uint32_t copied = 0;
    uint8_t last_new = before;  // the new text's byte before in[copied]
    for (uint32_t i = 0; *left > 0 && i < take && i + len <= n_text; ++i) {
        i += next_candidate(in.data() + i, take - i, run.pat);
        if (i >= take || i + len > n_text) break;
        const uint8_t prev = i > copied ? in[i - 1] : last_new;
        if (!matches_bytes(in.data() + i, prev, run.pat)) continue;
        out->insert(out->end(), in.begin() + copied, in.begin() + i);
        matches->push_back({i, static_cast<uint32_t>(out->size())});
        out->insert(out->end(), run.r.bytes, run.r.bytes + run.r.length);
        if (!out->empty()) last_new = out->back();
        copied = i + len;
        i = copied - 1;
        --*left;
    }
    const uint32_t end = std::max(take, copied);
    out->insert(out->end(), in.begin() + copied, in.begin() + end);
    return end;
}

// No query, Global, forward, a new text of another length: the text from
// Current is read where it lies a chunk at a time, the chunk's matches are
// replaced in host memory, and the chunk goes back with one replacement, so
// the text after it moves once a chunk rather than once a match. Current
// ends after the last new text, as the one-by-one replacement leaves it.
void replace_in_chunks(ReplaceRun& run) {
    const uint32_t len = static_cast<uint32_t>(run.pat.length);
    int left = g_locate.count;
    TextPos at = current();
    LocalTrack track(&at);
    uint8_t before = pos_equal(at, cur_pos(kTop)) ? 0 : byte_before(at);
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    std::vector<ChunkMatch> matches;
    while (left > 0) {
        const uint32_t rest = range_length(at, cur_pos(kBottom));
        if (rest < len) break;
        // A chunk of the text area's size: one exchange's worth of text.
        const StoreState& st = store_state();
        const uint32_t take = std::min(rest, st.area_end - st.text_start + 1);
        const uint32_t n_text = std::min(rest, take + len);
        in.resize(n_text + 1);
        if (!read_range_host(at, n_text + 1, in.data())) break;
        out.clear();
        matches.clear();
        const uint32_t end = replace_matches(in, take, n_text, before, run, &left, &out, &matches);
        if (!matches.empty()) {
            run.found = true;
            const KeptPositions kept = positions_in(at, end);
            const uint32_t last = matches.back().new_at + static_cast<uint32_t>(run.r.length);
            if (!replace_span(&at, position_after(at, end), out.data(),
                              static_cast<uint32_t>(out.size()))) {
                return;
            }
            for (int i = 0; i < kept.n; ++i) {
                cur_pos(kept.index[i]) = position_after(
                    at, new_offset(kept.offset[i], matches, run.pat.length, run.r.length));
            }
            current() = position_after(at, last);
        }
        if (!out.empty()) before = out.back();
        at = position_after(at, static_cast<uint32_t>(out.size()));
    }
    make_current_resident();
}

void replace_loop(View& v, ReplaceRun& run) {
    Window* box = run.fast ? open_searching_box() : nullptr;
    for (int n = g_locate.count; n > 0; --n) {
        if (run.interactive && !run.fast) write_count(n);
        TextPos p = current();
        LocalTrack track(&p);
        if (!(run.fast ? find(&p, run.pat) : search(&p, run.pat))) break;
        run.found = true;
        if (run.fast) {
            current() = p;
        } else {
            show_match(v, p, run.match.columns);
        }
        if (!handle_match(v, run)) break;
        notice_progress();
    }
    if (box) close_searching_box(box);
}

}  // namespace

LocateState& locate_state() {
    return g_locate;
}

void reset_locate() {
    g_locate = LocateState{};
}

namespace {

// The dialogs, or for a repeat the last texts and options once, without
// Global; false when a dialog ended with Esc.
bool take_texts(bool interactive, bool (*prompt)()) {
    if (interactive) return prompt();
    g_locate.count = 1;
    g_locate.global = 0;
    return true;
}

void locate(View& v, bool interactive) {
    LocateState& s = g_locate;
    if (!take_texts(interactive, locate_prompt)) return;
    const SearchPattern pat = pattern();
    // A Global search starts from an end of the text; the cursor stays
    // where it is until the match is shown.
    TextPos p = s.global ? cur_pos(s.backward ? kBottom : kTop) : current();
    TextPos last;
    LocalTrack track_p(&p);
    LocalTrack track_last(&last);
    if (s.global) s.count = kGlobalCount;
    bool found = false;
    Window* box = open_searching_box();
    for (int n = s.count, pass = 0; n > 0; ++pass) {
        if (interactive) write_count(n);
        if (!s.backward && !(pass == 0 && s.global) && !next_char(&p)) break;
        if (!find(&p, pat)) break;
        found = true;
        last = p;
        --n;
    }
    close_searching_box(box);
    if (found) {
        show_match(v, last, measure(pat).columns);
    } else {
        make_current_resident();
        beep();
    }
}

void replace(View& v, bool interactive) {
    LocateState& s = g_locate;
    if (!take_texts(interactive, replace_prompt)) return;
    ReplaceRun run;
    run.pat = pattern();
    run.match = measure(run.pat);
    run.interactive = interactive;
    run.fast = s.no_query && s.global;
    if (const char* refused = expand_replacement(&run.r)) {
        report_error(refused);
        return;
    }
    if (s.global) {
        s.count = kGlobalCount;
        current() = cur_pos(s.backward ? kBottom : kTop);
        make_current_resident();
        repaint_view(v, kSelNormal);
    }
    if (run.fast && !s.backward && !run.pat.has_line_end && run.r.length != run.pat.length) {
        Window* box = open_searching_box();
        replace_in_chunks(run);
        close_searching_box(box);
    } else {
        replace_loop(v, run);
    }
    if (run.found && run.fast) repaint_view(v, kSelNormal);
    if (!run.found) {
        make_current_resident();
        beep();
    }
}

}  // namespace

void locate_command(View& v, int) {
    locate(v, true);
}

void replace_command(View& v, int) {
    replace(v, true);
}

void locate_again_command(View& v, int) {
    locate(v, false);
}

void replace_again_command(View& v, int) {
    replace(v, false);
}
