// The body of run_store_random (see store_random.h).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "file_bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save.h"
#include "store/slots.h"
#include "store/store.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store/undo.h"

namespace store_random {

constexpr char kCr = 13;
constexpr char kLf = 10;

// The line ends a text is made of.
enum class Shape { kLf, kCrLf, kLoneCr, kMixed };

// A text with its named positions, as one step of the history found it.
struct ModelState {
    // Each recorded step keeps two full copies of the text, so the history's memory grows with
    // file size times steps; the trim in one_step keeps that bounded per text.
    std::string text;
    int64_t pos[kNamedCount];
};
struct ModelStep {
    ModelState before, after;
};

// The index of a ModelFile in files_ is its slot number in the store, so opens and closes must
// insert and erase at the same place. Its age mirrors the slot's: 0 is the current file, and
// higher numbers were current longer ago.
struct ModelFile {
    std::string text;          // without the end-of-text mark
    int64_t pos[kNamedCount];  // index in text, -1 unset; Bottom is not kept
    // The undo history: the steps done (the last last) and undone (the next
    // to redo last), and the text as loaded, which undoing every step gives.
    std::vector<ModelStep> done, undone;
    // Set once at the load and not changed by edits; op_undo_all compares the text with it after
    // the last undo.
    std::string loaded;
    // Turns false for good once the store reports that old steps dropped out. From then on undo,
    // redo and undo-all skip this file, because the model can no longer tell what they should
    // give.
    bool history_whole = true;
    View view;
    int16_t age = 0;
    Shape shape = Shape::kMixed;
    bool crlf = false;          // its line break
    // With a max_file of 12000 the limit is at least 36000; a loaded text of 100000 bytes gets
    // 125000, so that a big file is not trimmed right after its load.
    size_t limit = 0;           // trimmed when it grows past this
    bool mark_on_disk = false;  // the file ended its text with a Ctrl-Z: saves write one
};

// The line break a loaded text gets: that of its first line end.
inline bool model_crlf(const std::string& t) {
    // A lone CR counts as a CR here, so "ab\rc\n" gives true. A text without a line end, an empty
    // one included, gives false, which stands for LF.
    size_t i = t.find_first_of("\r\n");
    return i != std::string::npos && t[i] == kCr;
}

// An index names a gap between bytes, so the text's size is valid too. The gap inside a CR LF pair
// is not: in "a\r\nb" the valid ones are 0, 1, 3 and 4.
inline bool valid_index(const std::string& t, int64_t i) {
    if (i < 0 || i > static_cast<int64_t>(t.size())) return false;
    return !(i > 0 && i < static_cast<int64_t>(t.size()) && t[i - 1] == kCr && t[i] == kLf);
}

// The result is never empty and has one entry more than there are line ends. "a\r\nb\rc\n" gives
// 0, 3, 5 and 7; the last equals the size, the empty line after the final LF.
inline std::vector<int64_t> line_starts(const std::string& t) {
    std::vector<int64_t> s{0};
    for (size_t i = 0; i < t.size(); ++i) {
        bool pair = t[i] == kCr && i + 1 < t.size() && t[i + 1] == kLf;
        if ((t[i] == kCr && !pair) || t[i] == kLf) s.push_back(static_cast<int64_t>(i + 1));
    }
    return s;
}

inline uint64_t line_of(const std::vector<int64_t>& starts, int64_t i) {
    return static_cast<uint64_t>(std::upper_bound(starts.begin(), starts.end(), i) -
                                 starts.begin() - 1);
}

// The last start not beyond i wins, so an index that is itself a line start is returned unchanged.
inline int64_t m_line_start(const std::string& t, int64_t i) {
    std::vector<int64_t> s = line_starts(t);
    int64_t r = 0;
    for (int64_t v : s) {
        if (v <= i) r = v;
    }
    return r;
}

// The first line start beyond i is one past i's line end, so the search steps back over that line
// end. In "ab\r\ncd" with i = 1 the start is 4, byte 3 is an LF with a CR before it, and the
// result is 2. On the last line there is no later start and the text's size is returned.
inline int64_t m_line_end(const std::string& t, int64_t i) {
    std::vector<int64_t> s = line_starts(t);
    int64_t n = static_cast<int64_t>(t.size());
    for (int64_t v : s) {
        if (v > i) {
            int64_t e = v - 1;
            if (t[e] == kLf && e > 0 && t[e - 1] == kCr) --e;
            return e;
        }
    }
    return n;
}

// A CR LF pair counts as one character: in "a\r\nb" index 1 goes to 3. At the end of the text the
// index stays as it is and the result is false.
inline bool m_next_char(const std::string& t, int64_t* i) {
    int64_t n = static_cast<int64_t>(t.size());
    if (*i >= n) return false;
    int64_t j = *i + 1;
    if (j < n && t[j] == kLf && t[j - 1] == kCr) ++j;
    *i = j;
    return true;
}

// The mirror of m_next_char: in "a\r\nb" index 3 goes back to 1, over both bytes of the pair.
inline bool m_prev_char(const std::string& t, int64_t* i) {
    if (*i == 0) return false;
    int64_t j = *i - 1;
    if (t[j] == kLf && j > 0 && t[j - 1] == kCr) --j;
    *i = j;
    return true;
}

// On the last line this returns false but has still moved the index to the end of the text.
// op_move compares that position as well as the result.
inline bool m_next_line(const std::string& t, int64_t* i) {
    *i = m_line_end(t, *i);
    return m_next_char(t, i);
}

// On the first line this returns false with the index moved to 0; op_move's back_page case relies
// on that when it runs out of lines.
inline bool m_prev_line(const std::string& t, int64_t* i) {
    *i = m_line_start(t, *i);
    if (m_prev_char(t, i)) {
        *i = m_line_start(t, *i);
        return true;
    }
    return false;
}

// Positions sitting between a CR and an LF after an edit go past the LF,
// as the store moves them.
inline void fix_pairs(ModelFile& f) {
    // Top and Bottom are left alone and unset positions stay -1. One step forward is enough, since
    // a pair has a single gap inside it.
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom || f.pos[k] < 0) continue;
        if (!valid_index(f.text, f.pos[k])) f.pos[k] += 1;
    }
}

// Inserts ins at d. Positions at or after d move behind the new bytes, but WindowTop exactly at d
// stays, so the new text shows in the window. With two bytes put in at 5, a marker at 5 goes to 7
// and WindowTop at 5 stays. dest_index is the position passed to the store as destination, or -1
// when that was a local one.
inline void m_insert(ModelFile& f, int64_t d, const std::string& ins, int dest_index) {
    f.text.insert(static_cast<size_t>(d), ins);
    int64_t len = static_cast<int64_t>(ins.size());
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom || f.pos[k] < 0) continue;
        if (k == kWindowTop && f.pos[k] == d && k != dest_index) continue;
        if (f.pos[k] >= d) f.pos[k] += len;
    }
    // Set before fix_pairs, which may still push it past an LF that now follows a CR at the end of
    // ins.
    if (dest_index >= 0) f.pos[dest_index] = d + len;
    fix_pairs(f);
}

