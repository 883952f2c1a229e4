// Loading a disk file into the current slot, right after the stored data of
// the slots below it: into memory while it fits, the rest straight to the
// swap file, with the whole line table built on the way.
#pragma once

#include <cstdint>

#include "store/store.h"

// 1 when the text is ready (loaded, or new and empty), 0 after a message.
// After a 0 the slot holds an empty text, so that the store stays consistent
// and the caller can close the slot; it must never be saved over the file.
// A file is loaded only when it is a regular file that the store's 32-bit
// addresses and swap offsets hold with its end mark (kMaxFileBytes).
// A Ctrl-Z before the end of the file is reported: the text ends there, and
// the slot's cut_at_mark makes the next save keep the whole file as .BAK.
[[nodiscard]] int load_file(View* view);

constexpr uint64_t kMaxFileBytes = 0x7FFFFFFEu;
extern const char* const kFileTooLargeText;
