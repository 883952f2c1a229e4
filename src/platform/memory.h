// The program's one memory block. Every store pointer is a 32-bit linear
// address: the block base plus a byte index. The base is above 0, so that
// address 0 never names a byte ("not set").
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t kBlockBase = 0x10;              // linear address of the block's first byte
constexpr uint32_t kFullBlockParagraphs = 0xA000;  // 640 KB in 16-byte paragraphs

struct MemoryState {
    std::vector<uint8_t> bytes;     // taken once; never reallocated while in use
    uint32_t paragraphs = 0;        // granted size P
    uint32_t limit_paragraphs = 0;  // largest size the "system" grants; 0 = from TOQ_MEMORY
    uint32_t shrunk_to = 0;         // paragraphs while shrunk around a child program, else 0
};

MemoryState& memory_state();
void reset_memory();  // drops the block; the next take starts afresh

// Largest block the system grants, in paragraphs: TOQ_MEMORY (kilobytes, 64
// to 640) when set, else 0xA000. Tests may fix it with memory_set_limit.
uint32_t largest_block_paragraphs();
void memory_set_limit(uint32_t paragraphs);  // 0 = back to TOQ_MEMORY / default

// Takes a block of the given size (at most the largest); returns its first
// address B, or 0 when the size is larger than the system grants.
[[nodiscard]] uint32_t take_block(uint32_t paragraphs);

uint8_t* mem_at(uint32_t addr);  // the byte at a linear address of the block
uint32_t block_start();          // B
uint32_t block_last();           // B + 16 * P - 1

// Around running another program: shrink the block to end at the given last
// byte in use (rounded up to a paragraph), and grow it back to the largest
// size, returning its new last byte. On Linux the bytes stay where they are.
void shrink_memory(uint32_t last_in_use);
void regrow_memory(uint32_t* last_byte);
