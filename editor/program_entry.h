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

// The page cache that the editor runs with (dos_set_cache_bytes). The
// editor reads one record at a time and every screen closes its tables,
// which drops their pages, while the pool keeps the memory of every page it
// once used: a larger cache would only hold on to what the last search
// through the whole question table read. Such a search is as fast with
// this cache as with 64 MiB.
constexpr uint64_t EDITOR_PAGE_CACHE_BYTES = uint64_t{4} << 20;

// Examines the command line, sets the page cache, prepares the screen,
// shows the title and runs the main menu until the exit item is chosen.
// Returns 0.
int editor_main(int argc, char** argv);

// The screens leave row 0 blank and put the forms' ownership notice on row
// 24, so a terminal of 24 rows shows rows 1 to 24.
constexpr int EDITOR_SHORT_VIEW_FIRST_ROW = 1;
