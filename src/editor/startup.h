// The program's top level: start-up, the main menu with its banner and
// information page, the command-line file, and shutdown.
#pragma once

int program_entry(int argc, char** argv);
void main_menu(int argc, char** argv);
void draw_banner();
void show_info_page();
int command_line_file(int argc, char** argv);
