// The pending character deletion. The editing loop already calls the commit
// before every key but 8 and 158; the span itself comes with erase mode.
#include "commands/deletion.h"

void commit_pending_deletion(View& /*v*/) {}
