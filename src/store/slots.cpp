// File slots in the text area: slots below the current one packed up from
// text_start, the current file, the free room, the slots above packed down
// to area_end. A slot that is not current carries its View in a trailer
// after its end-of-text mark; its Bottom is the trailer's end. Line tables
// stay with their slots, outside the block.
#include "store/slots.h"

#include <cstring>
#include <utility>

#include "platform/report.h"
#include "store/swap.h"

namespace {
StoreState& st() {
    return store_state();
}
}  // namespace

namespace {
// The trailer goes into the swap file right after a paged Bottom.
int stash_paged(const View* view) {
    StoreState& S = st();
    TextPos& bottom = cur_pos(kBottom);
    const int32_t at = bottom.swap_offset + 1;
    copy_in(reinterpret_cast<const uint8_t*>(view), S.swap_buffer, kViewBytes);
    if (!open_swap_room(at, kTrailerBytes)) {
        report_message(kMsgOutOfSwap);
        return 0;
    }
    if (!swap_write(S.swap_buffer, kViewBytes, at)) {
        close_swap_room(at, kTrailerBytes);
        return 0;
    }
    bottom.swap_offset += static_cast<int32_t>(kTrailerBytes);
    return 1;
}

bool slot_resident(int k) {
    return !named(k, kTop).paged && !named(k, kBottom).paged;
}

// The View image of a trailer into the View, keeping the View's window as
// it was: slot a's when it has one, else the View's, which slot a takes.
void take_view(View* view, const uint8_t* image, int a) {
    const int32_t window = view->window;
    std::memcpy(view, image, kViewBytes);
    FileSlot& slot = st().slots[a];
    if (slot.window != 0) {
        view->window = slot.window;
    } else {
        view->window = window;
        slot.window = static_cast<int16_t>(window);
    }
}

// To slot a when its text or the current one's is not all in memory: all
// memory goes out, a's trailer comes out of the swap file, and only a window
// around its Current comes in. When a read fails, the slot that was current
// comes back with its trailer, as switch_slot leaves it.
int far_switch(View* view, int a) {
    StoreState& S = st();
    const SwappingNotice notice;
    if (!flush_memory()) return 0;
    TextPos& bottom = named(a, kBottom);
    const int32_t at = bottom.swap_offset - static_cast<int32_t>(kTrailerBytes) + 1;
    uint8_t image[kViewBytes];
    const int from = S.current_slot;
    if (swap_read_host(image, kViewBytes, at)) {
        close_swap_room(at, kTrailerBytes);
        bottom.swap_offset = at - 1;
        S.current_slot = static_cast<int16_t>(a);
        if (bring_in_around(cur_pos(kCurrent))) {
            take_view(view, image, a);
            return 1;
        }
        S.current_slot = static_cast<int16_t>(from);
        copy_in(image, S.swap_buffer, kViewBytes);
        if (open_swap_room(at, kTrailerBytes)) (void)swap_write(S.swap_buffer, kViewBytes, at);
        bottom.swap_offset = at + static_cast<int32_t>(kTrailerBytes) - 1;
    }
    (void)bring_in_around(cur_pos(kCurrent));
    return 0;
}
}  // namespace

int stash_current(const View* view) {
    StoreState& S = st();
    TextPos& bottom = cur_pos(kBottom);
    // What follows (a slot loaded after this one) must follow in memory.
    if (make_resident(&bottom) == kPageFailed || bottom.paged) {
        report_message(kMsgOutOfSwap);
        return 0;
    }
    const uint32_t need = kTrailerBytes;
    uint32_t freed = 1;
    while (room_after_current() < need && freed != 0) freed = page_out_before();
    if (room_after_current() < need) {
        report_message(kMsgOutOfSwap);
        return 0;
    }
    uint8_t image[kViewBytes];
    std::memcpy(image, view, kViewBytes);
    copy_in(image, S.text_end + 1, kViewBytes);
    S.text_end += kViewBytes;
    bottom.addr += kViewBytes;
    return 1;
}

