// Every unit's state back to what a freshly started program has, in one call:
// the reset that every test fixture starts and ends with.
#pragma once

// Closes the swap file and every handle, and resets each subsystem's record
// (settings, screen, video, windows, keys, menus, store, config, editor...).
void reset_all_units();
