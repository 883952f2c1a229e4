// The undo history of every open file. The editing calls (store/edit.h)
// report each change they make; the editor groups the changes into steps (seal_step), and
// a step is undone and redone through the same calls, after which every
// named position is back where it stood. A history belongs to a file slot
// (FileSlot::history): empty at load, kept through switches and saves, gone
// when the file closes. The text of a large change lives in a private file
// beside the swap file, never in the memory block.
#pragma once
#include <cstdint>
#include <vector>

#include "store/store.h"

// The oldest steps drop out beyond either figure (the bytes counting the
// changes' records as well as their texts).
constexpr uint32_t kUndoMaxSteps = 10000;
constexpr uint64_t kUndoMaxBytes = uint64_t{64} << 20;
// Texts up to this size stay in memory; longer ones go to the private file.
constexpr uint32_t kUndoInlineMax = 4096;
constexpr const char* kUndoFileName = "TOQUNDO.TMP";

// What an editing call noted before it changed anything; only the outermost
// of nested calls records (replace_span inserts and deletes, a rollback
// deletes what went in, and those are parts of it).
enum class ChangeKind : uint8_t { kInsert, kDelete, kReplace };
struct ChangeNote {
    bool outer = false;
    ChangeKind kind = ChangeKind::kInsert;
    uint32_t x = 0;  // where the change starts, in bytes from Top
    uint32_t line = 0, offset = 0;
    bool after_cr = false;  // x follows a lone CR, at cr_line / cr_offset
    uint32_t cr_line = 0, cr_offset = 0;
    uint32_t length = 0;  // of the text before the change
    int16_t was_changed = 0;
    std::vector<uint8_t> old;  // the bytes the change removes
    bool old_lost = false;     // too many to keep, or unreadable
};
ChangeNote note_change(ChangeKind kind, const TextPos& a, const TextPos& b);
int end_change(ChangeNote* note, int ok);  // returns ok

// The changes recorded since the last seal form one step.
void seal_step();
// seal_step, and the next step of the current file begins here: its named
// positions now are the ones its undo puts back (without this, those at its
// first change).
void next_step();

// The current file's last step undone, with the named positions as they
// were before it and Current on the change, or its next one redone, with
// them as they were after it. 0 when there is none; -1 after the store's
// message when the text could not be put back (it is then as before the
// call). The PendingInsert must be empty.
int undo_step();
int redo_step();

// The current text is what the file holds (after a save).
void mark_saved();
// The slot's history is dropped (a load, a close).
void forget_history(int slot);
// Every history dropped and the private file removed: the editing loop ends.
void end_undo();
void reset_undo();

// For tests and benchmarks: what a slot's history holds, and a switch to
// measure the cost of keeping it (off: nothing is recorded).
struct UndoInfo {
    uint32_t done = 0;      // steps that can be undone
    uint32_t undone = 0;    // steps that can be redone
    bool complete = false;  // every step since the load is kept
    uint64_t memory_bytes = 0;
    uint64_t file_bytes = 0;
};
UndoInfo undo_info(int slot);
void set_undo_recording(bool on);
