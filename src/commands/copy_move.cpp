// Copy, Move, Zap and Undelete. Until they are built each does nothing.
#include "commands/copy_move.h"

void copy_command(View& /*v*/, int /*count*/) {}
void move_command(View& /*v*/, int /*count*/) {}
void zap_command(View& /*v*/, int /*count*/) {}
void undelete_command(View& /*v*/, int /*count*/) {}
