#pragma once
// The program entry and its program-wide state.
#include <cstdint>

// Set by the exit item; ends the main loop.
extern uint16_t quit_requested;
// 1 when the first command-line word is exactly "qinit": initialisation may
// then re-create the question files too.
extern uint16_t question_init_allowed;
// Answer of the initialisation command's YES/NO prompt; "NO" whenever the
// main menu is shown.
extern char confirm_answer[4];

// Examines the command line, prepares the screen, shows the title and runs
// the main menu until the exit item is chosen. Returns 0.
int editor_main(int argc, char** argv);

// The screens leave row 0 blank and put the forms' ownership notice on row
// 24, so a terminal of 24 rows shows rows 1 to 24.
constexpr int EDITOR_SHORT_VIEW_FIRST_ROW = 1;
