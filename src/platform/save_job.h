// A save that never leaves the user with neither the old text nor the new:
// save_begin gives the handle the text is written to, save_end puts it in
// place or takes everything back. A regular file of ours with one link gets
// a new file beside it, renamed over it at the end (mode and group copied);
// a file with other links, or someone else's, is rewritten in place after
// its old text is copied aside (to the backup when one is made), and the
// copy goes back when the write fails. A symbolic link is followed, so its
// target gets the text. bak, when not null, names the backup of the old
// text; with bak_needed a backup that cannot be made refuses the save
// (kNoBackup), else its failure only costs the backup.
#pragma once
#include "platform/file_io.h"

struct SaveJob {
    char target[kPathMax] = {};  // the file that receives the text
    char temp[kPathMax] = {};    // the new text until it replaces target ("" = in place)
    char keep[kPathMax] = {};    // the old text while target is rewritten ("" = none)
    char bak[kPathMax] = {};     // the backup still to be made by renaming ("" = none)
    bool keep_is_bak = false;
    bool bak_needed = false;
    Handle h = 0;
    unsigned mode = 0;  // for the new file
    int gid = -1;       // the old file's group, -1 for a new file
};
Handle save_begin(const char* dir, const char* name, const char* bak, bool bak_needed, SaveJob* job,
                  int* err);
// written: every byte went out. True when the new text is in place; else
// *err gets the error code and the old text is where it was, or, when it
// could not be put back, in the copy that *left names ("" when none is left).
bool save_end(SaveJob* job, bool written, int* err, char* left, int left_size);
