// The Setup menu: every setting on one screen, reached from the main menu
// (no view) and from the editor's Setup command.
#pragma once

struct View;

// The "split screen" value after the menu (or the re-layout's result).
int setup_menu(View* v);
// Alt-S from the editing loop: the menu, then rows 1 and 2 drawn again.
void setup_command(View& v, int count);
