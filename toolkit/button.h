#pragma once
// The push button: a label, optionally framed, that ends a form when Enter is
// pressed on it. While it has the focus it is drawn in focus_attr with a
// double frame, otherwise in attr with a single frame. The container sets and
// clears `focused` (a run sets it; the container clears it and redraws when
// the focus leaves).
#include <cstdint>

struct BUTTONCTL {
    uint16_t attr;              // without the focus
    uint16_t focus_attr;        // with the focus
    int16_t top;                // frame rectangle around the button
    int16_t left;
    int16_t bottom;
    int16_t right;
    int16_t label_row;          // position of the label
    int16_t label_col;
    const char* label;          // label text, or null for none
    int16_t framed;             // non-zero: draw the frame
    int16_t focused;            // 1 while the button has the focus
    const uint16_t* exit_keys;  // zero-terminated exit key list
    uint16_t last_key;          // the key that ended the run
};

// Esc, keypad Enter, Enter, Tab, Shift-Tab.
extern const uint16_t BUTTON_DEFAULT_EXIT_KEYS[];

// Messages 0 init, 1 draw, 3 run, 100 reset; others are ignored (result 0).
// Run waits for one key and keeps it in last_key: result 1 for an exit key,
// 5 for any other.
int16_t button_proc(uint16_t message, BUTTONCTL* b);
