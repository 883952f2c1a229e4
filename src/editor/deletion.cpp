// The pending character deletion. The editing loop commits it before every
// key whose row does not keep it; the span itself comes with erase mode.
#include "editor/deletion.h"

void commit_pending_deletion(View& /*v*/) {}
