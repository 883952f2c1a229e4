// What a path names on the disk, asked without a directory search, so that
// names holding "[", "*" or "?" are taken literally.
#pragma once

// True when path names an existing directory (a link to one included).
bool path_is_directory(const char* path);
