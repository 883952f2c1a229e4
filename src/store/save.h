// Writing the current slot's text back to disk (with the .BAK backup and the
// "New Output File" retry through StoreHooks::choose_output) and taking the
// current file out of the store.
#pragma once

#include "platform/files.h"
#include "store/store.h"

// The backup name of dir + name: the whole name with ".BAK" after it, so
// that no two files share one. False when it does not fit in kPathMax bytes.
[[nodiscard]] bool backup_name(const char* dir, const char* name, char* out);

[[nodiscard]] int save_file(const View* view);
// save_file when the text differs from what was loaded or last saved, or the
// file is new; else nothing is written (no backup either) and 1 is returned,
// as if the save had been done.
[[nodiscard]] int save_if_changed(const View* view);

// The pieces of a write of stored bytes to h: the swap bytes [from, to)
// through the swap buffer, or the memory from .. to - 1.
enum class Piece { kOk, kReadFailed, kWriteFailed };
[[nodiscard]] Piece write_swap_range(Handle h, int32_t from, int32_t to);
[[nodiscard]] Piece write_memory(Handle h, uint32_t from, uint32_t to);
[[nodiscard]] int write_text(const char* dir, const char* name);
// The current slot's text as a save writes it, to an open handle; 1 when
// every byte went. Shows nothing.
[[nodiscard]] int write_text_to(Handle h);
// 1 when the closed file was the only one, else 0 (another file is current).
// The window hand-over and the repaint are the editor's.
int close_current_file(View* view);
