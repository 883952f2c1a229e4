// The text store's state and its memory block: the regions, the line tables
// (one a slot, outside the block), the global pointers, the block moves, the
// line scanner and the size figures.
// Every pointer is a 32-bit linear address of the block (platform/memory.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"

// The bytes that shape a text: a line ends with CR LF, a lone CR or a lone
// LF, and the end-of-text mark closes every stored text.
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEot = 26;

// True for the byte a position stands on at its line's end: no position is
// ever on the LF of a CR LF, so either byte there is the line end.
inline bool is_eol(uint8_t c) {
    return c == kCr || c == kLf;
}

// One place in a text. While `paged` is set, `addr` is meaningless and the
// byte lives at `swap_offset` of the swap file.
struct TextPos {
    uint32_t addr = 0;  // 0 = not set
    uint32_t line = 0;
    uint32_t offset = 0;
    uint16_t paged = 0;
    int32_t swap_offset = 0;
};

constexpr int kSlotCount = 10;
constexpr int kNamedCount = 12;
// Indices of the named positions of a slot: markers 1 to 8 are 0 to 7.
constexpr int kTop = 8;
constexpr int kBottom = 9;
constexpr int kWindowTop = 10;
constexpr int kCurrent = 11;

// The editing view, owned by the editor; the store keeps its image in the
// trailer of every slot that is not current. `window` is a number of the
// toolkit's window pool, 0 meaning none, so the image never holds a host
// pointer (and the store ignores the stored value when it takes a view back).
// The fields are 32-bit: a long line has display columns past what 16 bits
// hold.
struct View {
    int32_t row = 0;
    int32_t col = 0;
    int32_t goal_col = 0;
    int32_t h_offset = 0;
    int32_t first_col = 0;
    int32_t last_col = 0;
    int32_t tags_shown = 0;
    int32_t new_file = 0;
    int32_t window = 0;
};
static_assert(sizeof(View) == 36, "the trailer holds nine 32-bit fields");
constexpr uint32_t kViewBytes = sizeof(View);

// Entry i is the byte count of line i, its line end included; the last
// entry counts the end-of-text mark. Every slot keeps its own table outside
// the block, so a file's line count costs 4 bytes a line and no text room.
using LineTable = std::vector<uint32_t>;

constexpr int kNameMax = 256;  // a file name, kept whole
struct FileSlot {
    char name[kNameMax] = {};
    char path[kPathMax] = {};  // empty, or ending in "/"
    TextPos positions[kNamedCount];
    int16_t window = 0;   // window number, 0 = not on screen
    int16_t age = 0;      // 0 current, 1 used before it, ...
    int16_t changed = 0;  // 1 when the text differs from what was loaded or last saved
    int16_t history = 0;  // its undo history (store/undo.h), 0 = none yet
    uint8_t crlf = 0;     // its line break is CR LF (else LF), decided by the load
    uint8_t tab_indent = 0;  // indents with tabs whatever the setting, decided by the load
    uint8_t encoding = 0;    // an Encoding, decided by the load
    // How the file ended on disk: eot_on_disk is 1 when a Ctrl-Z of the file
    // ended its text (a save then writes the mark too; else the bytes alone).
    // cut_at_mark is kCutPending when bytes after that Ctrl-Z were not
    // loaded, kCutKept once the backup holds them.
    int16_t eot_on_disk = 0;
    int16_t cut_at_mark = 0;
    // The file on disk as the load found it or the last save left it: a save
    // over a file someone changed since asks first, and a file deleted
    // meanwhile is made again with its mode.
    FileStamp disk;
    LineTable lines;
};
constexpr int16_t kCutPending = 1;
constexpr int16_t kCutKept = 2;

// The bytes Enter and every command that makes a line break insert into a
// slot's text: the slot's own line break.
struct LineBreak {
    uint8_t bytes[2];
    uint8_t size;
};
LineBreak line_break(int slot);

