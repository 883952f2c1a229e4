// The editing loop and the command dispatcher with its table of every
// command key.
#pragma once
#include <cstdint>

#include "store/store.h"

struct Window;

void editing_loop(Window* chooser, int16_t* program_exit);
void dispatch(View& v, uint8_t key, int count);
// The KeyCode the dispatcher acts on for a key as read: the "<del> key" and
// "insert type" settings decide what Del, Ins and alt-I stand for.
uint8_t dispatch_key(uint8_t key);
