// The one memory block: taken once as a vector, addressed from kBlockBase so
// that address 0 names no byte.
#include "platform/memory.h"

#include <cstdlib>

namespace {
MemoryState g_memory;

uint32_t paragraphs_from_env() {
    const char* text = std::getenv("TOQ_MEMORY");
    if (!text || !*text) return kFullBlockParagraphs;
    char* end = nullptr;
    long kb = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return kFullBlockParagraphs;
    if (kb < 64) kb = 64;
    if (kb > 640) kb = 640;
    return static_cast<uint32_t>(kb) * 64;  // 64 paragraphs per kilobyte
}
}  // namespace

MemoryState& memory_state() {
    return g_memory;
}

void reset_memory() {
    uint32_t limit = g_memory.limit_paragraphs;
    g_memory = MemoryState{};
    g_memory.limit_paragraphs = limit;
}

uint32_t largest_block_paragraphs() {
    return g_memory.limit_paragraphs ? g_memory.limit_paragraphs : paragraphs_from_env();
}

void memory_set_limit(uint32_t paragraphs) {
    g_memory.limit_paragraphs =
        paragraphs > kFullBlockParagraphs ? kFullBlockParagraphs : paragraphs;
}

uint32_t take_block(uint32_t paragraphs) {
    if (paragraphs == 0 || paragraphs > largest_block_paragraphs()) return 0;
    g_memory.bytes.assign(static_cast<size_t>(paragraphs) * 16, 0);
    g_memory.paragraphs = paragraphs;
    g_memory.shrunk_to = 0;
    return kBlockBase;
}

uint8_t* mem_at(uint32_t addr) {
    // An address outside the block is a fault of the caller; never hand out a
    // pointer past the block.
    if (addr < kBlockBase || addr - kBlockBase >= g_memory.bytes.size()) std::abort();
    return g_memory.bytes.data() + (addr - kBlockBase);
}

uint32_t block_start() {
    return kBlockBase;
}

uint32_t block_last() {
    return kBlockBase + g_memory.paragraphs * 16 - 1;
}

void shrink_memory(uint32_t last_in_use) {
    g_memory.shrunk_to = (last_in_use - kBlockBase) / 16 + 1;
}

void regrow_memory(uint32_t* last_byte) {
    // Ask for the full 640 KB first; the "system" answers with the largest
    // size it has, which is the block taken at start-up.
    g_memory.shrunk_to = 0;
    if (last_byte) *last_byte = block_last();
}