// Deletes text[a, b). With a = 10 and b = 15, positions 12 and 15 both go to 10, 20 goes to 15 and
// 10 stays. The bytes now meeting at a may form a CR LF pair, hence the fix_pairs at the end.
inline void m_delete(ModelFile& f, int64_t a, int64_t b) {
    f.text.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom || f.pos[k] < 0) continue;
        if (f.pos[k] > a) f.pos[k] = f.pos[k] < b ? a : f.pos[k] - (b - a);
    }
    fix_pairs(f);
}

// text[a, b) becomes ins. Inside the span positions go to its start, at its
// end or after it they follow the new bytes; a = b is an insertion.
inline void m_replace(ModelFile& f, int64_t a, int64_t b, const std::string& ins) {
    // The insertion has its own rule for WindowTop, which stays at a; the loop below would move it
    // because its index is not less than b.
    if (a == b) return m_insert(f, a, ins, -1);
    f.text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), ins);
    // Replacing [10, 15) by three bytes gives a delta of -2: a position at 15 goes to 13, one at
    // 12 goes to 10, and one at 10 stays.
    const int64_t delta = static_cast<int64_t>(ins.size()) - (b - a);
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kTop || k == kBottom || f.pos[k] < 0) continue;
        if (f.pos[k] > a && f.pos[k] < b) {
            f.pos[k] = a;
        } else if (f.pos[k] >= b) {
            f.pos[k] += delta;
        }
    }
    fix_pairs(f);
}

// Drives the store and the model side by side. Every operation picks its arguments from the model,
// calls the store, makes the same change to the model and compares results; verify then compares
// whole texts, ages and positions. The store is reached through store_state(), shared by the
// process, and start resets it, so two runs must not overlap. The first failure sets r_.ok to
// false and ends the loop.
class Run {
   public:
    explicit Run(const RandomRunOptions& o) : o_(o), rng_(o.seed) {}

    // A failure while starting returns at once with steps_done still 0. Otherwise the counters and
    // swap figures are filled in whether or not the run succeeded.
    RandomRunResult go() {
        if (!start()) return r_;
        bool trace = std::getenv("TOQ_RANDOM_TRACE") != nullptr;
        for (step_ = 0; step_ < o_.steps && r_.ok; ++step_) {
            one_step();
            if (trace) trace_step();
            // check_every must not be 0, as it divides here. With 25 steps and a check_every of 10
            // the checks follow steps 0, 10, 20 and 24; the last step is checked whatever the
            // interval.
            if (r_.ok && (step_ % o_.check_every == 0 || step_ + 1 == o_.steps)) verify();
            // The failing step counts as done too.
            r_.steps_done = step_ + 1;
        }
        if (r_.ok) {
            // Only the current file's history is walked back and forth here. step_ equals o_.steps
            // by now, so a failure with that step number came from this closing pass.
            op_undo_all();
            if (r_.ok) verify();
        }
        r_.swap_reads = store_state().stats.swap_read_bytes;
        r_.swap_writes = store_state().stats.swap_written_bytes;
        close_swap_file();
        return r_;
    }

   private:
    RandomRunOptions o_;
    std::mt19937_64 rng_;
    RandomRunResult r_;
    std::vector<ModelFile> files_;
    View view_;
    uint64_t step_ = 0;
    int file_counter_ = 0;
    // The name of the running operation, used in the failure message; each operation sets it
    // before it can fail.
    std::string op_;

    // All the choices come from this one generator in the order they are asked for. Adding,
    // dropping or reordering a draw changes everything that follows for a given seed, so a seed
    // that showed a failure may no longer do so. An n of 0 gives 0 instead of a division by zero,
    // and draws nothing.
    uint64_t rnd(uint64_t n) { return n == 0 ? 0 : rng_() % n; }
    bool chance(int percent) { return static_cast<int>(rnd(100)) < percent; }

