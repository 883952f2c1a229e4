// The error codes of the file services, taken from errno, and the message of
// each. The system's numbers where they have a text of their own:
//   0 disk full (short write), 2 file not found, 3 path not found,
//   5 a directory, 13 permission denied, 19 write protected, 30 read fault,
//   99 invalid file name, 18 no more files (directory search), the codes
//   from 1000 up below, any other errno as itself ("error # N" unless
//   disk_error_text knows it).
#pragma once

constexpr int kDiskFull = 0;  // also a short write
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kPermissionDenied = 13;
constexpr int kInvalidDrive = 15;
constexpr int kNoMoreFiles = 18;
constexpr int kWriteProtected = 19;
constexpr int kDriveNotReady = 21;
constexpr int kReadFault = 30;
constexpr int kInvalidName = 99;
constexpr int kNotRegularFile = 1001;  // a FIFO, device or socket where a file is wanted
constexpr int kNoBackup = 1002;        // a backup that had to be made could not be

// The code for errno e after an operation on path, which tells a missing
// file (2) from a missing directory (3).
int map_errno(int e, const char* path);

inline void set_err(int* err, int code) {  // err may be null
    if (err) *err = code;
}

const char* disk_error_text(int code, char* buf, int size);  // the message for a code
void show_disk_error(int code);                              // through report_error