int restore_slot(View* view, int a) {
    StoreState& S = st();
    S.current_slot = static_cast<int16_t>(a);
    TextPos& bottom = cur_pos(kBottom);
    if (make_resident(&bottom) == kPageFailed) return 0;
    // The whole trailer and the end-of-text mark before it must be in memory.
    while (bottom.addr < S.text_start + kTrailerBytes) {
        if (page_in_before() == kPageFailed) return 0;
    }
    bottom.addr -= kViewBytes;
    S.text_end -= kViewBytes;
    uint8_t image[kViewBytes];
    copy_out(S.text_end + 1, image, kViewBytes);
    take_view(view, image, a);
    // A Current left paged by a failing read is still a sound position: the
    // next motion brings it in.
    make_current_resident();
    return 1;
}

namespace {
// The slots from a + 1 to the current one go up to end at current_limit.
int switch_down(View* view, int a) {
    StoreState& S = st();
    TextPos& a_bottom = S.slots[a].positions[kBottom];
    while (a_bottom.paged) {
        if (page_in_before() == kPageFailed) return 0;
    }
    uint32_t r = room_after_current();
    if (!a_bottom.paged && a_bottom.addr < S.text_end) {
        uint32_t from = a_bottom.addr + 1;  // slot a + 1's Top
        if (r > 0) {
            copy_descending(from, from + r, S.text_end - from + 1);
            shift_positions(static_cast<int32_t>(r), from, S.text_end);
        }
        // Even with no room at all, slot a's data now end the current text.
        S.text_end = from - 1;
    }
    return restore_slot(view, a);
}

// The slots from the current one + 1 to a come down after the current text.
int switch_up(View* view, int a) {
    StoreState& S = st();
    const TextPos& next_top = S.slots[S.current_slot + 1].positions[kTop];
    if (!next_top.paged && next_top.addr != 0 && next_top.addr > S.text_end) {
        const TextPos& a_bottom = S.slots[a].positions[kBottom];
        uint32_t limit = current_limit();
        uint32_t d = a_bottom.paged ? S.area_end : a_bottom.addr;
        uint32_t e = byte_distance(limit, d);
        uint32_t r = room_after_current();
        copy_ascending(limit + 1, S.text_end + 1, e);
        shift_positions(-static_cast<int32_t>(r), limit + 1, d);
        S.text_end += e;
    }
    return restore_slot(view, a);
}
}  // namespace

int switch_slot(View* view, int a) {
    int current = st().current_slot;
    if (a < current) return switch_down(view, a);
    if (a > current) return switch_up(view, a);
    return restore_slot(view, a);
}

void age_for_switch(int a) {
    StoreState& S = st();
    int16_t age = S.slots[a].age;
    for (int i = 0; i <= S.last_slot; ++i) {
        if (S.slots[i].age < age) S.slots[i].age += 1;
    }
    S.slots[a].age = 0;
}

int switch_slot_retrying(View* view, int a) {
    for (int i = 0; i < kSwitchTries; ++i) {
        if (switch_slot(view, a)) return 1;
    }
    return 0;
}

int switch_to_file(View* view, int a) {
    const int from = st().current_slot;
    if (a == from) return 1;
    const bool near = slot_resident(from) && slot_resident(a);
    // Far, a paged end takes the trailer where it lies.
    const int stashed = !near && cur_pos(kBottom).paged ? stash_paged(view) : stash_current(view);
    if (!stashed) return 0;
    if (near ? switch_slot(view, a) : far_switch(view, a)) {
        age_for_switch(a);
        return 1;
    }
    // Refused: the file that was current comes back as it was.
    switch_slot_retrying(view, from);
    return 0;
}

int insert_slot() {
    StoreState& S = st();
    if (S.last_slot >= kSlotCount - 1) return 0;
    S.current_slot += 1;
    for (int i = S.last_slot + 1; i > S.current_slot; --i) S.slots[i] = std::move(S.slots[i - 1]);
    S.slots[S.current_slot] = FileSlot{};  // nothing of the slot that moved up stays behind
    S.last_slot += 1;
    return 1;
}

void remove_slot(int k) {
    StoreState& S = st();
    for (int i = k; i < S.last_slot; ++i) S.slots[i] = std::move(S.slots[i + 1]);
    S.slots[S.last_slot] = FileSlot{};
    S.last_slot -= 1;
    if (k < S.current_slot) S.current_slot -= 1;
}

int older_slot(int a) {
    const StoreState& S = st();
    for (int i = 0; i <= S.last_slot; ++i) {
        if (S.slots[i].age == S.slots[a].age + 1) return i;
    }
    return -1;
}
