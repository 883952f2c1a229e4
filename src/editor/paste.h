// Bracketed paste into the text: the pasted block goes in literally (no auto
// indent, no word wrap, tabs as they are; UTF-8 as it came into a UTF-8 file,
// made code page 437 for PC bytes), its line ends made the file's line break,
// as one insertion at the cursor with one repaint.
#pragma once
#include <string>

#include "store/store.h"

constexpr const char* kPasteTooLongText = "pasted text is longer than 1 MB: nothing inserted";

// Takes the paste the last key read brought, if any, and puts it into the
// text. False when that key was no paste.
[[nodiscard]] bool paste_block(View& v);
// text (bytes of the current file's encoding) into the text at the cursor,
// then the repaint.
void insert_pasted(View& v, const std::string& text);
// Every line end of text (CR LF, lone CR, lone LF) as line_break; the
// end-of-text mark (26), which would cut the text in two, is left out.
std::string with_line_breaks(const std::string& text, const std::string& line_break);
