// The program's top level: start-up, the main menu with its banner and
// information page, the command-line file, and shutdown.
#pragma once

// lines: the line each named file starts on (1-based, 0 = the top), one
// per name after argv[0], or null.
int program_entry(int argc, char** argv, const long* lines = nullptr);
// Memory, the text store, the directories, TOQ.CFG, the screen mode and the
// main frame. False when the system grants too little memory for the text
// store (the program cannot run); every other failure is reported and
// start-up goes on.
[[nodiscard]] bool load_setup(char** argv);
// Start-up without the terminal: the screen, the lower layers' message
// windows, then load_setup. False when the text store cannot be set up.
[[nodiscard]] bool start_editor(char** argv);
void main_menu(int argc, char** argv, const long* lines = nullptr);
void draw_banner();
void show_info_page();
int command_line_file(int argc, char** argv);
