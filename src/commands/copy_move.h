// The block commands over a range: Copy, Move and Zap, and Undelete of what
// Zap and erase mode put in the undelete buffer, which this unit owns.
#pragma once
#include <cstdint>

struct TextPos;
struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-C.
void copy_command(View& v, int count);
// Alt-M.
void move_command(View& v, int count);
// Alt-Z.
void zap_command(View& v, int count);
// Alt-U and ctrl-U.
void undelete_command(View& v, int count);

// Keeps start..end (end excluded) in the undelete buffer before a deletion.
// 1 when the caller may delete the range: saved, or too large to save and
// the user answered Y to "ok to delete anyway?" (the buffer then keeps what
// it held). 0 when the user declined, or the swap file could not be read.
[[nodiscard]] int save_range_for_undelete(const TextPos& start, const TextPos& end);
// The bytes the undelete buffer holds (its count).
uint16_t undelete_count();
