// The store's invariant check, for the tests and the benchmarks: the logical
// sequence rebuilt from memory and swap file, every slot's text, trailer and
// line table against its bytes, every named position against its character.
// Diagnostic only: it allocates, and nothing in the editor calls it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/store.h"

// The stored data of all slots in order (swap, memory, memory above, swap).
std::string logical_sequence();
// Index of a position in the logical sequence, or -1 when it names no byte.
int64_t logical_index(const TextPos& p);
// The text of a slot without its end-of-text mark ("" when the store is bad).
std::string slot_text(int slot);
// True when every invariant holds; otherwise why says which one failed.
// texts, when given, receives every slot's text (without its mark).
[[nodiscard]] bool check_store(std::string* why, std::vector<std::string>* texts = nullptr);
