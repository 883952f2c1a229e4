// Where the running program's own file is: the directory that holds TOQ.CFG
// and TOQ.HLP when the environment names none.
#pragma once
#include <cstddef>

// The directory of the running executable (from /proc/self/exe, not argv[0]),
// ending in "/"; empty when it cannot be read or does not fit in size bytes.
void executable_directory(char* out, size_t size);
