// The mapping of errno to the file services' error codes, and their messages.
#include "platform/disk_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "platform/report.h"

namespace {
// True when the directory part of path (up to its last "/") exists; a path
// without "/" lives in the current directory, which does.
bool parent_exists(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return true;
    if (slash == path) return true;  // the root
    char dir[kPathMax];
    size_t len = static_cast<size_t>(slash - path);
    std::memcpy(dir, path, len);
    dir[len] = '\0';
    struct stat st;
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

int map_errno(int e, const char* path) {
    switch (e) {
        case ENOENT:
            return parent_exists(path) ? kFileNotFound : kPathNotFound;
        case ENOTDIR:
            return kPathNotFound;  // a part of the directory is a file
        case EACCES:
        case EPERM:
            return kPermissionDenied;
        case EISDIR:
            return kAccessDenied;
        case EROFS:
            return kWriteProtected;
        case ENOSPC:
            return kDiskFull;
        case ENAMETOOLONG:
            return kInvalidName;
        case EIO:
            return kReadFault;  // its own number would read as a directory's
        case ENFILE:
            return EMFILE;
        default:
            return e;
    }
}

const char* disk_error_text(int code, char* buf, int size) {
    switch (code) {
        case kDiskFull:
            return "Disk is full";
        case kFileNotFound:
            return "File not found";
        case kPathNotFound:
            return "Invalid path";
        case kAccessDenied:
            return "Can't open subdirectory";
        case kPermissionDenied:
            return "Permission denied";
        case EMFILE:
            return "Too many open files";
        case EFBIG:
            return "File too large";
        case kReadFault:
            return "Read fault";
        case ELOOP:
            return "Too many symbolic links";
        case EDQUOT:
            return "Disk quota exceeded";
        case kNotRegularFile:
            return "Not a regular file";
        case kNoBackup:
            return "Can't make the .BAK backup";
        case kInvalidDrive:
            return "Invalid drive";
        case kWriteProtected:
            return "Disk is write protected";
        case kDriveNotReady:
            return "Drive not ready";
        case kInvalidName:
            return "Invalid file name";
        default:
            break;
    }
    if (!buf || size <= 0) return "error # ";
    std::snprintf(buf, static_cast<size_t>(size), "error # %d", code);
    return buf;
}

void show_disk_error(int code) {
    char buf[24];
    report_error(disk_error_text(code, buf, sizeof buf));
}