// What a slot's bytes are: every byte a code-page-437 character, or UTF-8.
// Decided at load (store/encoding.h); the bytes are the same either way.
enum class Encoding : uint8_t { kPcBytes = 0, kUtf8 = 1 };
inline Encoding text_encoding(const FileSlot& slot) {
    return static_cast<Encoding>(slot.encoding);
}
Encoding text_encoding(int slot);

// Whether a slot's indentation is tabs: its own (a file whose indented lines
// mostly begin with a tab, or a makefile) or else "tab conversion" off. Tab
// in insert mode, auto indent, Indent and the drop-down insert ask this.
bool indents_with_tabs(int slot);

// The settings the store uses ("make BAK files", "swap path", "tab stops",
// the undelete buffer size) are read from setup() where they are needed.

// The places where the store needs a layer above it. All may stay null.
struct StoreHooks {
    // Draws the status-line size and free figures (kilobytes).
    void (*show_size)(uint32_t size_kb, uint32_t free_kb) = nullptr;
    // "New Output File": asks for another directory and name (kPathMax and
    // kNameMax bytes) after a failed save; false when the user gives up.
    bool (*choose_output)(char* dir, char* name) = nullptr;
    // The file changed on disk since it was loaded or saved: true when it
    // may be overwritten. Without it, a save goes ahead.
    bool (*confirm_overwrite)() = nullptr;
    // Called after a paging step that showed the notice, to restore the
    // cursor shape of the "cursor type" setting (the toolkit's business).
    void (*after_notice)() = nullptr;
};

// Byte traffic, for the benchmarks and the tests of the piece sizes.
struct StoreStats {
    uint64_t moved_bytes = 0;  // through copy_ascending / copy_descending
    uint64_t move_pieces = 0;
    uint64_t swap_read_bytes = 0;
    uint64_t swap_written_bytes = 0;
    uint64_t file_read_bytes = 0;     // by the loader
    uint64_t file_written_bytes = 0;  // by write_text
};

// A run of swap bytes: len bytes at offset `at` of the swap file.
struct SwapRun {
    int32_t len;
    int32_t at;
};

// Typed characters not yet in the text; the same shape as the line reader.
using PendingInsert = LineBuffer;

// Deep enough for a replacement (which inserts, then deletes) inside a
// command that keeps positions of its own tracked.
constexpr int kLocalMax = 16;

struct StoreState {
    // Regions of the block.
    uint32_t block = 0;       // B
    uint32_t paragraphs = 0;  // P
    uint32_t undelete_buffer = 0;
    uint32_t undelete_size = 0;
    uint32_t pending_buffer = 0;
    uint32_t save_stack = 0;
    uint32_t text_start = 0;
    uint32_t area_end = 0;
    uint32_t text_end = 0;

    int16_t current_slot = 0;
    int16_t last_slot = 0;
    FileSlot slots[kSlotCount];

    // Paging.
    Handle swap_handle = 0;
    int32_t swap_boundary = 0;
    int32_t swap_used = 0;
    // Where the swap bytes lie in the file: the runs of the logical swap
    // bytes in order, and the holes a closed room left, which later rooms
    // take first. Opening or closing room edits these lists and moves no
    // byte of the file.
    std::vector<SwapRun> swap_map;
    std::vector<SwapRun> swap_holes;
    int32_t swap_file_end = 0;
    // The runs a window of text came in from, kept while memory holds that
    // window unchanged: sent out again, it needs no write.
    std::vector<SwapRun> clean_runs;
    uint32_t clean_len = 0;
    uint64_t clean_writes = 0;  // block_writes when the window came in
    uint64_t block_writes = 0;  // every write into the text area counts one
    uint32_t swap_buffer = 0;
    int32_t swap_buffer_size = 0;
    char swap_name[kPathMax] = {};  // the swap file's path while it exists

    PendingInsert pending;

