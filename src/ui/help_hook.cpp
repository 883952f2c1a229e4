// Menu help through the viewer's hook, or "error opening TOQHELP.TXT file"
// when no viewer is there.
#include "ui/help_hook.h"

#include "platform/report.h"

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
    report_message(kMsgHelpOpen);
    return nullptr;
}
