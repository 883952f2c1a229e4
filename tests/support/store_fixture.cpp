// The store test fixture: block, scratch directory, loading and checks.
#include "store_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/reset.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/textpos.h"

namespace fs = std::filesystem;

namespace {
// Every test starts from PC-bytes files, whatever locale the suite runs
// under; a test of UTF-8 text sets TOQ_ENCODING or a locale itself.
[[maybe_unused]] const bool g_plain_locale = [] {
    // This runs during static initialization, before main starts any test, so a variable that a
    // test sets later is not removed.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "TOQ_ENCODING"}) unsetenv(name);
    return true;
}();
}  // namespace

void StoreTest::SetUp() {
    reset_all_units();
    char tmpl[] = "/tmp/toq_store_XXXXXX";
    char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    dir_ = std::string(made) + "/";
    // dir_ must be set by now, because setup makes it the swap path. 0x1000 paragraphs of 16 bytes
    // are 64 KB.
    setup(0x1000);
}

void StoreTest::TearDown() {
    reset_all_units();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void StoreTest::setup(uint32_t paragraphs) {
    close_swap_file();
    reset_files();
    reset_report();
    reset_store();
    // The limit and the swap path have to be in place before setup_store builds the store. The ::
    // below is needed because the member setup hides the global function.
    memory_set_limit(paragraphs);
    std::snprintf(::setup().swap_path, sizeof ::setup().swap_path, "%s", dir_.c_str());
    ASSERT_TRUE(setup_store());
    view_ = View{};
}

int StoreTest::load(const std::string& bytes, const std::string& name) {
    empty_store();
    return load_here(bytes, name);
}

int StoreTest::load_here(const std::string& bytes, const std::string& name) {
    write_file(name, bytes);
    return load_into_slot(dir_, name);
}

int StoreTest::open_file(const std::string& name, const std::string& dir) {
    empty_store();
    return load_into_slot(dir.empty() ? dir_ : dir, name);
}

int StoreTest::load_into_slot(const std::string& dir, const std::string& name) {
    FileSlot& slot = store_state().slots[store_state().current_slot];
    std::snprintf(slot.path, kPathMax, "%s", dir.c_str());
    std::snprintf(slot.name, kNameMax, "%s", name.c_str());
    int r = load_file(&view_);
    // Positions are copied from Top only after a load that returned non-zero; a failed load leaves
    // them alone.
    if (r) init_positions();
    return r;
}

int StoreTest::load_other(const std::string& bytes, const std::string& name) {
    if (!stash_current(&view_)) return 0;
    // Pages text out until a whole swap buffer fits after the current text. A result of 0 means
    // nothing more was moved, and without the break the loop would not end.
    while (room_after_current() < static_cast<uint32_t>(store_state().swap_buffer_size)) {
        if (page_out_before() == 0) break;
    }
    if (!insert_slot()) return 0;
    // Ages all slots, the new one included, and then sets the new one to 0, so it is the youngest:
    // an earlier slot of age 0 becomes 1.
    for (int i = 0; i <= store_state().last_slot; ++i) store_state().slots[i].age += 1;
    store_state().slots[store_state().current_slot].age = 0;
    view_ = View{};
    return load_here(bytes, name);
}

void StoreTest::init_positions() {
    cur_pos(kCurrent) = cur_pos(kTop);
    cur_pos(kWindowTop) = cur_pos(kTop);
}

TextPos StoreTest::pos_at(uint32_t index) {
    return text_pos_at(index);
}

int64_t StoreTest::index_of(const TextPos& p) {
    return text_index_of(p);
}

TextPos text_pos_at(uint32_t index) {
    TextPos p = cur_pos(kTop);
    // p is a copy, so walking it leaves Top itself unchanged.
    make_resident(&p);
    while (index > 0) {
        // The step is 16 bits wide, so long distances are split: 130000 is walked as 60000, 60000
        // and 10000.
        uint16_t step = index > 60000 ? 60000 : static_cast<uint16_t>(index);
        advance_by(&p, step);
        index -= step;
    }
    return p;
}

int64_t text_index_of(const TextPos& p) {
    // Measured from Top, so Top itself gives 0.
    return logical_index(p) - logical_index(cur_pos(kTop));
}

void StoreTest::type(const std::string& typed) {
    PendingInsert& pi = store_state().pending;
    for (size_t i = 0; i < typed.size(); ++i) {
        ASSERT_EQ(pending_put(&pi, static_cast<uint8_t>(typed[i]), 1), 1);
        // Typing 2500 bytes flushes after bytes 1000 and 2000; the flush after the loop stores the
        // last 500.
        if (i % 1000 == 999) {
            ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
        }
    }
    ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
}

std::string StoreTest::text(int slot) {
    // Any negative slot selects the current one.
    return slot_text(slot < 0 ? store_state().current_slot : slot);
}

void StoreTest::expect_ok() {
    std::string why;
    EXPECT_TRUE(check_store(&why)) << why;
}

uint32_t paragraphs_for_text_area(uint32_t bytes) {
    // area = 16P - U - (P & 0xFE00) - 9024, roughly 15P - 13120
    uint32_t p = 0x700;
    while (16 * p - 4096 - (p & 0xFE00) - 9024 < bytes) p += 0x100;
    return p;
}
