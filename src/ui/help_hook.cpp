// Menu help through the installed hook, or the viewer itself.
#include "ui/help_hook.h"

#include "ui/help.h"

namespace {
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

Window* open_menu_help(int top, int right, char subject, const char* title) {
    if (g_help.hook) return g_help.hook(top, right, subject, title);
    return show_menu_help(top, right, subject, title);
}
