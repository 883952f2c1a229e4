// The help source compiler behind the build tool: plain text pages in, the
// bytes of TOQ.HLP out, or the first reason the source breaks the format.
//
// Source: a line "== X N" starts page N of subject letter X (anything after
// it is a note for the reader); the lines up to the next header are the
// page, written as wprint formats ("@c[2]" switches colour, "@@" is one "@");
// trailing blank lines are dropped. A line starting with "#" is a comment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HelpBuild {
    std::vector<uint8_t> bytes;
    std::string error;   // empty on success; else why the source was refused
    int error_line = 0;  // the source line it concerns
    int pages = 0;
};

HelpBuild build_help_file(const std::string& source);

// The columns a wprint format with no arguments fills.
int help_visible_width(const std::string& line);
