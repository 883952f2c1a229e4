// The door from menus to the help viewer: menus ask for page 2 of their
// subject through here, and the viewer installs itself when it exists. Until
// then help behaves as the viewer does without a help file.
#pragma once

struct Window;

// show_menu_help's shape: top row, right column, subject letter, title; the
// window shown, or nullptr when there was no page.
using MenuHelpHook = Window* (*)(int top, int right, char subject, const char* title);

void set_menu_help_hook(MenuHelpHook hook);  // nullptr: the missing-file behaviour
void reset_menu_help_hook();
Window* open_menu_help(int top, int right, char subject, const char* title);
