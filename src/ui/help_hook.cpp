// Menu help through the viewer's hook, or message 6 when no viewer is there.
#include "ui/help_hook.h"

#include "ui/menu.h"

namespace {
struct HelpHookState {
    MenuHelpHook hook = nullptr;
};
HelpHookState g_help;

constexpr int kNoHelpFileMessage = 6;
}  // namespace

void set_menu_help_hook(MenuHelpHook hook) {
    g_help.hook = hook;
}

void reset_menu_help_hook() {
    g_help = HelpHookState{};
}

Window* open_menu_help(int top, int right, char subject, const char* title) {
    if (g_help.hook) return g_help.hook(top, right, subject, title);
    report(true, kNoHelpFileMessage);
    return nullptr;
}
