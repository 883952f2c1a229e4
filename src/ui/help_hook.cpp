// Menu help through the installed hook, or the viewer itself.
#include "ui/help_hook.h"

#include "ui/help.h"

namespace {
// Passes a help request to the installed hook, or to show_help_page when none is set. The hook
// takes neither page nor prompt, so open_help drops both on that path; open_menu_help goes through
// open_help too.
struct HelpHookState {
    MenuHelpHook hook = nullptr;
};
HelpHookState g_help;
}  // namespace

void set_menu_help_hook(MenuHelpHook hook) {
    g_help.hook = hook;
}

void reset_menu_help_hook() {
    g_help = HelpHookState{};
}

Window* open_help(int top, int right, int page, char subject, const char* title,
                  const char* prompt) {
    if (g_help.hook) return g_help.hook(top, right, subject, title);
    return show_help_page(top, right, page, subject, title, prompt);
}

Window* open_menu_help(int top, int right, char subject, const char* title) {
    return open_help(top, right, 2, subject, title, "");
}
