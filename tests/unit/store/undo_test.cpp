// The undo history in the store: changes where a CR and an LF meet or part
// undone and redone exactly; large texts kept in the private file beside
// the swap file, never in the block; the oldest steps dropping out; the
// changed flag following the history.
#include "store/undo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/edit.h"
#include "store/save.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

namespace fs = std::filesystem;

struct Named {
    std::string text;
    int64_t at[kNamedCount];
    uint32_t line[kNamedCount], offset[kNamedCount];
};

Named named_now() {
    Named n;
    n.text = slot_text(store_state().current_slot);
    const int64_t top = logical_index(cur_pos(kTop));
    for (int k = 0; k < kNamedCount; ++k) {
        const TextPos& p = cur_pos(k);
        n.at[k] = is_set(p) ? logical_index(p) - top : -1;
        n.line[k] = p.line;
        n.offset[k] = p.offset;
    }
    return n;
}

void expect_named(const Named& got, const Named& want, bool with_current, const char* what) {
    EXPECT_EQ(got.text, want.text) << what;
    for (int k = 0; k < kNamedCount; ++k) {
        if (k == kCurrent && !with_current) continue;
        EXPECT_EQ(got.at[k], want.at[k]) << what << ": position " << k;
        if (want.at[k] >= 0) {
            EXPECT_EQ(got.line[k], want.line[k]) << what << ": line of " << k;
            EXPECT_EQ(got.offset[k], want.offset[k]) << what << ": offset of " << k;
        }
    }
}

using Undo = StoreTest;

// One step: the text from a to b replaced with bytes.
int replace_step(uint32_t from, uint32_t to, const std::string& bytes) {
    TextPos a = text_pos_at(from);
    const int ok = replace_span(&a, text_pos_at(to), reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()));
    seal_step();
    return ok;
}

// Each edit where a CR and an LF meet or part, with markers on every byte
// around it: undone, the text, the lines and every position are back (the
// cursor on the change); redone, as after the edit.
TEST_F(Undo, EditsWhereACrAndAnLfMeetOrPartGoBackExactly) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t a, b;      // the span replaced
        const char* bytes;  // by these
    };
    const std::vector<Case> cases = {
        {"an LF after a lone CR", "ab\rcd\n", 3, 3, "\nx"},
        {"a CR before an LF", "ab\ncd", 2, 2, "y\r"},
        {"the byte between a lone CR and an LF taken out", "a\rx\nb", 2, 3, ""},
        {"a CR LF cut in two", "a\r\nb", 0, 1, "z"},
        {"a span ending on a CR before its LF", "a\rb\r\nc", 1, 4, "q\r"},
        {"a line end for a line end", "one\r\ntwo\r\n", 3, 5, "\n"},
        {"the same bytes again", "same\n", 1, 3, "am"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(c.text), 1);
        init_positions();
        const std::string t = c.text;
        for (int k = 0; k < 8 && k <= static_cast<int>(t.size()); ++k)
            cur_pos(k) = pos_at(on_char(t, static_cast<uint32_t>(k)));
        cur_pos(kCurrent) = pos_at(c.a);
        next_step();
        const Named before = named_now();
        ASSERT_EQ(replace_step(c.a, c.b, c.bytes), 1);
        const Named after = named_now();
        const bool changed = before.text != after.text;
        EXPECT_EQ(undo_step(), changed ? 1 : 0);
        expect_ok();
        expect_named(named_now(), changed ? before : after, false, "undone");
        if (!changed) continue;
        EXPECT_EQ(redo_step(), 1);
        expect_ok();
        expect_named(named_now(), after, true, "redone");
    }
}

// A character replaced by one that shares its first bytes: the change keeps
// whole characters, so undone, the cursor goes to the character's start,
// never inside it, where typing would split it.
TEST_F(Undo, AReplacementKeepsWholeUtf8Characters) {
    const std::string text = "a\xC3\xA9\xE2\x8C\x90 b\n";  // a, é, ⌐
    struct Case {
        uint32_t a, b;
        const char* bytes;
    };
    for (const Case& c : {Case{1, 3, "\xC3\xAA"}, Case{3, 6, "\xE2\x94\xAC\xC3\x9F\xE2\x88\x99"}}) {
        ASSERT_EQ(load(text), 1);
        init_positions();
        next_step();
        ASSERT_EQ(replace_step(c.a, c.b, c.bytes), 1);
        const std::string after = this->text();
        EXPECT_EQ(undo_step(), 1);
        EXPECT_EQ(this->text(), text);
        EXPECT_EQ(index_of(cur_pos(kCurrent)), c.a);  // on the character, not inside it
        expect_ok();
        EXPECT_EQ(redo_step(), 1);
        EXPECT_EQ(this->text(), after);
        expect_ok();
    }
}

