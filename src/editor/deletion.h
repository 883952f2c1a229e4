// Character deletion by Backspace, keypad minus and Del: deletions are
// collected in a pending span that the editing loop commits before any
// other key.
#pragma once

struct View;

// Removes the pending span from the text, if there is one. Until deletion is
// built nothing is ever pending, so this does nothing.
void commit_pending_deletion(View& v);
