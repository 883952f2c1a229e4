// `toq --keys`: one line for every key the terminal sends (its bytes, key
// word, KeyCode and name), so a user can see which keys their terminal gives.
#pragma once

// Runs until Esc is pressed twice in a row; returns the program's exit status
// (1 when there is no terminal).
int run_key_tester();
