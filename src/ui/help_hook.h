// The door from menus to the help viewer: menus ask for page 2 of their
// subject through here; a test may install a stand-in for the viewer.
#pragma once

struct Window;

// show_menu_help's shape: top row, right column, subject letter, title; the
// window shown, or nullptr when there was no page.
using MenuHelpHook = Window* (*)(int top, int right, char subject, const char* title);

void set_menu_help_hook(MenuHelpHook hook);  // nullptr: the viewer
void reset_menu_help_hook();
// Page of subject through the hook (which knows only menu help) or the
// viewer's show_help_page; open_menu_help is page 2 with no prompt.
Window* open_help(int top, int right, int page, char subject, const char* title,
                  const char* prompt);
Window* open_menu_help(int top, int right, char subject, const char* title);
