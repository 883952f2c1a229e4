// The ten file slots: stashing the current slot's View behind its text,
// moving the slots so that the free room follows the new current file (or,
// when a file is paged, sending the memory out and bringing in only the new
// file's window), taking its trailer back out, and the slot tables and ages.
#pragma once

#include "store/store.h"

// 0 after "out of swap space" when the trailer cannot be placed; nothing
// has then been written.
[[nodiscard]] int stash_current(const View* view);
// Both return 0 when a swap read or write failed before the trailer was
// taken out: every slot then still carries its trailer, with the free room
// after the slot that current_slot names, so a second switch_slot (to the
// slot that was current, or again to a) finishes the job.
[[nodiscard]] int restore_slot(View* view, int a);
[[nodiscard]] int switch_slot(View* view, int a);
// switch_slot up to kSwitchTries times, for a switch that must happen.
constexpr int kSwitchTries = 3;
int switch_slot_retrying(View* view, int a);
// The store's part of the Other command's switch: stash, switch, ages. 0
// when the switch was refused (a message has been shown): the slot that was
// current is current again, as it was. The editor adds the window
// hand-over (before) and the repaint (after).
[[nodiscard]] int switch_to_file(View* view, int a);
void age_for_switch(int a);
[[nodiscard]] int insert_slot();  // 0 when all ten slots are in use
void remove_slot(int k);
int older_slot(int a);  // -1 when no slot has the next age
