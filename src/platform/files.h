// The file services in one include: files by handle, the whole-or-nothing
// save, the printer stream, directories, the date and time texts, and the
// error codes with their messages. Each has a header of its own; this one is
// for the units that use several.
#pragma once
#include "platform/clock.h"
#include "platform/directories.h"
#include "platform/disk_error.h"
#include "platform/file_io.h"
#include "platform/printer.h"
#include "platform/save_job.h"
