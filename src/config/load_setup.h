// The start-up step that brings up memory, the text store and the settings:
// the block is taken, TOQ.CFG is read, the screen mode it asks for is set and
// the main frame window is opened.
#pragma once

// False when the system grants too little memory for the text store (the
// program cannot run); every other failure is reported and start-up goes on.
bool load_setup(char** argv);