    // Keeps the first failure only, since later ones are usually its consequences. It returns void
    // so that the operations can write "return failed(...)".
    void failed(const std::string& why) {
        if (!r_.ok) return;
        r_.ok = false;
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "seed %llu step %llu (%s): ", static_cast<unsigned long long>(o_.seed),
                      static_cast<unsigned long long>(step_), op_.c_str());
        r_.failure = buf + why;
    }

    // The reference points into a vector: an open, a close or a new session makes it stale, so
    // code that runs after one of those must call cur() again.
    ModelFile& cur() { return files_[static_cast<size_t>(store_state().current_slot)]; }
    TextPos& spos(int k) { return cur_pos(k); }

    // The shape of the text being made: the current file's while it edits.
    Shape shape_ = Shape::kMixed;

    // Out of 100 draws, 11 give a line end, 2 a byte from 0x80 to 0xff, 1 a control byte from 1 to
    // 8, and the rest a character of the alphabet. None gives a NUL or a Ctrl-Z, so a text holds a
    // Ctrl-Z only where random_file_bytes adds one.
    char random_char() {
        static const char kAlphabet[] = "abcdefgh   xyz\t";
        int r = static_cast<int>(rnd(100));
        if (r < 11) {
            if (shape_ == Shape::kLf) return kLf;
            if (shape_ == Shape::kMixed) return r < 8 ? kCr : kLf;
            // For the CR LF shape too only the CR is returned; random_text adds the LF, and
            // op_type leaves the line break to the store.
            return kCr;
        }
        if (r < 13) return static_cast<char>(0x80 + rnd(0x80));
        if (r < 14) return static_cast<char>(1 + rnd(8));
        return kAlphabet[rnd(sizeof kAlphabet - 1)];
    }

    // The result can be one byte longer than n: with n = 3 and two bytes so far, a CR LF pair
    // makes four. Callers with a hard capacity have to allow for it.
    std::string random_text(size_t n) {
        std::string t;
        while (t.size() < n) {
            char c = random_char();
            bool pair = shape_ == Shape::kCrLf || (shape_ == Shape::kMixed && chance(70));
            if (c == kCr && pair) {
                t += "\r\n";
            } else {
                t += c;
            }
        }
        return t;
    }

    // Draws again when the index falls inside a CR LF pair. The loop ends because 0 is valid in
    // every text, the empty one included.
    int64_t random_index(const std::string& t) {
        for (;;) {
            int64_t i = static_cast<int64_t>(rnd(t.size() + 1));
            if (valid_index(t, i)) return i;
        }
    }

    std::string path_of(int slot) {
        const FileSlot& f = store_state().slots[slot];
        return std::string(f.path) + f.name;
    }

    // A store position at index i of the current text (paging as needed).
    TextPos store_pos(int64_t i) {
        // The walk starts at the file's beginning, so a call may page away what an earlier call
        // brought in. The result is a plain copy that later paging does not correct; callers put
        // it into a named position before they ask for the next one.
        TextPos p = spos(kTop);
        make_resident(&p);
        advance_by(&p, static_cast<uint32_t>(i));
        return p;
    }

    bool start() {
        reset_files();
        reset_report();
        reset_store();
        // The memory limit and the swap path have to be in place before setup_store, which sets up
        // the block under them.
        memory_set_limit(o_.paragraphs);
        std::snprintf(::setup().swap_path, sizeof ::setup().swap_path, "%s", o_.dir.c_str());
        if (!setup_store()) {
            failed("setup_store refused the block");
            return false;
        }
        new_session();
        // new_session returns nothing, so a failed first load shows only in r_.ok.
        return r_.ok;
    }

    // The names go round after 40 loads: the 41st file is f0.txt again and overwrites the first,
    // which keeps the scratch directory small in a long run.
    std::string new_name() {
        char buf[32];
        std::snprintf(buf, sizeof buf, "f%d.txt", file_counter_++ % 40);
        return buf;
    }

    std::string eol() const {
        return shape_ == Shape::kLf ? "\n" : shape_ == Shape::kLoneCr ? "\r" : "\r\n";
    }

    // One line of up to a few times the block, between two line ends.
    std::string long_line(size_t most) {
        // The length lies between a quarter of most and all of it: 0x18000 gives 24576 to 98304
        // bytes. The second line then scatters blanks and tabs, the first at the line's start and
        // each next one 1 to 200 bytes further on.
        std::string line(most / 4 + rnd(most - most / 4 + 1), 'q');
        for (size_t k = 0; k < line.size(); k += 1 + rnd(200)) line[k] = chance(50) ? ' ' : '\t';
        return eol() + line + eol();
    }

    // Hundreds of thousands of short lines, as a log or a list of numbers.
    std::string many_lines(size_t bytes) {
        // Counts up from a random start below 1000. The last line is written whole, so the text
        // may end a few bytes beyond the size asked for.
        std::string t;
        const std::string e = eol();
        for (uint64_t n = rnd(1000); t.size() < bytes; ++n) t += std::to_string(n) + e;
        return t;
    }

    std::string random_file_bytes() {
        static const Shape kShapes[] = {Shape::kLf, Shape::kCrLf, Shape::kLoneCr, Shape::kMixed};
        // The shape chosen here stays in shape_ until load_into_current copies it into the model
        // file, so nothing may change shape_ between the two.
        shape_ = kShapes[rnd(4)];
        // One file in four may have any size up to max_file, the others up to an eighth of it:
        // 12000 and 1500 by default. Another 5 percent are made empty on purpose.
        size_t n = rnd(4) == 0 ? rnd(o_.max_file + 1) : rnd(o_.max_file / 8 + 1);
        if (chance(5)) n = 0;
        std::string t = random_text(n);
        // Lines longer than 16 bits count, and longer than the block.
        if (chance(15)) t.insert(static_cast<size_t>(rnd(t.size() + 1)), long_line(0x18000));
        if (o_.big_file != 0 && chance(o_.big_percent)) {
            // The many short lines take from half of big_file to about all of it, the one long
            // line from a quarter to all. Either replaces the text made so far.
            t = chance(50) ? many_lines(o_.big_file / 2 + rnd(o_.big_file / 2))
                           : random_text(rnd(200)) + long_line(o_.big_file);
        }
        if (chance(20)) t += "\x1a" + random_text(rnd(50));  // a Ctrl-Z ends the text
        return t;
    }

    // Loads bytes into the current slot, as the editor does.
    bool load_into_current(const std::string& bytes, ModelFile* m) {
        std::string name = new_name();
        // The bytes go to disk first, because load_file takes its input from the path and name in
        // the current slot; both are filled in before the call.
        write_bytes(o_.dir + name, bytes);
        FileSlot& slot = store_state().slots[store_state().current_slot];
        std::snprintf(slot.path, kPathMax, "%s", o_.dir.c_str());
        std::snprintf(slot.name, kNameMax, "%s", name.c_str());
        view_ = View{};
        if (!load_file(&view_)) {
            failed("load_file failed: " + last_error());
            return false;
        }
        // Current and WindowTop are set to Top here, after the load, and the model gets the
        // matching zeros below.
        spos(kCurrent) = spos(kTop);
        spos(kWindowTop) = spos(kTop);
        size_t z = bytes.find('\x1a');
        m->text = z == std::string::npos ? bytes : bytes.substr(0, z);
        m->loaded = m->text;
        m->shape = shape_;
        m->crlf = model_crlf(m->text);
        m->limit = std::max<size_t>(3 * o_.max_file, m->text.size() + m->text.size() / 4);
        // This does not return: the model is still filled in, and the run ends because r_.ok is
        // false.
        if (store_state().slots[store_state().current_slot].crlf != (m->crlf ? 1 : 0))
            failed("line break of the loaded file");
        m->mark_on_disk = z != std::string::npos;
        // The load says when bytes after the Ctrl-Z were left out.
        const std::string cut =
            "Ctrl-Z at byte " + std::to_string(z + 1) + ": the rest of the file is not loaded";
        // A Ctrl-Z as the last byte leaves nothing out, so no message is expected then; one that
        // came anyway would be caught by the next one_step.
        if (z != std::string::npos && z + 1 < bytes.size()) {
            // Exactly this one message must be there. It is cleared below, since one_step takes
            // any message left over as a failure.
            if (report_state().errors != std::vector<std::string>{cut}) {
                failed("no word of the Ctrl-Z inside");
                return false;
            }
            report_state().errors.clear();
        }
        for (int64_t& p : m->pos) p = -1;
        m->pos[kTop] = 0;
        m->pos[kCurrent] = 0;
        m->pos[kWindowTop] = 0;
        m->view = view_;
        return true;
    }

    std::string last_error() {
        const auto& e = report_state().errors;
        return e.empty() ? "(no message)" : e.back();
    }

    // Used at the start and again after the only file was closed. If the load fails files_ stays
    // empty, so cur() must not be called before r_.ok has been looked at.
    void new_session() {
        empty_store();
        reset_swap();
        files_.clear();
        ModelFile m;
        if (load_into_current(random_file_bytes(), &m)) files_.push_back(m);
    }

    // Fills eight 32-bit values in a row beginning at row, so it depends on the order and size of
    // View's fields. window is set apart, and the later comparisons with memcmp stop just before
    // it.
    void random_view() {
        int32_t* f = &view_.row;
        for (int i = 0; i < 8; ++i) f[i] = static_cast<int32_t>(rng_());
        view_.window = 0;
    }

    // ---- the operations ----

    void op_type() {
        // Plays random keys into the pending record and into a string beside it, compares the two,
        // then flushes the record into the text. held is the bytes typed so far and ia the
        // insertion point among them.
        op_ = "type";
        if (make_current_resident() == kPageFailed) return failed("make_current_resident");
        PendingInsert* pi = &store_state().pending;
        pending_clear(pi);
        std::string held;
        size_t ia = 0;
        // One run in eight has up to 1200 keys instead of 60, enough to run into the record's
        // capacity of 1024 bytes.
        int n = 1 + static_cast<int>(rnd(rnd(8) == 0 ? 1200 : 60));
        for (int i = 0; i < n; ++i) {
            int what = static_cast<int>(rnd(20));
            if (what < 15) {
                char c = random_char();
                uint16_t count = static_cast<uint16_t>(1 + rnd(3));
                std::string add;
                // A typed CR enters the text as the file's own line break, while a typed LF stays
                // one byte. A CR with a count of 3 in a CR LF file therefore adds six bytes.
                for (uint16_t k = 0; k < count; ++k)
                    add += c != kCr ? std::string(1, c) : cur().crlf ? "\r\n" : "\n";
                int r = pending_put(pi, static_cast<uint8_t>(c), count);
                // A key goes in whole or not at all. With 1020 bytes held, three line breaks of
                // two bytes would make 1026, so pending_put must return 0 and leave the record
                // alone.
                bool fits = held.size() + add.size() <= 1024;
                if (r != (fits ? 1 : 0)) return failed("pending_put capacity");
                if (fits) {
                    held.insert(ia, add);
                    ia += add.size();
                }
            } else if (what < 17) {
                if (ia == 0) {
                    if (pending_back(pi) != 0) return failed("pending_back at 0");
                    continue;
                }
                // The pending calls work byte by byte, so a CR LF pair takes two of them. Stopping
                // between the two would leave the insertion point inside the pair.
                int steps = ia >= 2 && held[ia - 1] == kLf && held[ia - 2] == kCr ? 2 : 1;
                for (int k = 0; k < steps; ++k) (void)pending_back(pi);
                ia -= static_cast<size_t>(steps);
            } else if (what < 18) {
                if (ia >= held.size()) continue;
                int steps = held[ia] == kCr && ia + 1 < held.size() && held[ia + 1] == kLf ? 2 : 1;
                for (int k = 0; k < steps; ++k) (void)pending_forward(pi);
                ia += static_cast<size_t>(steps);
            } else {
                if (ia >= held.size()) continue;
                int steps = held[ia] == kCr && ia + 1 < held.size() && held[ia + 1] == kLf ? 2 : 1;
                // The bytes after the insertion point move down, so repeated calls at the same
                // place remove the CR and then the LF.
                for (int k = 0; k < steps; ++k) pending_delete(pi);
                held.erase(ia, static_cast<size_t>(steps));
            }
        }
        // last is the index of the last byte held, not a count, so an empty record has -1.
        if (static_cast<int32_t>(held.size()) - 1 != pi->last ||
            static_cast<int32_t>(ia) != pi->insert_at) {
            return failed("pending record out of step");
        }
        for (size_t k = 0; k < held.size(); ++k) {
            if (byte_at(pi->buffer + static_cast<uint32_t>(k)) != static_cast<uint8_t>(held[k])) {
                return failed("pending bytes differ");
            }
        }
        int64_t d = cur().pos[kCurrent];
        if (!pending_flush(pi, &spos(kCurrent)))
            return failed("pending_flush failed: " + last_error());
        m_insert(cur(), d, held, kCurrent);
        // m_insert put Current behind all the new bytes, but typing leaves it at the insertion
        // point: with d = 100, five bytes held and ia = 2 it belongs at 102. fix_pairs runs again
        // because this new place may be inside a pair, such as an LF typed first after a CR
        // already in the text.
        if (!held.empty()) cur().pos[kCurrent] = d + static_cast<int64_t>(ia);
        fix_pairs(cur());
        ++r_.inserts;
    }

    // Named positions as the source ends keep them right while paging runs.
    void op_copy_same() {
        op_ = "copy same file";
        ModelFile& f = cur();
        int64_t i = random_index(f.text);
        int64_t j = random_index(f.text);
        if (i > j) std::swap(i, j);
        // A range that is too long becomes an empty one, and the copy is still made, which tests
        // copying nothing.
        if (j - i > o_.max_copy) j = i;
        int64_t d = f.pos[kCurrent];
        // A destination strictly inside the source is left out; one at either end is allowed. The
        // test comes before positions 6 and 7 are touched, so that store and model stay in step.
        if (d > i && d < j) return;
        spos(6) = store_pos(i);
        spos(7) = store_pos(j);
        f.pos[6] = i;
        f.pos[7] = j;
        // Finding the two ends may have paged Current out, so it is brought back in as the
        // destination.
        if (make_current_resident() == kPageFailed) return failed("make_current_resident");
        // Taken before the model's insertion, which would shift the source when it lies behind the
        // destination.
        std::string ins = f.text.substr(static_cast<size_t>(i), static_cast<size_t>(j - i));
        if (!insert_copy(spos(6), spos(7), &spos(kCurrent)))
            return failed("insert_copy failed: " + last_error());
        m_insert(f, d, ins, kCurrent);
        ++r_.inserts;
    }

    void op_copy_other() {
        op_ = "copy other file";
        int cs = store_state().current_slot;
        int o = static_cast<int>(rnd(files_.size()));
        if (o == cs) return;
        ModelFile& of = files_[static_cast<size_t>(o)];
        // Two of the other slot's positions that are set.
        std::vector<int> ks;
        // Top is set in every loaded file, so the list is never empty. Both picks may be the same
        // position, which gives an empty copy.
        for (int k = 0; k < kNamedCount; ++k) {
            if (k != kBottom && of.pos[k] >= 0) ks.push_back(k);
        }
        int ka = ks[rnd(ks.size())];
        int kb = ks[rnd(ks.size())];
        if (of.pos[ka] > of.pos[kb]) std::swap(ka, kb);
        if (of.pos[kb] - of.pos[ka] > o_.max_copy) return;
        if (make_current_resident() == kPageFailed) return failed("make_current_resident");
        // Copied only after the paging call above, so that they are as it left them.
        TextPos s = named(o, ka);
        TextPos e = named(o, kb);
        std::string ins = of.text.substr(static_cast<size_t>(of.pos[ka]),
                                         static_cast<size_t>(of.pos[kb] - of.pos[ka]));
        int64_t d = cur().pos[kCurrent];
        if (!insert_copy(s, e, &spos(kCurrent)))
            return failed("insert_copy other failed: " + last_error());
        m_insert(cur(), d, ins, kCurrent);
        ++r_.inserts;
    }

    void op_copy_memory() {
        op_ = "copy memory";
        StoreState& S = store_state();
        // random_text may go one byte over the length asked for, but rnd stays below
        // undelete_size, so the bytes fit the buffer.
        std::string ins = random_text(rnd(S.undelete_size));
        if (ins.size() > S.undelete_size) ins.resize(S.undelete_size);
        for (size_t k = 0; k < ins.size(); ++k)
            put_byte(S.undelete_buffer + static_cast<uint32_t>(k), static_cast<uint8_t>(ins[k]));
        TextPos s;
        s.addr = S.undelete_buffer;
        TextPos e;
        // One past the last byte; with nothing to copy it equals the start.
        e.addr = S.undelete_buffer + static_cast<uint32_t>(ins.size());
        if (make_current_resident() == kPageFailed) return failed("make_current_resident");
        // A marker at the destination moves after the copy, WindowTop stays.
        if (chance(30)) {
            spos(0) = spos(kCurrent);
            cur().pos[0] = cur().pos[kCurrent];
        }
        TextPos d = spos(kCurrent);  // a local destination this time
        int64_t di = cur().pos[kCurrent];
        if (!insert_copy(s, e, &d)) return failed("insert_copy memory failed: " + last_error());
        // With no named destination Current is moved like any other position. It then takes the
        // value insert_copy left in d, and the model computes the same place from di and the
        // length.
        m_insert(cur(), di, ins, -1);
        spos(kCurrent) = d;
        cur().pos[kCurrent] = di + static_cast<int64_t>(ins.size());
        if (!valid_index(cur().text, cur().pos[kCurrent])) cur().pos[kCurrent] += 1;
        ++r_.inserts;
    }

    void op_delete() {
        op_ = "delete";
        ModelFile& f = cur();
        int64_t a = f.pos[kCurrent];
        // Half the deletions reach to any place in the text, before or after Current; the others
        // take up to 39 bytes after it.
        int64_t b = rnd(2) ? random_index(f.text)
                           : std::min<int64_t>(static_cast<int64_t>(f.text.size()),
                                               a + static_cast<int64_t>(rnd(40)));
        // The end may have fallen inside a CR LF pair, and one more byte takes in the LF.
        if (!valid_index(f.text, b)) b += 1;
        if (a > b) std::swap(a, b);
        if (b - a > 3 * static_cast<int64_t>(o_.max_copy)) b = a;
        spos(6) = store_pos(a);
        spos(7) = store_pos(b);
        f.pos[6] = a;
        f.pos[7] = b;
        // delete_span gets a copy as its start, so that the copy and named position 6 are both
        // corrected and can be checked apart.
        TextPos pa = spos(6);
        if (!delete_span(&pa, spos(7))) return failed("delete_span failed: " + last_error());
        m_delete(f, a, b);
        // Compared with the model's position 6 rather than with a, because the start moves when
        // the seam forms a pair: deleting "abc" from "x\rabc\ny" leaves index 2 between CR and LF,
        // so it must end at 3. Indices count from Top, as logical_index need not be 0 there.
        if (logical_index(pa) - logical_index(spos(kTop)) != f.pos[6])
            return failed("delete_span left its start elsewhere");
        ++r_.deletes;
    }

    // The span from Current or a random place, new bytes of up to the
    // PendingInsert's size, at times with an LF first or a CR last so that
    // pairs form across the seams. Every one must be taken.
    void op_replace() {
        op_ = "replace";
        ModelFile& f = cur();
        int64_t a = chance(50) ? f.pos[kCurrent] : random_index(f.text);
        int64_t b = a;
        switch (rnd(4)) {
            case 0:
                b = random_index(f.text);
                break;
            case 1:  // mostly on a's line
                b = std::min<int64_t>(static_cast<int64_t>(f.text.size()),
                                      a + static_cast<int64_t>(rnd(12)));
                if (!valid_index(f.text, b)) b += 1;
                break;
            case 2:  // the old text ends with a line end
                // On the last line the result is false and b is the end of the text, which is a
                // usable end as well.
                m_next_line(f.text, &b);
                break;
            default:  // up to the line end, which may be a lone LF
                b = m_line_end(f.text, a);
                break;
        }
        if (a > b) std::swap(a, b);
        // Too long a span turns into an insertion at a, so the case of nothing replaced gets its
        // share too.
        if (b - a > static_cast<int64_t>(o_.max_copy)) b = a;
        std::string ins = random_text(rnd(chance(10) ? 1023 : 12));
        if (chance(25)) ins.insert(0, 1, kLf);
        if (chance(25)) ins += kCr;
        // The text can have 1023 bytes, one more than the longest length drawn, and the added LF
        // and CR make 1025; the cut brings it back to the capacity.
        if (ins.size() > 1024) ins.resize(1024);
        pending_clear(&store_state().pending);
        spos(6) = store_pos(a);
        spos(7) = store_pos(b);
        f.pos[6] = a;
        f.pos[7] = b;
        // Half the time the start is the named Current itself, otherwise a local copy of it, since
        // the store has to leave the right place in both.
        const bool named_start = chance(50);
        if (named_start) {
            spos(kCurrent) = spos(6);
            f.pos[kCurrent] = a;
        }
        TextPos local = spos(6);
        TextPos* pa = named_start ? &spos(kCurrent) : &local;
        const auto* bytes = reinterpret_cast<const uint8_t*>(ins.data());
        if (!replace_span(pa, spos(7), bytes, static_cast<uint32_t>(ins.size())))
            return failed("replace_span refused: " + last_error());
        m_replace(f, a, b, ins);
        // The start stays at a, unless a CR before it and an LF after it now form a pair; then it
        // goes past the LF.
        int64_t want = valid_index(f.text, a) ? a : a + 1;
        // Needed when a equals b: m_replace then inserts and moves Current behind the new bytes,
        // while replace_span leaves its start in front of them.
        if (named_start) f.pos[kCurrent] = want;
        if (logical_index(*pa) - logical_index(spos(kTop)) != want)
            return failed("replace_span left its start elsewhere");
        ++r_.replaces;
    }

    void op_move() {
        op_ = "move";
        if (make_current_resident() == kPageFailed) return failed("make_current_resident");
        ModelFile& f = cur();
        int64_t want = f.pos[kCurrent];
        TextPos local = spos(kCurrent);
        bool use_local = chance(50);
        TextPos* p = use_local ? &local : &spos(kCurrent);
        int what = static_cast<int>(rnd(10));
        // Both stay -1 for the moves that return nothing, so the comparison after the switch
        // passes for them.
        int got = -1;
        int expect = -1;
        switch (what) {
            case 0:
                got = next_char(p);
                expect = m_next_char(f.text, &want);
                op_ = "next_char";
                break;
            case 1:
                got = prev_char(p);
                expect = m_prev_char(f.text, &want);
                op_ = "prev_char";
                break;
            case 2:
                got = next_line(p);
                expect = m_next_line(f.text, &want);
                op_ = "next_line";
                break;
            case 3:
                got = prev_line(p);
                expect = m_prev_line(f.text, &want);
                op_ = "prev_line";
                break;
            case 4:
                to_line_start(p);
                want = m_line_start(f.text, want);
                op_ = "to_line_start";
                break;
            case 5:
                to_line_end(p);
                want = m_line_end(f.text, want);
                op_ = "to_line_end";
                break;
            case 6: {
                op_ = "back_page";
                int rows = 1 + static_cast<int>(rnd(30));
                // The model goes up one line at a time and stops with 0 when the first line is
                // reached too early; want is then 0, where back_page has to stop as well.
                expect = 1;
                for (int i = 0; i < rows; ++i) {
                    if (!m_prev_line(f.text, &want)) {
                        expect = 0;
                        break;
                    }
                }
                got = back_page(rows, p);
                break;
            }
            case 7: {
                op_ = "advance_by";
                // At most what is left of the text: with 100 bytes and want at 90, n is 0 to 10.
                // The loop below takes n back out of a CR LF pair and ends at 0 at the latest,
                // since want itself is valid.
                int64_t n =
                    static_cast<int64_t>(rnd(std::min<uint64_t>(f.text.size() - want + 1, 20000)));
                while (!valid_index(f.text, want + n)) --n;
                advance_by(p, static_cast<uint32_t>(n));
                want += n;
                break;
            }
            case 8: {
                op_ = "to_line";
                const std::vector<int64_t> starts = line_starts(f.text);
                // Reaches two numbers past the last line, to cover targets that do not exist.
                const uint64_t n = rnd(starts.size() + 2);
                const uint64_t now = line_of(starts, want);
                to_line(p, static_cast<uint32_t>(n));
                if (n >= starts.size()) {
                    want = static_cast<int64_t>(f.text.size());
                } else if (n != now) {
                    want = starts[n];
                }
                break;
            }
            default: {
                op_ = "retreat_by";
                // Bounded by want so that the move cannot go before the beginning; as in
                // advance_by, n shrinks until it does not land inside a pair.
                int64_t n = static_cast<int64_t>(rnd(std::min<int64_t>(want, 20000) + 1));
                while (!valid_index(f.text, want - n)) --n;
                retreat_by(p, static_cast<uint32_t>(n));
                want -= n;
                break;
            }
        }
        if (got != expect)
            return failed("result " + std::to_string(got) + " expected " + std::to_string(expect));
        if (use_local) {
            // The local copy was corrected by paging like a named position.
            int64_t li = logical_index(local) - logical_index(spos(kTop));
            if (li != want)
                return failed("local position at " + std::to_string(li) + " expected " +
                              std::to_string(want));
            spos(kCurrent) = local;
        }
        f.pos[kCurrent] = want;
        ++r_.moves;
    }

    // Changes no text and no position: it only checks the comparing and measuring functions
    // against the model's indices.
    void op_compare() {
        op_ = "compare";
        if (make_current_resident() == kPageFailed) return failed("make_current_resident");
        ModelFile& f = cur();
        int k = static_cast<int>(rnd(8));
        if (f.pos[k] < 0) return;
        const TextPos& a = spos(k);
        const TextPos& b = spos(kCurrent);
        int64_t ia = f.pos[k];
        int64_t ib = f.pos[kCurrent];
        if (pos_equal(a, b) != (ia == ib)) return failed("pos_equal");
        if (pos_after(a, b) != (ia > ib)) return failed("pos_after");
        // The earlier position has to come first, so the arguments are ordered by the model's
        // indices.
        uint32_t len = ia <= ib ? range_length(a, b) : range_length(b, a);
        if (len != static_cast<uint32_t>(ia > ib ? ia - ib : ib - ia))
            return failed("range_length");
        int64_t ls = m_line_start(f.text, ib);
        // Columns count from 1, and each byte's step depends on the column reached so far, so the
        // count has to begin at the line's start.
        int col = 1;
        for (int64_t i = ls; i < ib; ++i) col = next_column(static_cast<uint8_t>(f.text[i]), col);
        if (display_column(spos(kCurrent)) != col) return failed("display_column");
    }

    void op_marker() {
        op_ = "marker";
        // Positions 6 and 7 are among the eight, although copies, deletions, replacements and
        // trims also use them for their ends and overwrite what is set here.
        int k = static_cast<int>(rnd(8));
        if (chance(20)) {
            // A default TextPos means unset, for which the model has -1.
            spos(k) = TextPos{};
            cur().pos[k] = -1;
        } else {
            spos(k) = spos(kCurrent);
            cur().pos[k] = cur().pos[kCurrent];
        }
        if (chance(30)) {
            TextPos w = spos(kCurrent);
            // Finding the line's start reads the text before the position, so it must be in memory
            // first. A local copy is used and Current stays where it is.
            if (make_resident(&w) == kPageFailed) return failed("make_resident");
            to_line_start(&w);
            spos(kWindowTop) = w;
            cur().pos[kWindowTop] = m_line_start(cur().text, cur().pos[kCurrent]);
        }
    }

    void op_switch() {
        op_ = "switch";
        if (files_.size() < 2) return;
        int a = static_cast<int>(rnd(files_.size()));
        if (a == store_state().current_slot) return;
        random_view();
        // The random View is remembered as that of the file being left; when this file becomes
        // current again the store must hand back the same values.
        cur().view = view_;
        // Read before the loop. The files used more recently than the chosen one grow older by one
        // and the others keep their age: with ages 0, 1, 2, 3 and the third chosen, the result is
        // 1, 2, 0, 3.
        int16_t age = files_[static_cast<size_t>(a)].age;
        if (!switch_to_file(&view_, a)) return failed("switch_to_file failed: " + last_error());
        for (ModelFile& m : files_) {
            if (m.age < age) m.age += 1;
        }
        files_[static_cast<size_t>(a)].age = 0;
        if (std::memcmp(&view_, &files_[static_cast<size_t>(a)].view, offsetof(View, window)) != 0)
            return failed("View not restored");
        ++r_.switches;
    }

    void op_open() {
        op_ = "open";
        if (files_.size() >= 10) return;
        random_view();
        cur().view = view_;
        if (!stash_current(&view_)) return failed("stash_current failed: " + last_error());
        // Makes room for at least one swap buffer behind the current text before the slot is
        // added, and gives up when nothing more can be paged out.
        while (room_after_current() < static_cast<uint32_t>(store_state().swap_buffer_size)) {
            if (page_out_before() == 0) break;
        }
        if (!insert_slot()) return failed("insert_slot");
        StoreState& S = store_state();
        // The slots' ages are raised here, by the caller, and the model's in the same way just
        // below; verify compares the two.
        for (int i = 0; i <= S.last_slot; ++i) S.slots[i].age += 1;
        S.slots[S.current_slot].age = 0;
        for (ModelFile& m : files_) m.age += 1;
        ModelFile m;
        m.age = 0;
        size_t at = static_cast<size_t>(store_state().current_slot);
        // Inserted at the new slot's number, so that every later file moves up by one as its slot
        // does. References into files_ taken before this are stale.
        files_.insert(files_.begin() + static_cast<long>(at), m);
        if (!load_into_current(random_file_bytes(), &files_[at])) return;
        files_[at].age = 0;
        ++r_.opens;
    }

    void op_close() {
        op_ = "close";
        // 1 means that the only file was closed, 0 that another one has become current.
        int r = close_current_file(&view_);
        if (files_.size() == 1) {
            if (r != 1) return failed("closing the only file");
            new_session();
            ++r_.closes;
            return;
        }
        if (r != 0) return failed("close_current_file result");
        // current_slot already names the next file here, so the closed one is found by its age of
        // 0, which only the current file has.
        size_t closed = 0;
        for (size_t i = 0; i < files_.size(); ++i) {
            if (files_[i].age == 0) closed = i;
        }
        files_.erase(files_.begin() + static_cast<long>(closed));
        // The next file had age 1 and comes down to 0, which the check below expects of the new
        // current slot.
        for (ModelFile& m : files_) m.age -= 1;
        size_t now = static_cast<size_t>(store_state().current_slot);
        if (files_[now].age != 0) return failed("the next current slot is not the most recent");
        if (std::memcmp(&view_, &files_[now].view, offsetof(View, window)) != 0)
            return failed("View not restored after close");
        ++r_.closes;
    }

    void op_save() {
        // Saved under a name of its own, so the loaded files stay untouched. Reading the result
        // back shows the whole text, paged parts included, and the Ctrl-Z if the loaded file had
        // one.
        op_ = "save";
        std::string name = "save.out";
        if (!write_text(o_.dir.c_str(), name.c_str()))
            return failed("write_text failed: " + last_error());
        if (read_bytes(o_.dir + name) != cur().text + (cur().mark_on_disk ? "\x1a" : ""))
            return failed("saved bytes differ");
        ++r_.saves;
    }

    void op_page() {
        op_ = "page";
        // Each step as its callers use it: page_out_after keeps the cursor in
        // memory, page_in_before runs while the file's beginning is out.
        const StoreState& S = store_state();
        const TextPos& c = spos(kCurrent);
        uint32_t b = static_cast<uint32_t>(S.swap_buffer_size);
        switch (rnd(4)) {
            case 0:
                page_out_before();
                break;
            case 1:
                // The text after Current must be longer than one swap buffer; otherwise paging out
                // the end would take Current with it.
                if (!c.paged && S.text_end - c.addr > b) page_out_after();
                break;
            case 2:
                page_in_after();
                break;
            default:
                if (spos(kTop).paged) page_in_before();
                break;
        }
    }

    ModelState state_now() {
        ModelState st;
        st.text = cur().text;
        std::copy(std::begin(cur().pos), std::end(cur().pos), std::begin(st.pos));
        return st;
    }

    void put_state(const ModelState& st) {
        cur().text = st.text;
        std::copy(std::begin(st.pos), std::end(st.pos), std::begin(cur().pos));
    }

    // One operation as a step of the undo history: the store's step begins
    // before it and ends after it, and a step the store keeps goes into the
    // model's history, with the states it went between.
    template <typename F>
    void as_step(F op) {
        // Everything compared later is read between this call and op(): the slot, its history, the
        // step counts and the model's state.
        next_step();
        const int slot = store_state().current_slot;
        // The slot number alone is not enough: after a close the next file may sit in the slot
        // with the same number, and its history then differs.
        const int16_t history = store_state().slots[slot].history;
        const UndoInfo was = undo_info(slot);
        const ModelState before = state_now();
        op();
        // Another file current (a switch, an open, a close): no text changed.
        if (!r_.ok || store_state().current_slot != slot ||
            store_state().slots[slot].history != history)
            return;
        seal_step();
        const UndoInfo now = undo_info(slot);
        ModelFile& f = cur();
        if (!now.complete) {  // the oldest steps dropped out: not followed further
            f.history_whole = false;
            f.done.clear();
            f.undone.clear();
            return;
        }
        // No step was added, which is right for moves, markers and empty edits; the text must then
        // be unchanged.
        if (now.done == was.done && now.undone == was.undone) {
            if (before.text != f.text) failed("a change without an undo step");
            return;
        }
        // An operation adds exactly one step, however many store calls it made, and a new step
        // empties the redo side.
        if (now.done != was.done + 1 || now.undone != 0) return failed("undo history out of step");
        f.undone.clear();
        f.done.push_back({before, state_now()});
    }

    // Undone, the text and the named positions are as before the step, but
    // for Current, which goes to the change; redone, all as after it.
    void op_undo() {
        op_ = "undo";
        ModelFile& f = cur();
        if (!f.history_whole) return;
        // Called even when the model has nothing to undo, to see that the store then returns 0.
        const int r = undo_step();
        if (f.done.empty()) {
            if (r != 0) failed("an undo with nothing to undo");
            return;
        }
        if (r != 1) return failed("undo_step failed: " + last_error());
        // A copy, since pop_back destroys the element; the same goes for op_redo.
        const ModelStep st = f.done.back();
        f.done.pop_back();
        f.undone.push_back(st);
        put_state(st.before);
        // The model does not predict where the change was, so it takes Current from the store and
        // asks only that the index be valid.
        const int64_t at = logical_index(spos(kCurrent)) - logical_index(spos(kTop));
        if (!valid_index(f.text, at)) return failed("undo left Current at " + std::to_string(at));
        f.pos[kCurrent] = at;
        ++r_.undos;
    }

    void op_redo() {
        op_ = "redo";
        ModelFile& f = cur();
        if (!f.history_whole) return;
        const int r = redo_step();
        if (f.undone.empty()) {
            if (r != 0) failed("a redo with nothing to redo");
            return;
        }
        if (r != 1) return failed("redo_step failed: " + last_error());
        const ModelStep st = f.undone.back();
        f.undone.pop_back();
        f.done.push_back(st);
        // Here Current comes from the model as well, so verify checks the store's place for it
        // after a redo.
        put_state(st.after);
        ++r_.redos;
    }

    // Every step undone gives the text as loaded; they all redone, the text
    // as it was.
    void op_undo_all() {
        ModelFile& f = cur();
        if (!f.history_whole) return;
        const std::string was = f.text;
        // Only the steps undone here are redone. With five steps done and two undone before, seven
        // are undone in between and two remain so at the end.
        const size_t steps = f.done.size();
        while (r_.ok && !f.done.empty()) op_undo();
        op_ = "undo all";
        if (r_.ok && f.text != f.loaded) return failed("undoing every step does not give the load");
        // Checks the store in its fully undone state too, positions and the other slots included.
        if (r_.ok) verify();
        for (size_t i = 0; r_.ok && i < steps; ++i) op_redo();
        op_ = "redo all";
        if (r_.ok && f.text != was) return failed("redoing every step does not give the text");
        ++r_.undone_to_load;
    }

    // The bounds add up, so an operation's share is the distance to the bound before it: r from 0
    // to 149 types, 880 to 909 opens, 910 to 924 closes. Changing one bound changes the share of
    // its neighbour as well.
    void one_operation(int r) {
        if (r < 150) {
            op_type();
        } else if (r < 230) {
            op_copy_same();
        } else if (r < 290) {
            op_copy_other();
        } else if (r < 330) {
            op_copy_memory();
        } else if (r < 450) {
            op_delete();
        } else if (r < 530) {
            op_replace();
        } else if (r < 700) {
            op_move();
        } else if (r < 760) {
            op_compare();
        } else if (r < 820) {
            op_marker();
        } else if (r < 880) {
            op_switch();
        } else if (r < 910) {
            op_open();
        } else if (r < 925) {
            op_close();
        } else {
            op_save();
        }
    }

    // Messages and open notices are looked at before the next step, so one left by a step is
    // reported under the following step's number but still with the old operation's name.
    void one_step() {
        report_state().notices.clear();
        if (report_state().notice_depth != 0) {
            failed("a notice was left open");
            return;
        }
        if (!report_state().errors.empty()) {
            failed("message shown: " + report_state().errors.back());
            return;
        }
        // Making a file's bytes changes shape_, so it is set again from the current file before
        // each step.
        shape_ = cur().shape;
        // Both numbers are drawn every time. u decides first: 5 percent undo, 3 percent redo, one
        // step in 200 undoes everything; the rest go by r, where 940 and up is a paging step.
        const int u = static_cast<int>(rnd(200));
        const int r = static_cast<int>(rnd(1000));
        if (u < 10) {
            op_undo();
        } else if (u < 16) {
            op_redo();
        } else if (u == 16) {
            op_undo_all();
        } else if (r < 940) {
            as_step([&] { one_operation(r); });
        } else {
            op_page();
        }
        // Keep the files from growing without end.
        if (r_.ok && cur().text.size() > cur().limit) as_step([&] { trim(); });
    }

    void trim() {
        op_ = "trim";
        // The first max_file bytes go, or one more when that index would split a CR LF pair: 12000
        // becomes 12001. The limit is at least three times max_file, so the index lies within the
        // text.
        int64_t bi = valid_index(cur().text, static_cast<int64_t>(o_.max_file)) ? o_.max_file
                                                                                : o_.max_file + 1;
        spos(7) = store_pos(bi);
        cur().pos[7] = bi;
        TextPos a = spos(kTop);  // paged or not: delete_span brings it in
        if (!delete_span(&a, spos(7))) return failed("trim failed");
        m_delete(cur(), 0, bi);
    }

    void trace_step() {
        const ModelFile& f = cur();
        std::fprintf(
            stderr, "step %llu %s: slot %d/%d len %zu cur %lld m6 %lld m7 %lld s %d used %d\n",
            static_cast<unsigned long long>(step_), op_.c_str(), store_state().current_slot,
            store_state().last_slot, f.text.size(), static_cast<long long>(f.pos[kCurrent]),
            static_cast<long long>(f.pos[6]), static_cast<long long>(f.pos[7]),
            store_state().swap_boundary, store_state().swap_used);
        for (int k : {kTop, 6, 7, kCurrent, kBottom}) {
            const TextPos& p = spos(k);
            std::fprintf(stderr, "   [%d] addr %u line %u off %u paged %u swap %d idx %lld\n", k,
                         p.addr, p.line, p.offset, p.paged, p.swap_offset,
                         static_cast<long long>(logical_index(p)));
        }
        std::fprintf(stderr, "   T %u E %u A %u L %u\n", store_state().text_start,
                     store_state().text_end, store_state().area_end, current_limit());
    }

    // Covers all the slots, not just the current one, so an operation that damages another file is
    // caught. check_store also delivers the slots' texts, read from memory and swap.
    void verify() {
        std::string why;
        std::vector<std::string> texts;
        if (!check_store(&why, &texts)) return failed("invariant: " + why);
        const StoreState& S = store_state();
        if (static_cast<size_t>(S.last_slot) + 1 != files_.size()) return failed("slot count");
        for (int i = 0; i <= S.last_slot; ++i) {
            const ModelFile& m = files_[static_cast<size_t>(i)];
            if (texts[static_cast<size_t>(i)] != m.text)
                return failed("text of slot " + std::to_string(i) + " differs");
            if (S.slots[i].age != m.age) return failed("age of slot " + std::to_string(i));
            // Positions are compared as distances from their own file's Top, which puts them on
            // the same scale as the model's indices.
            int64_t top = logical_index(named(i, kTop));
            for (int k = 0; k < kNamedCount; ++k) {
                if (k == kBottom || k == kTop) continue;
                const TextPos& p = named(i, k);
                // An unset position gives -1 like the model's, so one that was set or lost by
                // mistake shows up too.
                int64_t got = is_set(p) ? logical_index(p) - top : -1;
                if (got != m.pos[k]) {
                    return failed("slot " + std::to_string(i) + " position " + std::to_string(k) +
                                  " at " + std::to_string(got) + " expected " +
                                  std::to_string(m.pos[k]));
                }
            }
        }
    }
};

}  // namespace store_random

// Blocks until the run is over. The result carries ok and the failure text, and options with the
// same seed give a repeatable run in the same build.
inline RandomRunResult run_store_random(const RandomRunOptions& options) {
    store_random::Run run(options);
    return run.go();
}
