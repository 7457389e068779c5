#pragma once
// The menu control: items laid out in columns inside a frame, a highlight
// moved by the cursor keys, sideways scrolling by whole columns, optional
// marks and a horizontal scroll bar. Protocol and results: toolkit/control.h.
#include <cstdint>

#include "toolkit/control.h"

struct MENUCTL {
    uint16_t attr;             // items, frame and interior
    uint16_t sel_attr;         // the current item
    int16_t top;               // frame rectangle
    int16_t left;
    int16_t bottom;
    int16_t right;
    int16_t style;             // frame style; negative = no frame
    int16_t scroll;            // non-zero: horizontal scroll bar when columns do not all fit
    uint16_t scroll_attr;
    const char* const* items;  // NULL-terminated item texts
    uint8_t* marks;            // optional, one byte per item; 1 = marked
    uint16_t mark_attr;
    const char* title;         // optional, centred in the top frame row
    uint16_t title_attr;
    const uint16_t* exit_keys; // zero-terminated exit key list
    int16_t fixed_width;       // non-zero: keep col_width as the caller set it
    int16_t count;             // computed: number of items
    int16_t col_width;         // computed: cells per column of items
    int16_t first;             // first visible item
    int16_t current;           // selected item
    int16_t rows;              // computed: items per column
    int16_t columns;           // computed: columns that fit
    int16_t total_columns;     // computed: columns needed
    int16_t per_page;          // computed: rows * columns
    int16_t thumb;             // column of the drawn scroll thumb, -1 when none
    uint16_t last_key;         // key that ended the last run
};

// Shift-Tab, Tab, keypad Enter, Enter, Esc.
extern const uint16_t MENU_DEFAULT_EXIT_KEYS[];

// MSG_SELECT takes the item index in a; MSG_SCROLL_CHARS takes the track
// character in a and the thumb character in b (shared by every menu).
int16_t menu_proc(uint16_t message, MENUCTL* m, int32_t a = 0, int32_t b = 0);
// After run returned RESULT_UNHANDLED: moves the highlight by the typed
// letter. 0 when it moved, -1 otherwise.
int menu_hot_letter(MENUCTL* m);
