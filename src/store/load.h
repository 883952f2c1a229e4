// Loading a disk file into the current slot, right after the stored data of
// the slots below it: into memory while it fits, the rest straight to the
// swap file, with the whole line table built on the way.
#pragma once

#include "store/store.h"

// 1 when the text is ready (loaded, or new and empty), 0 after a message.
// After a 0 the slot holds an empty text, so that the store stays consistent
// and the caller can close the slot; it must never be saved over the file.
int load_file(View* view);
