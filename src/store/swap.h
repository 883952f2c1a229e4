// Paging to the swap file. The stored data of all slots, in slot order, form
// one byte sequence: swap bytes [0, s), memory text_start..text_end, memory
// current_limit+1..area_end, swap bytes [s, swap_used). A paging step moves
// bytes between these parts without changing their order, and corrects every
// named position (and every tracked local one) as it goes. The swap offsets
// are logical: an index of runs says where each lies in the file, so room
// opens and closes without moving the bytes behind it.
#pragma once
#include <cstdint>

#include "store/store.h"

constexpr const char* kSwapFileName = "TOQSWAP.TMP";
constexpr int32_t kPageFailed = -1;  // a page-in step that brought nothing

// A private file (0600, created exclusively, no link followed) named name in
// the "swap path" directory, an old file of that name deleted first; where
// that directory cannot take it, a unique stem + "XXXXXX.TMP" in $TMPDIR or
// /tmp. Its path goes to path_out (kPathMax bytes, "" on failure); 0 when
// none could be made.
Handle create_beside_swap(const char* name, const char* stem, char* path_out);

// The "Swapping" notice, open for as long as one paging step runs.
struct [[nodiscard]] SwappingNotice {
    SwappingNotice();
    ~SwappingNotice();
    SwappingNotice(const SwappingNotice&) = delete;
    SwappingNotice& operator=(const SwappingNotice&) = delete;
};

int swap_write(uint32_t addr, uint32_t n, int32_t offset);
[[nodiscard]] int swap_read(uint32_t addr, uint32_t n, int32_t offset);
[[nodiscard]] int swap_read_host(uint8_t* dest, uint32_t n, int32_t offset);

[[nodiscard]] int open_swap_room(int32_t o, int32_t n);
int close_swap_room(int32_t o, int32_t n);

// The position correction of one paging step: memory bytes out_start.. (t
// of them) went to swap [s, s+t), swap [s, s+t) came to in_start.., and
// memory move_from..move_to moved by delta. 0 means "no such range".
void adjust_for_paging(int32_t delta, uint32_t out_start, uint32_t in_start, uint32_t move_from,
                       uint32_t move_to);

uint32_t page_out_before();
uint32_t page_out_above();
int page_out_after();
// Amount the in-memory text moved (0 when it did not), or kPageFailed.
int32_t page_in_after();
int32_t page_in_before();

// Every byte in memory goes out to the swap file where it lies in the
// sequence, at the boundary: the text up to text_end, then the slots above;
// every position there becomes paged. False (nothing changed) when the
// swap file cannot take them.
bool flush_memory();
// With nothing in memory: a window of the current file around p (paged)
// comes in, as much as the area holds with two buffers to spare. False
// when it cannot be read (nothing changed).
bool bring_in_around(const TextPos& p);

int32_t make_resident(TextPos* p);
int32_t make_current_resident();

void reset_swap();
void set_swap_boundary(int32_t value);
int32_t swap_boundary();
void close_swap_file();
bool slot_above_in_memory();
