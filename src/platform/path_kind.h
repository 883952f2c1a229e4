// What a path names on the disk, asked without a directory search, so that
// names holding "[", "*" or "?" are taken literally.
#pragma once

// True when path names an existing directory (a link to one included).
bool path_is_directory(const char* path);

// True when something (a file, directory, device, even a dangling link) has
// this name.
bool path_exists(const char* path);
