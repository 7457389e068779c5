#pragma once
// The check box: a "( )" mark, checked with 0xFB, and a label four columns to
// its right, all in one attribute. Space toggles the mark.
#include <cstdint>

struct CHECKCTL {
    uint16_t attr;              // the whole check box
    int16_t row;                // position of the mark
    int16_t col;
    int16_t checked;            // 1 = checked
    const char* label;          // label text, or null for none
    const uint16_t* exit_keys;  // zero-terminated exit key list
    uint16_t last_key;          // the key that ended the run
};

// Esc, Tab, Shift-Tab, keypad Enter, Enter.
extern const uint16_t CHECK_DEFAULT_EXIT_KEYS[];

// Messages 0 init, 1 draw, 3 run, 100 reset; others are ignored (result 0).
// Run draws the box and waits for one key: an exit key gives 1 (last_key set),
// Space toggles the mark and gives 8, any other key gives 5 (last_key set).
int16_t check_proc(uint16_t message, CHECKCTL* c);
