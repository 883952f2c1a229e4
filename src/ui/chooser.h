// The file chooser: the browsing directory, mask and kept file name, the
// listing of a directory in four columns, the "File: " field, and the
// completion of a typed name against the browsing directory.
#pragma once
#include <climits>
#include <cstdint>

#include "platform/files.h"

struct Window;

constexpr int kChooserWidth = 64;
constexpr int kNameField = 51;              // the "File: " field and the path field
constexpr int kMaskSize = NAME_MAX + 1;     // a mask is one name of the directory
constexpr int kOutNameSize = NAME_MAX + 1;  // the out file name; the out directory is kPathMax

// The listing lives in memory lent by the text store: its swap buffer, idle
// between paging steps. Before the store is laid out, a buffer of ours of the
// size the swap buffer has in a full block; tests may lend any memory.
//
// Layout of the lent memory: records packed from the start, each a kind byte
// (1 directory, 2 anything else), the name's bytes exactly as the system gives
// them, and a 0; and, growing down from the 4-aligned end, one 32-bit record
// offset per entry. An entry therefore takes its name's length + 6 bytes; the
// listing stops at the first entry that does not fit. Sorting orders the
// offsets by the records' bytes: directories first, then names in byte order.
constexpr uint32_t kListingBytes = 0xA000 & 0xFE00;
constexpr uint8_t kListDirectory = 1;
constexpr uint8_t kListOther = 2;

// The display: four entries per list row, entry j at window column 4 + 15 j,
// each in 14 cells: the name as it is, "/" after a directory's name; a longer
// one shows its first 13 characters and the marker "»" (AFh).
constexpr int kListColumns = 4;
constexpr int kListFirstColumn = 4;
constexpr int kListColumnStep = 15;
constexpr int kListNameCells = 14;
constexpr uint8_t kListCutMarker = 0xAF;
constexpr uint8_t kPathCutMarker = 0xAE;  // "«" before the end of a path too long to show

struct PathState {
    char browse_dir[kPathMax] =
        {};  // absolute, no "/" at the end unless it is "/"; "" = the process's
    char mask[kMaskSize] = "*.*";
    char kept_name[kNameField + 1] = {};
    uint8_t* listing = nullptr;  // memory given by set_listing_memory, else the store's
    uint32_t listing_size = 0;
};

PathState& path_state();
// The browsing directory from the system's current directory, the mask
// "*.*", no kept name, the listing in the store's swap buffer.
void reset_paths();
void set_listing_memory(uint8_t* base, uint32_t size);  // nullptr: the store's again

// The accepted name's directory (kPathMax bytes; ends in "/", or empty for the
// printer) and file name (kOutNameSize bytes; "LST:" for the printer). The
// window stays open for the caller to close; nullptr when the user gave up.
[[nodiscard]] Window* choose_file(int top, int left, const char* title, char* out_dir,
                                  char* out_name, bool must_exist);

// Splits a typed name and completes it against the browsing directory; blanks
// around it are dropped unless the name with them exists. False only when the
// result would not fit the buffers (the directory kPathMax bytes, the name
// kOutNameSize).
[[nodiscard]] bool resolve_name(const char* typed, char* out_dir, char* out_name);

[[nodiscard]] bool ask_new_path(
    Window* chooser);  // true when the browsing directory (and perhaps the mask) changed
bool is_directory(const char* path);  // "/" or an existing directory; never a text ending in "*"
