#pragma once
// The radio group: a caption and a set of labelled options of which exactly
// one is chosen. The options are a caller's static table ended by an entry
// whose label is null; the arrows move the choice, wrapping at both ends.
#include <cstdint>

struct RADIOITEM {
    int16_t row;        // position of the option's mark; below 128
    int16_t col;        // below 128
    const char* label;  // null ends the table
};

struct RADIOCTL {
    uint16_t attr;              // the caption and the options
    int16_t caption_row;        // position of the caption
    int16_t caption_col;
    const char* caption;        // or null for none
    const uint16_t* exit_keys;  // zero-terminated exit key list
    int16_t count;              // number of options, counted by draw
    int16_t selected;           // index of the chosen option
    uint16_t last_key;          // the key that ended the run
};

// Tab, Shift-Tab, Esc, keypad Enter, Enter.
extern const uint16_t RADIO_DEFAULT_EXIT_KEYS[];

// Messages 0 init, 1 draw (returns the number of options), 3 run, 100 reset;
// others are ignored (result 0). Run waits for one key: an exit key gives 1
// (last_key set); Up or Left chooses the option before, Right or Down the one
// after, wrapping, and gives 8; any other key gives 5 (last_key set).
int16_t radio_proc(uint16_t message, const RADIOITEM* options, RADIOCTL* r);