    // Local positions an operation has handed to the paging code: paging
    // corrects them like the named ones.
    TextPos* locals[kLocalMax] = {};
    int local_refs[kLocalMax] = {};  // how many tracks hold each
    int local_count = 0;

    StoreHooks hooks;
    StoreStats stats;
};

StoreState& store_state();
void reset_store();  // back to the state before setup_store (hooks kept)

// Takes the block and lays out the regions. False when the system grants too
// little for the fixed regions and a usable text area.
[[nodiscard]] bool setup_store();
// Empties the text: no file, slot 0 current and alone, nothing in the swap
// file's bookkeeping (the file itself stays open).
void empty_store();

// Named positions of a slot, and whether a pointer is one of them.
TextPos& named(int slot, int index);
TextPos& cur_pos(int index);  // of the current slot
bool is_named(const TextPos* p);
bool is_set(const TextPos& p);

uint8_t byte_at(uint32_t addr);
void put_byte(uint32_t addr, uint8_t value);
// The line table of the current file, and one of its entries.
LineTable& line_table();
uint32_t entry_at(uint32_t line);
void set_entry(uint32_t line, uint32_t value);
// Puts count entries in before line at, or takes the count entries from line
// at out; the entries after them move, counted with the block moves.
void insert_entries(uint32_t at, const uint32_t* entries, uint32_t count);
void erase_entries(uint32_t at, uint32_t count);
// Room for n more entries at the end of a table: it grows by an eighth, so
// a table holds little more than 4 bytes a line.
void reserve_entries(LineTable* t, size_t n);

// Block moves, in pieces of at most 28,672 bytes.
constexpr uint32_t kMovePiece = 0x7000;
void copy_ascending(uint32_t source, uint32_t dest, uint32_t count);
void copy_descending(uint32_t source, uint32_t dest, uint32_t count);
void copy_out(uint32_t source, uint8_t* dest, uint32_t count);       // block to host
// Every write into the block that is not one of these moves tells this: a
// write into the text area ends the clean copy of the window (swap.h).
void note_write(uint32_t dest, uint32_t count);
void copy_in(const uint8_t* source, uint32_t dest, uint32_t count);  // host to block

uint32_t byte_distance(uint32_t a, uint32_t b);
uint32_t current_limit();
uint32_t room_after_current();
// What a slot that is not current keeps after its end-of-text mark: its View.
constexpr uint32_t kTrailerBytes = kViewBytes;

// Line scanner. Appends to *out the entries of the bytes *scan..last: one
// for every line end found, then one for the line the run ends in (the bytes
// seen of it so far, the end-of-text mark counted when the scan stops on
// it); the first line starts with c bytes already counted. prev_entry: the
// run directly follows a lone CR that ended the line whose entry it points
// at, so a leading LF belongs to that line. lf_follows: the byte after the
// run is an LF, so a CR that ends the run is the first half of a CR LF and
// ends no line here. Returns the line ends found; *scan ends on the mark,
// or on last.
uint32_t scan_lines(uint32_t c, uint32_t* scan, uint32_t last, LineTable* out, uint32_t* prev_entry,
                    bool lf_follows = false);

void shift_positions(int32_t delta, uint32_t from, uint32_t to);

// The status-line figures of the current file, in bytes and kilobytes.
struct SizeFree {
    uint32_t size_bytes = 0;
    uint32_t free_bytes = 0;
    uint32_t size_kb = 0;
    uint32_t free_kb = 0;
};
SizeFree size_free();
void show_size_free();  // computes and hands the figures to hooks.show_size

// Registration of local positions with the paging code (see StoreState).
void track_local(TextPos* p);  // named positions are not tracked
void untrack_local(TextPos* p);
struct LocalTrack {  // tracks for one scope
    TextPos* pos;
    explicit LocalTrack(TextPos* p) : pos(p) { track_local(p); }
    ~LocalTrack() { untrack_local(pos); }
    LocalTrack(const LocalTrack&) = delete;
    LocalTrack& operator=(const LocalTrack&) = delete;
};
