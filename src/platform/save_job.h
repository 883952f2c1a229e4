// A save that never leaves the user with neither the old text nor the new:
// save_begin gives the handle the text is written to, save_end puts it in
// place or takes everything back. A regular file of ours with one link gets
// a new file beside it, renamed over it at the end (mode and group copied);
// a file with other links, or someone else's, is rewritten in place after
// its old text is copied to the backup's name, whether a backup is asked for
// or not (so that the text is found there if the editor is killed half way;
// a copy that was not asked for is removed once the save is whole, unless a
// backup of that name was there before), and the copy goes back when the
// write fails. Where no backup can be made there, the copy goes to
// $TMPDIR. A symbolic link is followed, so its target gets the text.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

// What a save compares to see whether another program changed the file
// since it was loaded or saved (size and modification time), and the mode a
// file deleted meanwhile is made again with.
struct FileStamp {
    bool exists = false;  // false: there was no such file
    int64_t size = 0;
    int64_t mtime_sec = 0;
    int64_t mtime_nsec = 0;
    unsigned mode = 0;  // permission bits
};
FileStamp handle_stamp(Handle h);                         // of an open file of ours
FileStamp path_stamp(const char* path);                   // through links, as a save writes
bool same_stamp(const FileStamp& a, const FileStamp& b);  // size and time

// bak names the backup of the old text (NAME.BAK), or is null when the
// file has none (a new file, or one named like its backup). make_bak asks
// for the backup; with bak_needed a backup that cannot be made refuses the
// save (kNoBackup), else its failure only costs the backup. mode_if_gone,
// when not -1, is the mode the file is made with when it does not exist
// (one deleted since it was loaded), instead of the umask's.
struct SaveOptions {
    const char* bak = nullptr;
    bool make_bak = false;
    bool bak_needed = false;
    int mode_if_gone = -1;
};

struct SaveJob {
    char target[kPathMax] = {};  // the file that receives the text
    char temp[kPathMax] = {};    // the new text until it replaces target ("" = in place)
    char keep[kPathMax] = {};    // the old text while target is rewritten ("" = none)
    char bak[kPathMax] = {};     // the backup still to be made by renaming ("" = none)
    bool keep_stays = false;     // keep is a backup asked for, or one there before
    bool bak_needed = false;
    Handle h = 0;
    unsigned mode = 0;  // for the new file
    int gid = -1;       // the old file's group, -1 for a new file
    FileStamp written;  // the file as a whole save left it
};
Handle save_begin(const char* dir, const char* name, const SaveOptions& options, SaveJob* job,
                  int* err);
// written: every byte went out. True when the new text is in place (and
// job->written tells its stamp); else *err gets the error code and the old
// text is where it was, or, when it could not be put back, in the copy that
// *left names ("" when none is left).
bool save_end(SaveJob* job, bool written, int* err, char* left, int left_size);