// A 100 KB Zap: its text goes to the private file (0600, in the swap
// path), not to memory nor to the block, whose free figure is what the
// text leaves; the file goes when the history ends.
TEST_F(Undo, ALargeTextGoesToThePrivateFileBesideTheSwapFile) {
    setup(paragraphs_for_text_area(200000));  // nothing pages
    const std::string bytes = numbered_lines(3000, 40);
    ASSERT_EQ(load(bytes), 1);
    init_positions();
    const SizeFree was = size_free();
    cur_pos(1) = pos_at(100010);
    TextPos a = pos_at(10);  // after the end: finding it may page
    next_step();
    ASSERT_EQ(delete_span(&a, cur_pos(1)), 1);
    seal_step();
    expect_ok();
    EXPECT_EQ(size_free().free_bytes, was.free_bytes + 100000);
    const UndoInfo info = undo_info(0);
    EXPECT_GE(info.file_bytes, 100000u);
    EXPECT_LT(info.memory_bytes, 4096u);
    const std::string side = dir_ + kUndoFileName;
    struct stat st {};
    ASSERT_EQ(::stat(side.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(undo_step(), 1);
    EXPECT_TRUE(text() == bytes);
    EXPECT_EQ(redo_step(), 1);
    EXPECT_EQ(undo_step(), 1);
    EXPECT_TRUE(text() == bytes);
    expect_ok();
    end_undo();
    EXPECT_FALSE(fs::exists(side));
}

// Beyond 10,000 steps the oldest drop out; the file's text can then no
// longer be reached, so the changed flag stays on.
TEST_F(Undo, TheOldestStepsDropOutBeyondTenThousand) {
    ASSERT_EQ(load("x"), 1);
    init_positions();
    PendingInsert& pi = store_state().pending;
    const int steps = static_cast<int>(kUndoMaxSteps) + 5;
    for (int i = 0; i < steps; ++i) {
        next_step();
        ASSERT_EQ(pending_put(&pi, static_cast<uint8_t>('a' + i % 26), 1), 1);
        ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
    }
    seal_step();
    UndoInfo info = undo_info(0);
    EXPECT_EQ(info.done, kUndoMaxSteps);
    EXPECT_FALSE(info.complete);
    int undone = 0;
    while (undo_step() == 1) ++undone;
    EXPECT_EQ(undone, static_cast<int>(kUndoMaxSteps));
    EXPECT_EQ(text(), "abcdex");
    EXPECT_EQ(store_state().slots[0].changed, 1);
    expect_ok();
}

// The changed flag says whether the text is what the file holds: back to
// the loaded or saved text by undo or redo, it goes off.
TEST_F(Undo, TheChangedFlagFollowsTheHistory) {
    ASSERT_EQ(load("text\n", "c.txt"), 1);
    init_positions();
    const auto changed = [] { return store_state().slots[0].changed; };
    EXPECT_EQ(changed(), 0);
    next_step();
    type("1");
    seal_step();
    EXPECT_EQ(changed(), 1);
    EXPECT_EQ(undo_step(), 1);
    EXPECT_EQ(changed(), 0);
    EXPECT_EQ(redo_step(), 1);
    ASSERT_EQ(save_file(&view_), 1);
    EXPECT_EQ(changed(), 0);
    EXPECT_EQ(undo_step(), 1);
    EXPECT_EQ(changed(), 1);
    EXPECT_EQ(redo_step(), 1);
    EXPECT_EQ(changed(), 0);
    // A new step after an undo past the save: the saved text is gone for good.
    EXPECT_EQ(undo_step(), 1);
    next_step();
    type("2");
    seal_step();
    EXPECT_EQ(undo_step(), 1);
    EXPECT_EQ(changed(), 1);
}

// With recording off (a benchmark's measure of its cost) nothing is kept.
TEST_F(Undo, NothingIsKeptWithRecordingOff) {
    ASSERT_EQ(load("text\n"), 1);
    init_positions();
    set_undo_recording(false);
    next_step();
    type("abc");
    seal_step();
    set_undo_recording(true);
    EXPECT_EQ(undo_info(0).done, 0u);
    EXPECT_EQ(undo_step(), 0);
    EXPECT_EQ(text(), "abctext\n");
}

}  // namespace
