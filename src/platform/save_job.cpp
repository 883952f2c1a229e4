// The save that never leaves the user with neither the old text nor the new:
// a new file renamed over the old one, or the old one rewritten in place with
// its text copied aside until the new text is whole.
#include "platform/save_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/printer.h"

namespace {
// The directory part of path, "/" included ("" for the current directory).
void dir_of(const char* path, char* out) {
    const char* slash = std::strrchr(path, '/');
    size_t len = slash ? static_cast<size_t>(slash - path + 1) : 0;
    std::memcpy(out, path, len);
    out[len] = '\0';
}

// A private scratch file beside path (a hidden name the chooser never lists).
Handle temp_beside(const char* path, char* out, int* err) {
    char dir[kPathMax];
    dir_of(path, dir);
    return create_unique_file(dir, ".toq-", "", out, err);
}

// Copies the whole of one open file to another through one piece buffer;
// the reads and writes are pieces like any other (the fault hook sees them).
bool copy_fd(int from, int to) {
    static uint8_t buf[kIoPiece];
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
    if (::ftruncate(to, 0) != 0) return false;
    for (;;) {
        long n = read_piece(from, buf, kIoPiece);
        if (n < 0) return false;
        if (n == 0) break;
        if (!write_piece(to, buf, static_cast<uint32_t>(n))) return false;
    }
    return ::fsync(to) == 0 || errno == EINVAL;
}

// Copies the file at from into a new private file made by make(out);
// its mode becomes mode. False leaves nothing behind.
template <typename Make>
bool copy_to_new(const char* from, unsigned mode, char* out, Make make) {
    int err = 0;
    int src = open_retrying(from, O_RDONLY, 0);
    if (src < 0) return false;
    Handle h = make(out, &err);
    bool ok = h != 0 && copy_fd(src, handle_fd(h)) && ::fchmod(handle_fd(h), mode) == 0;
    ::close(src);
    if (h != 0 && !close_file(h)) ok = false;
    if (!ok && out[0]) ::unlink(out);
    if (!ok) out[0] = '\0';
    return ok;
}

// The old text copied to bak (through a scratch file beside it, renamed over
// it, so an earlier backup stays until the new one is whole).
bool copy_backup(const char* target, const char* bak, unsigned mode) {
    char temp[kPathMax] = {};
    if (!copy_to_new(target, mode, temp,
                     [&](char* out, int* err) { return temp_beside(bak, out, err); }))
        return false;
    if (::rename(temp, bak) == 0) return true;
    ::unlink(temp);
    return false;
}

// A copy of the old text while the file is rewritten in place: beside it,
// else in $TMPDIR, else in /tmp. False with *code, the error of the last
// copy tried (which may be kDiskFull, 0), when none could be made.
bool keep_copy(const char* target, char* keep, int* code) {
    const char* tmpdir = std::getenv("TMPDIR");
    const char* dirs[] = {nullptr, tmpdir && *tmpdir ? tmpdir : "/tmp", "/tmp"};
    for (const char* d : dirs) {
        auto make = [&](char* out, int* err) {
            if (!d) return temp_beside(target, out, err);
            char dir[kPathMax];
            std::snprintf(dir, sizeof dir, "%s/", d);
            return create_unique_file(dir, "toq-keep-", "", out, err);
        };
        files_state().write_error = kDiskFull;
        if (copy_to_new(target, 0600, keep, make)) return true;
        *code = write_block_error();
    }
    return false;
}

Handle open_in_place(const char* target, unsigned mode, int* err) {
    // O_NONBLOCK: a FIFO without a reader fails instead of hanging.
    Handle h = open_path(target, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, mode, err);
    if (h != 0) ::fcntl(handle_fd(h), F_SETFL, ::fcntl(handle_fd(h), F_GETFL) & ~O_NONBLOCK);
    return h;
}

// The old text back into target from keep; false leaves keep for the user.
bool put_back(SaveJob* job) {
    int dst = open_retrying(job->target, O_WRONLY, 0);
    int src = open_retrying(job->keep, O_RDONLY, 0);
    bool ok = dst >= 0 && src >= 0 && copy_fd(src, dst);
    if (src >= 0) ::close(src);
    if (dst >= 0 && ::close(dst) != 0 && errno != EINTR) ok = false;
    return ok;
}

// The mode of a file made where none was: the one it had, or the umask's.
unsigned mode_for_new(const SaveOptions& o) {
    if (o.mode_if_gone >= 0) return static_cast<unsigned>(o.mode_if_gone) & 0777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

// The old text copied aside before its file is rewritten in place: to the
// backup's name, where the user finds it if the editor is killed half way,
// else to a scratch file.
bool keep_old_text(unsigned mode, const SaveOptions& o, SaveJob* job, int* err) {
    struct stat st;
    const bool was_there = o.bak && ::lstat(o.bak, &st) == 0;
    if (o.bak && copy_backup(job->target, o.bak, mode)) {
        std::snprintf(job->keep, kPathMax, "%s", o.bak);
        job->keep_stays = o.make_bak || was_there;
        return true;
    }
    if (o.make_bak && o.bak_needed) {
        set_err(err, kNoBackup);
        return false;
    }
    int code = kDiskFull;
    if (keep_copy(job->target, job->keep, &code)) return true;
    set_err(err, code);
    return false;
}

// The copy of the old text is no longer needed.
void drop_keep(SaveJob* job) {
    if (!job->keep_stays) ::unlink(job->keep);
    job->keep[0] = '\0';
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp f;
    f.exists = true;
    f.size = st.st_size;
    f.mtime_sec = st.st_mtim.tv_sec;
    f.mtime_nsec = st.st_mtim.tv_nsec;
    f.mode = st.st_mode & 0777;
    return f;
}

// For a regular file: a backup and a way to write the new text.
Handle begin_regular(bool is_link, const struct stat& st, const SaveOptions& o, SaveJob* job,
                     int* err) {
    if (::faccessat(AT_FDCWD, job->target, W_OK, AT_EACCESS) != 0) {
        set_err(err, map_errno(errno, job->target));
        return 0;
    }
    unsigned mode = st.st_mode & 07777;
    const char* bak = o.make_bak ? o.bak : nullptr;
    bool in_place = st.st_nlink > 1 || st.st_uid != ::geteuid();
    if (!in_place) {
        Handle h = temp_beside(job->target, job->temp, err);
        if (h != 0) {
            job->mode = mode;
            job->gid = static_cast<int>(st.st_gid);
            // The cheap backup: the old file itself takes the backup's name.
            if (bak && !is_link) {
                std::snprintf(job->bak, kPathMax, "%s", bak);
                return h;
            }
            if (bak && !copy_backup(job->target, bak, mode) && job->bak_needed) {
                close_file(h);
                ::unlink(job->temp);
                set_err(err, kNoBackup);
                return 0;
            }
            return h;
        }
        in_place = true;  // no room for a new file beside it: rewrite it
    }
    if (!keep_old_text(mode, o, job, err)) return 0;
    Handle h = open_in_place(job->target, 0666, err);
    if (h == 0) drop_keep(job);
    return h;
}
}  // namespace

FileStamp handle_stamp(Handle h) {
    struct stat st;
    return ::fstat(handle_fd(h), &st) == 0 ? stamp_of(st) : FileStamp{};
}

FileStamp path_stamp(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? stamp_of(st) : FileStamp{};
}

bool same_stamp(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.mtime_sec == b.mtime_sec &&
           a.mtime_nsec == b.mtime_nsec;
}

Handle save_begin(const char* dir, const char* name, const SaveOptions& options, SaveJob* job,
                  int* err) {
    *job = SaveJob{};
    job->bak_needed = options.bak_needed;
    if (name && is_printer_name(name)) {
        set_err(err, 0);
        return job->h = kPrinterHandle;
    }
    char path[kPathMax];
    if (!join_path(path, dir, name)) {
        set_err(err, kInvalidName);
        return 0;
    }
    std::snprintf(job->target, kPathMax, "%s", path);
    struct stat ls;
    if (::lstat(path, &ls) != 0) {
        if (errno != ENOENT) {
            set_err(err, map_errno(errno, path));
            return 0;
        }
        job->mode = mode_for_new(options);
        return job->h = temp_beside(path, job->temp, err);
    }
    bool is_link = S_ISLNK(ls.st_mode);
    struct stat st = ls;
    if (is_link) {
        char real[PATH_MAX];
        // A dangling link: writing through it makes its target.
        if (!::realpath(path, real)) {
            if (errno != ENOENT) {
                set_err(err, map_errno(errno, path));
                return 0;
            }
            return job->h = open_in_place(path, mode_for_new(options), err);
        }
        std::snprintf(job->target, kPathMax, "%s", real);
        if (::stat(real, &st) != 0) {
            set_err(err, map_errno(errno, real));
            return 0;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        set_err(err, kAccessDenied);
        return 0;
    }
    // A device or FIFO takes the bytes as they come; there is nothing to keep.
    if (!S_ISREG(st.st_mode)) return job->h = open_in_place(job->target, 0666, err);
    return job->h = begin_regular(is_link, st, options, job, err);
}

namespace {
// The new file, whole on disk, takes the old one's place.
bool commit_temp(SaveJob* job, int* code) {
    int fd = handle_fd(job->h);
    // The group where we may give it (the owner is us: see begin_regular);
    // the mode after it, since a change of owner clears the set-id bits.
    if (job->gid >= 0) (void)!::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(job->gid));
    ::fchmod(fd, job->mode);
    bool ok = ::fsync(fd) == 0;
    if (!ok) *code = map_errno(errno, job->temp);
    job->written = handle_stamp(job->h);  // a rename changes neither size nor time
    if (!close_file(job->h) && ok) {
        ok = false;
        *code = map_errno(errno, job->temp);
    }
    // The backup takes a second name of the old file, so that the file's own
    // name never goes missing; where links are not to be had, it is renamed.
    bool bak_made = false;
    if (ok && job->bak[0]) {
        ::unlink(job->bak);
        bak_made = ::link(job->target, job->bak) == 0 || ::rename(job->target, job->bak) == 0;
    }
    if (ok && job->bak[0] && !bak_made && job->bak_needed) {
        ok = false;
        *code = kNoBackup;
    }
    if (ok && ::rename(job->temp, job->target) != 0) {
        ok = false;
        *code = map_errno(errno, job->target);
        if (bak_made && ::access(job->target, F_OK) != 0) ::rename(job->bak, job->target);
    }
    return ok;
}

// The file rewritten in place: synced, or its old text put back from the copy.
bool end_in_place(SaveJob* job, bool ok, int* code, char* left, int left_size) {
    if (ok && ::fsync(handle_fd(job->h)) != 0 && errno != EINVAL) {
        ok = false;
        *code = map_errno(errno, job->target);
    }
    job->written = handle_stamp(job->h);
    if (!close_file(job->h) && ok) {
        ok = false;
        *code = map_errno(errno, job->target);
    }
    if (!job->keep[0]) return ok;
    if (!ok && !put_back(job)) {
        if (left) std::snprintf(left, static_cast<size_t>(left_size), "%s", job->keep);
    } else {
        drop_keep(job);
    }
    return ok;
}
}  // namespace

bool save_end(SaveJob* job, bool written, int* err, char* left, int left_size) {
    if (left && left_size > 0) left[0] = '\0';
    int code = written ? 0 : write_block_error();
    bool ok = written;
    if (job->h >= kFirstFileHandle && job->temp[0]) {
        if (ok) {
            ok = commit_temp(job, &code);
        } else {
            close_file(job->h);
        }
        if (!ok) ::unlink(job->temp);
    } else if (job->h >= kFirstFileHandle) {
        ok = end_in_place(job, ok, &code, left, left_size);
    }
    job->h = 0;
    set_err(err, code);
    return ok;
}
